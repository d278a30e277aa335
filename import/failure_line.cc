#include "import/failure_line.h"

#include <cctype>

namespace mrl {
namespace {

// The host form of a DOS name for a message; the DOS form where it has none.
std::string HostPathFor(Dos& dos, const std::string& dos_name) {
  std::string host;
  int result = 0;
  try {
    result = dos.Resolve(dos_name, &host);
  } catch (const RunError&) {
    result = dos::kCtrlBreak;  // a second signal: no lookup
  }
  if (result != 0) return dos_name;
  if (!host.empty() && host[0] != '/') {
    std::string cwd;
    if (dos.fs().GetCurrentDirectory(&cwd) == 0) host = cwd + (cwd.ends_with('/') ? "" : "/") + host;
  }
  return host;
}

}  // namespace

std::string FailureCause(uint16_t code) {
  switch (code) {
    case dos::kFileNotFound: return "file not found";
    case dos::kPathNotFound: return "path not found";
    case dos::kTooManyOpenFiles: return "too many open files";
    case dos::kAccessDenied: return "access denied (read-only file, directory or medium)";
    case dos::kOutOfMemory: return "out of memory";
    case dos::kReadPastEnd: return "read past the end of the file (short or broken record)";
    case dos::kDiskWriteIncomplete: return "disk write incomplete (disk full?)";
    case dos::kFileNotOpen: return "file not open";
    case dos::kGeneralFailure: return "I/O error";
    case dos::kCtrlBreak: return "ended by Ctrl-Break, SIGTERM or SIGHUP";
    default: return "run-time failure";
  }
}

std::string FailureLine(Dos& dos, const std::string& file_name, const ExitState& failure) {
  std::string line = "morlend: ";
  const std::string number = "run-time error " + std::to_string(failure.code);
  if (failure.code == dos::kCtrlBreak || file_name.empty()) {
    return line + FailureCause(failure.code) + " (" + number + ")";
  }
  const bool has_drive = file_name.size() >= 2 && file_name[1] == ':' &&
                         std::isalpha(static_cast<unsigned char>(file_name[0]));
  if (has_drive && !dos.drives().HostDirectory(file_name[0])) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(file_name[0])));
    return line + file_name + ": drive " + letter + ": is not mapped to a host directory; give --drive " +
           letter + "=DIR (" + number + ")";
  }
  return line + HostPathFor(dos, file_name) + ": " + FailureCause(failure.code) + " (" + number +
         " at " + FormatLocation(failure.where) + ")";
}

int FailureStatus(uint16_t code) { return code < 256 ? code : 255; }

}  // namespace mrl
