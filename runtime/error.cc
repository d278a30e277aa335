/*
 * Turns failures into RunError exceptions that carry a DOS-style number and a compact source
 * location. The raising functions that take a SourceLocation reduce it through LocationOf, while
 * RaiseAt takes a location already reduced. Host errno values are mapped separately, so callers
 * convert first and raise afterwards.
 */
#include "runtime/error.h"

#include <cerrno>
#include <cstdio>
#include <string_view>

namespace mrl {

ErrorLocation LocationOf(const SourceLocation& where) {
  // The source file's base name, hashed (FNV-1a folded to 16 bits), stays the
  // same however the tree is checked out or built.
  std::string_view file = where.file_name();
  const size_t slash = file.find_last_of("/\\");
  // A name without a separator is used whole.
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  uint32_t hash = 2166136261u;
  for (const char c : file) {
    // The cast keeps a byte above 127 from being sign-extended into the upper bits where char is
    // signed.
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  const auto first = static_cast<uint16_t>((hash >> 16) ^ (hash & 0xFFFF));
  return ErrorLocation{first, static_cast<uint16_t>(where.line() & 0xFFFF)};
}

std::string_view DosErrorText(uint16_t code) {
  switch (code) {
    case dos::kFileNotFound: return "file not found";
    case dos::kPathNotFound: return "path not found";
    case dos::kTooManyOpenFiles: return "too many open files";
    case dos::kAccessDenied: return "access denied";
    case dos::kOutOfMemory: return "out of memory";
    case dos::kReadPastEnd: return "read past the end of the file";
    case dos::kDiskWriteIncomplete: return "disk write incomplete";
    case dos::kFileNotOpen: return "file not open";
    case dos::kGeneralFailure: return "I/O error";
    case dos::kCtrlBreak: return "ended by Ctrl-Break, SIGTERM or SIGHUP";
    default: return {};
  }
}

std::string HexWord(uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  // Fills from the right, lowest four bits first: 0x1A2F writes F, 2, A, 1 and reads "1A2F".
  for (int i = 3; i >= 0; --i) {
    text[static_cast<size_t>(i)] = kDigits[value & 0xF];
    value = static_cast<uint16_t>(value >> 4);
  }
  return text;
}

std::string FormatLocation(ErrorLocation where) {
  return HexWord(where.first) + ":" + HexWord(where.second);
}

// Code 3 at {0x12AB, 10} reads "Runtime error 3 at 12AB:000A"; the subject is not part of this
// text.
RunError::RunError(uint16_t code, ErrorLocation where, std::string subject)
    : code_(code),
      where_(where),
      subject_(std::move(subject)),
      text_("Runtime error " + std::to_string(code) + " at " + FormatLocation(where)) {}

void Raise(uint16_t code, SourceLocation where) { throw RunError(code, LocationOf(where)); }

void RaiseAt(uint16_t code, ErrorLocation where) { throw RunError(code, where); }

void RaiseOn(const std::string& subject, uint16_t code, SourceLocation where) {
  throw RunError(code, LocationOf(where), subject);
}

void RaiseIf(const std::string& subject, int err, SourceLocation where) {
  if (err != 0) RaiseOn(subject, static_cast<uint16_t>(err), where);
}

// Expects a positive errno; a negated one would fall through to the general failure. ENOENT gives
// 2 even when a directory on the way is missing, because errno does not tell the two apart.
uint16_t DosErrorFromErrno(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return dos::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return dos::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case ETXTBSY:
    case EBUSY: return dos::kAccessDenied;
    case EMFILE:
    case ENFILE: return dos::kTooManyOpenFiles;
    case ENOMEM: return dos::kOutOfMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return dos::kDiskWriteIncomplete;
    default: return dos::kGeneralFailure;
  }
}

}  // namespace mrl
