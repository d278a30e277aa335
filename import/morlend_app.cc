#include "import/morlend_app.h"

#include "import/archive_step.h"
#include "import/exit_report.h"
#include "import/run_driver.h"
#include "runner/program_runner.h"
#include "runtime/exit_chain.h"

namespace mrl {
namespace {

constexpr char kSwapFileName[] = "MRLSWAP.$$$";

void ArchiveStep(RunContext& run, ArchiveRunner& runner) {
  RunState& s = run.state;
  ArchiveStepInput input{s.Config, s.Area.DownloadPath(), s.NameField, s.General.TempPath(),
                         s.RunnerReady};
  ArchiveStepResult result;
  RunArchiveDescriptionStep(run.dos, run.console, runner, input,
                            EntryDescription{s.Description, s.ExtLine, s.ExtendedMark}, result,
                            s.AreaRow);
  s.DizFound = result.found;
}

}  // namespace

std::string MorlendUsage() {
  return "Usage: morlend [--drive L=DIR]... [USER] [LISTING]\n"
         "Imports each file area's listing (FILES.BBS unless LISTING is given) into\n"
         "the BBS's file records. Run it in the BBS's main directory.\n"
         "  USER           user number of the uploader (default 1)\n"
         "  LISTING        listing name, looked for in every download directory\n"
         "  --drive L=DIR  DOS drive L: names host directory DIR (repeatable)\n"
         "  --help         this text\n"
         "  --version      the program's version\n";
}

int RunMorlend(Dos& dos, Console& console, const std::vector<std::string>& arguments) {
  RunState state;
  RunLog log(dos, dos.clock());
  RunContext run{dos, console, log, state,
                 [](RunContext& r) { ArchiveStep(r, ProgramArchiveRunner()); }};
  ExitChain chain;
  RunHooks hooks;
  hooks.init_runner = [&dos](ExitChain& exit_chain) {
    UseExpandedMemory = true;
    return InitRunner(dos, exit_chain, kSwapFileName);
  };
  hooks.shutdown_runner = [] { ShutdownRunner(); };
  hooks.install_exit_report = [&run](ExitChain& exit_chain) {
    exit_chain.Install([&run](ExitState& exit_state) { ExitReport(run, exit_state); });
  };
  RunDriver driver(run, chain, std::move(hooks));
  ExitState exit_state;
  try {
    driver.Run(arguments);
  } catch (const RunError& failure) {
    exit_state.code = failure.code();
    exit_state.where = failure.where();
  }
  const int status = chain.Run(exit_state);
  console.Finish();
  return status;
}

}  // namespace mrl
