/*
 * Turns a parsed command line into an extraction, two output streams and an exit status. A usage
 * error returns before any file is touched. The alarm handler is a separate way out that ends the
 * process without going back through this path.
 */
#include "archivers/extract_tool.h"

#include <signal.h>
#include <unistd.h>

#include "archivers/confined_decoder.h"

namespace mrl {

int RunExtractTool(const std::string& program, const std::string& usage, ArchiveFormat format,
                   const ParsedCommand& parsed, const ExtractLimits& limits, std::ostream& out,
                   std::ostream& err) {
  if (!parsed.command) {
    err << program << ": " << parsed.error << "\n"
        << "usage: " << program << " " << usage << "\n";
    return 2;
  }
  const ExtractCommand& command = *parsed.command;
  const ExtractResult result = ExtractMembers(format, command.archive, command.dest, command.names,
                                              limits, command.overwrite);
  for (const std::string& name : result.written) out << "  extracted: " << name << "\n";
  for (const std::string& line : result.messages) err << program << ": " << line << "\n";
  out.flush();
  err.flush();
  // The enumerators' numeric values are the exit status, so renumbering them changes what callers
  // see.
  return static_cast<int>(result.Status());
}

namespace {

void OnAlarm(int) {
  KillConfinedDecoder();
  static const char text[] = "archiver: time limit reached, giving up\n";
  // A signal handler may call write and _exit, but not streams, which could be interrupted halfway
  // through their own work.
  ssize_t ignored = write(STDERR_FILENO, text, sizeof text - 1);
  (void)ignored;
  _exit(2);
}

}  // namespace

void InstallTimeBackstop(unsigned seconds) {
  struct sigaction action {};
  action.sa_handler = OnAlarm;
  sigemptyset(&action.sa_mask);
  // The handler has to be in place before the alarm starts.
  sigaction(SIGALRM, &action, nullptr);
  alarm(seconds);
}

}  // namespace mrl
