/*
 * Reads and appends text files through the Dos layer. The reader's calls all look ahead with Peek,
 * which refills one buffer, and then either consume a single byte through Take, which keeps the
 * line count, or step over a run of ordinary text directly. Line ends must go through Take, or
 * Line() and LineStart() drift. The writer has no buffer: a Write goes straight to the host file,
 * and a partial one is undone before the error is raised. Try methods return a DOS error number,
 * while their counterparts raise it.
 */
#include "runtime/text_file.h"

#include <algorithm>
#include <cerrno>

#include "runtime/ctrl_break.h"
#include "runtime/dos_checks.h"
#include "runtime/error.h"

namespace mrl {
namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCtrlZ = 0x1A;

}  // namespace

TextReader::TextReader(Dos& dos, std::string dos_name, LineEnds line_ends)
    : dos_(dos), name_(std::move(dos_name)), line_ends_(line_ends) {}

TextReader::~TextReader() = default;

int TextReader::TryOpen() {
  CheckBreak();
  file_.Drop();
  std::string host;
  FileStatus status;
  if (const int err = dos_.Resolve(name_, &host, &status); err != 0) return err;
  if (!status.exists) return dos::kFileNotFound;
  // A directory, for example, gives access denied, while a link that reaches this point is
  // reported as not found.
  if (!status.is_regular) return status.is_link ? dos::kFileNotFound : dos::kAccessDenied;
  std::unique_ptr<HostFile> file;
  if (const int err = dos_.fs().Open(host, OpenMode::kRead, &file); err != 0) {
    return DosErrorFromErrno(err);
  }
  file_.Hold(std::move(file));
  if (!buffer_) buffer_ = std::make_unique<uint8_t[]>(kBufferSize);
  buffer_fill_ = 0;
  buffer_pos_ = 0;
  buffer_base_ = 0;
  at_physical_end_ = false;
  line_ = 1;
  line_start_ = 0;
  last_taken_ = 0;
  return 0;
}

void TextReader::Open(SourceLocation where) { RaiseIf(name_, TryOpen(), where); }

void TextReader::Close(SourceLocation where) {
  CheckBreak();
  file_.Require(name_, where);
  const int err = file_.Close();
  if (err != 0) RaiseOn(name_, DosErrorFromErrno(err), where);
}

// Returns an int so that -1 cannot be confused with a byte of the file, 0xFF included.
int TextReader::Peek(SourceLocation where) {
  file_.Require(name_, where);
  if (buffer_pos_ < buffer_fill_) return buffer_[buffer_pos_];
  if (at_physical_end_) return -1;
  size_t got = 0;
  if (const int err = file_->Read(buffer_.get(), kBufferSize, &got); err != 0) {
    RaiseOn(name_, DosErrorFromErrno(err), where);
  }
  // Must use the old fill before it is replaced. With 65536 bytes consumed, base 0 plus position
  // 65536 becomes base 65536 plus position 0, so Offset() does not move.
  buffer_base_ += buffer_fill_;
  buffer_pos_ = 0;
  buffer_fill_ = got;
  if (got == 0) {
    at_physical_end_ = true;
    return -1;
  }
  return buffer_[0];
}

bool TextReader::Eof(SourceLocation where) {
  CheckBreak();
  const int c = Peek(where);
  return c < 0 || c == kCtrlZ;
}

uint8_t TextReader::ReadChar(SourceLocation where) {
  CheckBreak();
  const int c = Peek(where);
  if (c < 0 || c == kCtrlZ) return kCtrlZ;
  Take(static_cast<uint8_t>(c));
  return static_cast<uint8_t>(c);
}

void TextReader::Take(uint8_t c) {
  ++buffer_pos_;
  const bool after_cr = c == kLineFeed && last_taken_ == kCarriageReturn;
  if (IsLineEnd(c) || after_cr) {
    if (!after_cr) ++line_;
    line_start_ = Offset();
  }
  last_taken_ = c;
}

std::string TextReader::ReadString(size_t max, SourceLocation where) {
  CheckBreak();
  std::string text;
  while (text.size() < max) {
    if (Peek(where) < 0) break;
    const uint8_t* begin = buffer_.get() + buffer_pos_;
    const size_t room = std::min(buffer_fill_ - buffer_pos_, max - text.size());
    const uint8_t* stop =
        std::find_if(begin, begin + room, [this](uint8_t c) { return StopsRead(c); });
    text.append(reinterpret_cast<const char*>(begin), static_cast<size_t>(stop - begin));
    buffer_pos_ += static_cast<size_t>(stop - begin);
    // Text parts a CR from a later LF. With host line ends, "\rX\n" would otherwise treat the LF
    // as the CR's partner and miss a line.
    if (stop != begin) last_taken_ = 0;
    // Without a stop character the run ended because the buffer or max ran out; the loop condition
    // and Peek's refill sort out which.
    if (stop != begin + room) break;  // at a CR or Ctrl-Z
  }
  return text;
}

std::string TextReader::ReadRestOfLine(size_t keep, SourceLocation where) {
  CheckBreak();
  std::string text = ReadString(keep, where);
  // Drop the rest of an overlong line, a buffer at a time.
  while (Peek(where) >= 0) {
    const uint8_t* begin = buffer_.get() + buffer_pos_;
    const uint8_t* end = buffer_.get() + buffer_fill_;
    const uint8_t* stop = std::find_if(begin, end, [this](uint8_t c) { return StopsRead(c); });
    buffer_pos_ += static_cast<size_t>(stop - begin);
    if (stop != begin) last_taken_ = 0;
    if (stop != end) break;
  }
  return text;
}

void TextReader::ReadLn(SourceLocation where) {
  CheckBreak();
  ReadRestOfLine(0, where);
  const int c = Peek(where);
  // A host LF is taken alone, so in "a\n\rb" the CR after it ends an empty line of its own.
  if (c == kLineFeed && line_ends_ == LineEnds::kHost) {
    Take(kLineFeed);
    return;
  }
  if (c != kCarriageReturn) return;  // Ctrl-Z or the end stays
  Take(kCarriageReturn);
  // This Peek may refill the buffer, which is how a pair split between two reads still ends one
  // line.
  if (Peek(where) == kLineFeed) Take(kLineFeed);
}

void TextReader::SkipLineFeedAfter(uint8_t line_end, SourceLocation where) {
  CheckBreak();
  if (line_end == kCarriageReturn && Peek(where) == kLineFeed) Take(kLineFeed);
}

std::string TextReader::ReadLine(size_t keep, SourceLocation where) {
  std::string text = ReadRestOfLine(keep, where);
  ReadLn(where);
  return text;
}

TextWriter::TextWriter(Dos& dos, std::string dos_name) : dos_(dos), name_(std::move(dos_name)) {}

TextWriter::~TextWriter() = default;

int TextWriter::TryAppend() {
  CheckBreak();
  file_.Drop();
  std::unique_ptr<HostFile> file;
  if (const int err = OpenForWriting(dos_, name_, OpenMode::kAppend, &file); err != 0) return err;
  file_.Hold(std::move(file));
  return 0;
}

void TextWriter::Append(SourceLocation where) { RaiseIf(name_, TryAppend(), where); }

void TextWriter::Write(std::string_view text, SourceLocation where) {
  CheckBreak();
  // Checked before the empty case, so that writing nothing to a closed file still fails.
  file_.Require(name_, where);
  if (text.empty()) return;
  size_t put = 0;
  const int err = file_->Write(text.data(), text.size(), &put);
  if (err == 0 && put == text.size()) return;
  if (put > 0) {
    // Appending: the piece that went out ends the file. Taken back, the
    // file keeps whole texts only.
    int64_t size = 0;
    // With 10 bytes in the file and 3 of the new text written, the size is 13 and the cut is made
    // at 10. If a step of this fails, the piece stays, but the write's own error is still raised
    // below.
    if (file_->Size(&size) == 0 && size >= static_cast<int64_t>(put) &&
        file_->Seek(size - static_cast<int64_t>(put)) == 0) {
      file_->Truncate();
    }
  }
  // A short write that came without an errno has no code of its own and is reported as an
  // incomplete disk write.
  RaiseOn(name_, err != 0 ? DosErrorFromErrno(err) : dos::kDiskWriteIncomplete, where);
}

void TextWriter::WriteLn(SourceLocation where) { Write("\r\n", where); }

int TextWriter::TryClose() {
  CheckBreak();
  if (!file_) return dos::kFileNotOpen;
  const int err = file_.Close();
  return DosErrorFromErrno(err);
}

void TextWriter::Close(SourceLocation where) { RaiseIf(name_, TryClose(), where); }

}  // namespace mrl
