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
  s.DizNotFound = result.not_found;
}

}  // namespace

bool TakeHostOptions(std::vector<std::string>& arguments, HostOptions* options,
                     std::string* error) {
  std::vector<std::string> rest;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg == "--help") {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else if (arg == "--drive" || arg.rfind("--drive=", 0) == 0) {
      std::string value;
      if (arg == "--drive") {
        if (i + 1 >= arguments.size()) {
          *error = "--drive needs a value of the form L=DIR";
          return false;
        }
        value = arguments[++i];
      } else {
        value = arg.substr(8);
      }
      if (!options->drives.MapOption(value)) {
        *error = "bad --drive value \"" + value + "\": expected L=DIR, L a drive letter";
        return false;
      }
    } else {
      rest.push_back(arg);
    }
  }
  arguments = std::move(rest);
  return true;
}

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
