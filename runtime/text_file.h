// Text files by the DOS rules: a carriage return ends a line, a line feed
// right after it is skipped, Ctrl-Z or the physical end ends the file, a
// bare line feed is an ordinary character. Reads stream through a buffer,
// so a line of any length costs no more memory than its kept part.
#pragma once

#include <cstdint>
#include <memory>
#include "runtime/error.h"
#include <string>
#include <string_view>

#include "runtime/dos.h"

namespace mrl {

class TextReader {
 public:
  TextReader(Dos& dos, std::string dos_name);
  ~TextReader();

  const std::string& name() const { return name_; }
  bool is_open() const { return file_ != nullptr; }

  int TryOpen();  // read only: 2 missing, 3 bad path, 5 no permission
  void Open(SourceLocation where = SourceLocation::current());
  void Close(SourceLocation where = SourceLocation::current());

  // The next character is Ctrl-Z or there is none.
  bool Eof(SourceLocation where = SourceLocation::current());
  // The next character, consumed; Ctrl-Z (1Ah) at the end, not consumed.
  uint8_t ReadChar(SourceLocation where = SourceLocation::current());
  // Up to max characters, stopping before a carriage return, a Ctrl-Z or
  // the end; the rest of the line stays to be read.
  std::string ReadString(size_t max,
                         SourceLocation where = SourceLocation::current());
  // The rest of the line (up to, not past, its end); only the first keep
  // characters are returned, the others are dropped.
  std::string ReadRestOfLine(size_t keep,
                             SourceLocation where = SourceLocation::current());
  // Moves past the end of the current line (its CR and a LF right after).
  void ReadLn(SourceLocation where = SourceLocation::current());
  // ReadRestOfLine(keep) then ReadLn.
  std::string ReadLine(size_t keep,
                       SourceLocation where = SourceLocation::current());

 private:
  int Peek(SourceLocation where);  // next byte or -1 at the physical end
  Dos& dos_;
  std::string name_;
  std::unique_ptr<HostFile> file_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t buffer_fill_ = 0;
  size_t buffer_pos_ = 0;
  bool at_physical_end_ = false;
};

// A text file written to its end (MORLEND.LOG). Every Write reaches the
// host at once, so a run that is killed loses nothing already written.
class TextWriter {
 public:
  TextWriter(Dos& dos, std::string dos_name);
  ~TextWriter();

  bool is_open() const { return file_ != nullptr; }
  // Opens for appending, creating the file empty when it is missing.
  int TryAppend();
  void Append(SourceLocation where = SourceLocation::current());
  void Write(std::string_view text,
             SourceLocation where = SourceLocation::current());
  void WriteLn(SourceLocation where = SourceLocation::current());  // CR LF
  void Close(SourceLocation where = SourceLocation::current());
  int TryClose();

 private:
  Dos& dos_;
  std::string name_;
  std::unique_ptr<HostFile> file_;
};

}  // namespace mrl
