// MORLEND put together: the run and its exit chain. The
// program's main only supplies the host; tests supply their own.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "bbsfiles/layout.h"
#include "import/trap_checks.h"
#include "runner/process_launcher.h"
#include "runtime/command_line.h"
#include "runtime/dos.h"
#include "runtime/host_options.h"
#include "screen/console.h"
#include "screen/text_encoding.h"

namespace mrl {

std::string MorlendUsage();

// MORLEND's own options, beside the host ones.
struct MorlendOptions {
  // A run whose report shows a failure exits with its number (FailureStatus).
  bool exit_status = false;
  // Nothing on stdout unless the run fails (the caller holds the output back).
  bool quiet = false;
  // --check: what a run would do and the traps it would meet; nothing is
  // written in the BBS tree and the console stays untouched.
  bool check = false;
  // --report FILE: the JSON report, written at every end (host path).
  std::string report;
  std::vector<std::string> command_line;  // as started, for the report
  // Who runs and where the installation's front-ends are, for the check.
  TrapScope traps;
  // Where the check makes its private directory (TMPDIR).
  std::string scratch_base = "/tmp";
  std::ostream* out = nullptr;  // the check's lines; standard output when null
  Charset charset = Charset::kUtf8;  // the check's lines are in it
  std::ostream* err = nullptr;  // a report that cannot be written; standard error when null
  // The time bound of every archiver run.
  int archiver_timeout_seconds = kDefaultTimeLimitSeconds;
  // --layout NAME: the BBS's record layout, for a tree whose files do not
  // tell it; none to tell it from the files.
  const Layout* layout = nullptr;
};

// MORLEND's options table: the host options, its own, and a negative
// uploader number taken as an operand.
void AddMorlendOptions(CommandLine& command_line, HostOptions* host, MorlendOptions* options,
                       FileSystem& fs);

struct RunOutcome {
  int status = 0;
  bool failed = false;       // the report showed a failure
  std::string failure_line;  // for stderr when failed
};

// One whole run on the given host.
RunOutcome RunMorlend(Dos& dos, Console& console, const std::vector<std::string>& arguments,
                      const MorlendOptions& options);
// The default run; returns the process exit status.
inline int RunMorlend(Dos& dos, Console& console, const std::vector<std::string>& arguments) {
  return RunMorlend(dos, console, arguments, MorlendOptions()).status;
}

}  // namespace mrl
