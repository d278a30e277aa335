// MORLEND's front: its options table and usage, and the run (or the check)
// on a given host, both assembled by ImportSession. The program's main
// only supplies the host; tests supply their own.
#pragma once

#include <string>
#include <vector>

#include "import/morlend_options.h"
#include "runtime/command_line.h"
#include "runtime/dos.h"
#include "runtime/host_options.h"
#include "screen/console.h"

namespace mrl {

std::string MorlendUsage();

// MORLEND's options table: the host options, its own, and a negative
// uploader number taken as an operand.
void AddMorlendOptions(CommandLine& command_line, HostOptions* host, MorlendOptions* options,
                       FileSystem& fs);

struct RunOutcome {
  int status = 0;
  bool failed = false;       // the report showed a failure
  std::string failure_line;  // for stderr when failed
};

// One whole run (or, with options.check, the check) on the given host.
RunOutcome RunMorlend(Dos& dos, Console& console, const std::vector<std::string>& arguments,
                      const MorlendOptions& options, const HostContext& host = HostContext());
// The default run; returns the process exit status.
inline int RunMorlend(Dos& dos, Console& console, const std::vector<std::string>& arguments) {
  return RunMorlend(dos, console, arguments, MorlendOptions(), HostContext()).status;
}

}  // namespace mrl
