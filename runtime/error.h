// Run-time failures: a DOS-style number and the place that raised it.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace mrl {

// The caller's file and line, taken as a default argument. The compilers'
// builtins serve where the library's source_location is missing (clang
// with libstdc++ 12).
class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE()) noexcept {
    SourceLocation where;
    where.file_ = file;
    where.line_ = line;
    return where;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr unsigned line() const noexcept { return line_; }

 private:
  const char* file_ = "";
  unsigned line_ = 0;
};

// DOS and run-time failure numbers the programs raise and report.
namespace dos {
inline constexpr uint16_t kFileNotFound = 2;
inline constexpr uint16_t kPathNotFound = 3;
inline constexpr uint16_t kTooManyOpenFiles = 4;
inline constexpr uint16_t kAccessDenied = 5;
inline constexpr uint16_t kOutOfMemory = 8;
inline constexpr uint16_t kReadPastEnd = 100;
inline constexpr uint16_t kDiskWriteIncomplete = 101;
inline constexpr uint16_t kFileNotOpen = 103;
inline constexpr uint16_t kGeneralFailure = 150 + 12;
inline constexpr uint16_t kCtrlBreak = 255;
}  // namespace dos

// The words for a DOS number ("access denied"); empty for a number that has
// none, each caller saying such a failure its own way.
std::string_view DosErrorText(uint16_t code);

// Two 16-bit values naming where a failure was raised: a source-file
// number and a line. Both 0 where no place applies (Ctrl-Break).
struct ErrorLocation {
  uint16_t first = 0;
  uint16_t second = 0;
  friend bool operator==(const ErrorLocation&, const ErrorLocation&) = default;
};

ErrorLocation LocationOf(const SourceLocation& where);

// Four upper-case hexadecimal digits, most significant first.
std::string HexWord(uint16_t value);
// "HHHH:HHHH".
std::string FormatLocation(ErrorLocation where);

class RunError : public std::exception {
 public:
  RunError(uint16_t code, ErrorLocation where, std::string subject = {});
  uint16_t code() const { return code_; }
  ErrorLocation where() const { return where_; }
  // The DOS name of the file or directory the failed operation was on;
  // empty where none applies.
  const std::string& subject() const { return subject_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  uint16_t code_;
  ErrorLocation where_;
  std::string subject_;
  std::string text_;
};

[[noreturn]] void Raise(uint16_t code, SourceLocation where = SourceLocation::current());
[[noreturn]] void RaiseAt(uint16_t code, ErrorLocation where);
// A failure of an operation on the named file or directory.
[[noreturn]] void RaiseOn(const std::string& subject, uint16_t code,
                          SourceLocation where = SourceLocation::current());
// RaiseOn unless err, a DOS number as the Try* forms return it, is 0.
void RaiseIf(const std::string& subject, int err, SourceLocation where = SourceLocation::current());

// Host errno to the DOS number (ENOENT 2, ENOTDIR 3, EACCES/EPERM/EROFS 5,
// EMFILE/ENFILE 4, ENOSPC/EDQUOT/EFBIG 101, EIO and the rest 162).
uint16_t DosErrorFromErrno(int err);

}  // namespace mrl
