#include "import/morlend_app.h"

#include <iostream>

#include "import/entry_builder.h"
#include "import/failure_line.h"
#include "import/layout_decision.h"
#include "import/morlend_arguments.h"
#include "import/morlend_check.h"
#include "import/run_driver.h"
#include "import/run_recorder.h"
#include "import/run_report.h"
#include "runner/program_runner.h"
#include "runtime/ctrl_break.h"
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
         "  --check          show what a run would do and the traps it would meet,\n"
         "                   writing nothing (status 0 no trap, 1 a trap)\n"
         "  --report FILE    write a JSON report of the run (or the check) to FILE\n"
         "  --layout NAME    the BBS's record layout: pre, y2ka2, 1.20, 1.20h or 1.40\n"
         "                   (1.35 too), for a tree whose files do not tell it\n"
         "  --archiver-timeout SECONDS\n"
         "                   end an archiver still running after SECONDS (default 60)\n"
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
  command_line.AddSwitch("check", 0, [options] { options->check = true; });
  command_line.AddValue("report", 0, [options](const std::string& value, std::string* error) {
    if (value.empty()) {
      *error = "--report needs the name of the file to write";
      return false;
    }
    options->report = value;
    return true;
  });
  command_line.AddValue("layout", 0, [options](const std::string& value, std::string* error) {
    options->layout = LayoutNamed(value == "1.35" ? "1.40" : value);
    if (options->layout == nullptr) {
      *error = "expected pre, y2ka2, 1.20, 1.20h or 1.40";
      return false;
    }
    return true;
  });
  command_line.AddValue("archiver-timeout", 0, [options](const std::string& value, std::string* error) {
    int seconds = 0;
    for (const char c : value) {
      if (c < '0' || c > '9' || seconds > 86400) {
        seconds = -1;
        break;
      }
      seconds = seconds * 10 + (c - '0');
    }
    if (seconds < 1 || seconds > 86400) {
      *error = "expected a number of seconds from 1 to 86400";
      return false;
    }
    options->archiver_timeout_seconds = seconds;
    return true;
  });
  command_line.AcceptDashOperand([](const std::string& argument) { return IsWholeNumber(argument); });
}

RunOutcome RunMorlend(Dos& dos, Console& console, const std::vector<std::string>& arguments,
                      const MorlendOptions& options) {
  if (options.check) return RunOutcome{RunCheck(dos, arguments, options), false, {}};
  // Told before anything is written; a tree of no layout, or of two, is
  // left as it is.
  // A break meanwhile is raised inside the run, which reports it.
  const LayoutDecision layout = [&] {
    const BreakHold hold;
    return DecideLayout(dos, options.layout);
  }();
  if (layout.refused()) {
    console.Finish();
    return RunOutcome{1, true, "morlend: " + layout.refusal};
  }
  ReportStart start;
  RunRecorder recorder;
  if (!options.report.empty()) {
    start = ReportStartNow(dos, false, options.command_line);
    start.layout = layout.layout->name;
  }
  RunState state;
  RunLog log(dos, dos.clock());
  const std::unique_ptr<ProcessLauncher> launcher =
      NewSpawnLauncher(options.archiver_timeout_seconds);
  ProgramRunner runner(dos, *launcher);
  RunContext run{dos, console, log, state, &runner};
  run.layout = layout.layout;
  if (!options.report.empty()) run.observer = &recorder;
  ExitChain chain;
  RunDriver driver(run, chain);
  // The file the failed operation was on (the exit procedures may name others).
  std::string failed_file;
  const ExitState failure = RunGuarded([&] { driver.Run(arguments); }, &failed_file);
  if (failure.code != 0 && failed_file.empty()) failed_file = state.CurrentFileName;
  // From here to the end no break is raised: one that arrives now (a
  // hang-up while the report is written) cannot throw past the exit chain.
  const BreakHold ending;
  RunOutcome outcome;
  outcome.status = chain.Run(failure);
  console.Finish();
  if (failure.code != 0) {
    outcome.failed = true;
    outcome.failure_line = FailureLine(dos, failed_file, failure);
    if (options.exit_status) outcome.status = FailureStatus(failure.code);
  }
  if (!options.report.empty()) {
    // Past the exit chain, so a failure, a Ctrl-Break or a signal is already
    // in the log and on screen; a second signal meanwhile only sets the flag.
    const ReportEnd end{failure.code, failure.where, dos.clock().Now(), failed_file};
    WriteRunReport(dos.fs(), options.report, RunReportJson(start, recorder, state, end, {}),
                   options.err ? *options.err : std::cerr);
  }
  return outcome;
}

}  // namespace mrl
