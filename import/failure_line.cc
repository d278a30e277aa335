/*
 * Turns the end of a failed run into one line of text and an exit status. FailureLine tries its
 * forms in order: a break or a failure without a file gives cause and number, an unmapped drive
 * gives the --drive hint, and the rest give host path, cause, number and location.
 */
#include "import/failure_line.h"

#include <optional>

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
  // A relative host path is joined to the current directory; if that can't be read, it stays
  // relative.
  if (!host.empty() && host[0] != '/') {
    std::string cwd;
    if (dos.fs().GetCurrentDirectory(&cwd) == 0)
      host = cwd + (cwd.ends_with('/') ? "" : "/") + host;
  }
  return host;
}

}  // namespace

std::string FailureCause(uint16_t code) {
  const std::string_view text = DosErrorText(code);
  if (text.empty()) return "run-time failure";
  // A scheduler's reader gets the likely cause beside the words.
  switch (code) {
    case dos::kAccessDenied: return std::string(text) + " (read-only file, directory or medium)";
    case dos::kReadPastEnd: return std::string(text) + " (short or broken record)";
    case dos::kDiskWriteIncomplete: return std::string(text) + " (disk full?)";
    default: return std::string(text);
  }
}

std::string FailureLine(Dos& dos, const std::string& file_name, const ExitState& failure) {
  std::string line = "morlend: ";
  const std::string number = "run-time error " + std::to_string(failure.code);
  if (failure.code == dos::kCtrlBreak || file_name.empty()) {
    return line + FailureCause(failure.code) + " (" + number + ")";
  }
  const std::optional<char> drive = DosDriveOf(file_name);
  // Comes before the cause is looked up, so a path failure on an unmapped drive shows the hint,
  // not "path not found".
  if (drive && !dos.drives().HostDirectory(*drive)) {
    const char letter = *drive;
    return line + file_name + ": drive " + letter +
           ": is not mapped to a host directory; give --drive " + letter + "=DIR (" + number + ")";
  }
  return line + HostPathFor(dos, file_name) + ": " + FailureCause(failure.code) + " (" + number +
         " at " + FormatLocation(failure.where) + ")";
}

// An exit status keeps only eight bits, so 300 would arrive as 44.
int FailureStatus(uint16_t code) { return code < 256 ? code : 255; }

}  // namespace mrl
