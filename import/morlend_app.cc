#include "import/morlend_app.h"

#include "import/failure_line.h"
#include "import/morlend_arguments.h"
#include "import/run_driver.h"
#include "runner/program_runner.h"
#include "runtime/exit_chain.h"

namespace mrl {
std::string MorlendUsage() {
  return "Usage: morlend [OPTION]... [--] [USER] [LISTING]\n"
         "Imports each file area's listing (FILES.BBS unless LISTING is given) into\n"
         "the BBS's file records. Run it in the BBS's main directory, as the BBS's user.\n"
         "  USER             user number of the uploader (default 1)\n"
         "  LISTING          listing name, looked for in every download directory\n"
         "  --drive L=DIR    DOS drive L: names host directory DIR (repeatable)\n"
         "  --exit-status    exit with the failure's number when the run fails\n"
         "  -q, --quiet      nothing on stdout unless the run fails\n"
         "  -h, --help       this text\n"
         "  -V, --version    the program's version\n"
         "  --               ends the options (for a LISTING beginning with \"-\")\n"
         "A failed run writes one line on stderr. See morlend(1).\n";
}

void AddMorlendOptions(CommandLine& command_line, HostOptions* host, MorlendOptions* options,
                       FileSystem& fs) {
  AddHostOptions(command_line, host, fs);
  command_line.AddSwitch("exit-status", 0, [options] { options->exit_status = true; });
  command_line.AddSwitch("quiet", 'q', [options] { options->quiet = true; });
  command_line.AcceptDashOperand([](const std::string& argument) { return IsWholeNumber(argument); });
}

RunOutcome RunMorlend(Dos& dos, Console& console, const std::vector<std::string>& arguments,
                      const MorlendOptions& options) {
  RunState state;
  RunLog log(dos, dos.clock());
  ProgramRunner runner(dos, SpawnLauncher());
  RunContext run{dos, console, log, state, &runner};
  ExitChain chain;
  RunDriver driver(run, chain);
  ExitState exit_state;
  // The file the failed operation was on (the exit procedures may name others).
  std::string failed_file;
  try {
    driver.Run(arguments);
  } catch (const RunError& failure) {
    exit_state.code = failure.code();
    exit_state.where = failure.where();
    failed_file = failure.subject().empty() ? state.CurrentFileName : failure.subject();
  }
  const ExitState failure = exit_state;
  RunOutcome outcome;
  outcome.status = chain.Run(exit_state);
  console.Finish();
  if (failure.code != 0) {
    outcome.failed = true;
    outcome.failure_line = FailureLine(dos, failed_file, failure);
    if (options.exit_status) outcome.status = FailureStatus(failure.code);
  }
  return outcome;
}

}  // namespace mrl
