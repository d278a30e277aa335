// Text files by the DOS rules: a carriage return ends a line, a line feed
// right after it is skipped, Ctrl-Z or the physical end ends the file, a
// bare line feed is an ordinary character. Files that Unix tools write
// (listings, FILE_ID.DIZ) are read with host line ends: a bare line feed
// then ends a line too, and CR LF is still one line end. Reads stream
// through a buffer, so a line of any length costs no more memory than its
// kept part.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/dos.h"
#include "runtime/error.h"
#include "runtime/file_handle.h"

namespace mrl {

enum class LineEnds {
  kDos,   // CR (and a LF right after it)
  kHost,  // also a LF that follows no CR
};

class TextReader {
 public:
  TextReader(Dos& dos, std::string dos_name, LineEnds line_ends = LineEnds::kDos);
  ~TextReader();

  const std::string& name() const { return name_; }
  bool is_open() const { return file_.is_open(); }
  // The character ends a line under this reader's rule (CR; LF with host
  // line ends). Ctrl-Z is not one: it ends the file.
  bool IsLineEnd(uint8_t c) const {
    return c == '\r' || (c == '\n' && line_ends_ == LineEnds::kHost);
  }

  int TryOpen();  // read only: 2 missing, 3 bad path, 5 no permission
  void Open(SourceLocation where = SourceLocation::current());
  void Close(SourceLocation where = SourceLocation::current());

  // The next character is Ctrl-Z or there is none.
  bool Eof(SourceLocation where = SourceLocation::current());
  // The next character, consumed; Ctrl-Z (1Ah) at the end, not consumed.
  uint8_t ReadChar(SourceLocation where = SourceLocation::current());
  // Up to max characters, stopping before a carriage return, a Ctrl-Z or
  // the end; the rest of the line stays to be read.
  std::string ReadString(size_t max, SourceLocation where = SourceLocation::current());
  // The rest of the line (up to, not past, its end); only the first keep
  // characters are returned, the others are dropped.
  std::string ReadRestOfLine(size_t keep, SourceLocation where = SourceLocation::current());
  // Moves past the end of the current line (its CR and a LF right after,
  // or a bare LF with host line ends).
  void ReadLn(SourceLocation where = SourceLocation::current());
  // After a line end taken with ReadChar: the LF right after a CR belongs
  // to it and is skipped; nothing else is.
  void SkipLineFeedAfter(uint8_t line_end, SourceLocation where = SourceLocation::current());
  // ReadRestOfLine(keep) then ReadLn.
  std::string ReadLine(size_t keep, SourceLocation where = SourceLocation::current());

  // Where reading stands: bytes read so far, the line they are on (1 for
  // the first; CR LF is one line end) and the offset where it begins.
  uint64_t Offset() const { return buffer_base_ + buffer_pos_; }
  int Line() const { return line_; }
  uint64_t LineStart() const { return line_start_; }

 private:
  int Peek(SourceLocation where);  // next byte or -1 at the physical end
  // A line end or Ctrl-Z.
  bool StopsRead(uint8_t c) const { return c == 0x1A || IsLineEnd(c); }
  // Consumes the byte Peek gave, counting the line it may end.
  void Take(uint8_t c);
  Dos& dos_;
  std::string name_;
  LineEnds line_ends_;
  FileHandle file_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t buffer_fill_ = 0;
  size_t buffer_pos_ = 0;
  uint64_t buffer_base_ = 0;  // the file offset of buffer_[0]
  bool at_physical_end_ = false;
  int line_ = 1;
  uint64_t line_start_ = 0;
  uint8_t last_taken_ = 0;  // by Take; 0 after a run of text
};

// A text file written to its end (MORLEND.LOG). Every Write reaches the
// host at once with one call, so a run that is killed loses nothing already
// written and leaves no piece of a text; a text the disk cannot take whole
// is cut back to where it began, and the failure raised (101 when full).
class TextWriter {
 public:
  TextWriter(Dos& dos, std::string dos_name);
  ~TextWriter();

  bool is_open() const { return file_.is_open(); }
  // Opens for appending, creating the file empty when it is missing.
  int TryAppend();
  void Append(SourceLocation where = SourceLocation::current());
  void Write(std::string_view text, SourceLocation where = SourceLocation::current());
  void WriteLn(SourceLocation where = SourceLocation::current());  // CR LF
  void Close(SourceLocation where = SourceLocation::current());
  int TryClose();

 private:
  Dos& dos_;
  std::string name_;
  FileHandle file_;
};

}  // namespace mrl
