#include "import/morlend_app.h"

#include "import/failure_line.h"
#include "import/import_session.h"
#include "import/morlend_arguments.h"
#include "import/morlend_check.h"
#include "runtime/ctrl_break.h"
#include "runtime/tree_owner.h"

namespace mrl {
std::string MorlendUsage() {
  // The help comes from the same table the arguments are parsed by.
  HostOptions host;
  MorlendOptions options;
  std::string user;
  CommandLine command_line("morlend");
  AddMorlendOptions(command_line, &host, &options, RealFileSystem());
  AddUserOption(command_line, &user);
  return command_line.Usage(
      "Usage: morlend [OPTION]... [--] [USER] [LISTING]\n"
      "Imports each file area's listing (FILES.BBS unless LISTING is given) into\n"
      "the BBS's file records. Run it in the BBS's main directory, as the BBS's user.\n",
      "A failed run writes one line on stderr. See morlend(1).\n");
}

void AddMorlendOptions(CommandLine& command_line, HostOptions* host, MorlendOptions* options,
                       FileSystem& fs) {
  command_line.AddOperand("USER", "user number of the uploader (default 1)",
                          CommandLine::OperandKind::kNumber);
  command_line.AddOperand("LISTING", "listing name, looked for in every download directory");
  command_line.DescribeEndOfOptions("ends the options (for a LISTING beginning with \"-\")");
  AddHostOptions(command_line, host, fs);
  command_line.AddSwitch("exit-status", 0, "exit with the failure's number when the run fails",
                         [options] { options->exit_status = true; });
  command_line.AddSwitch("quiet", 'q', "nothing on stdout unless the run fails",
                         [options] { options->quiet = true; });
  command_line.AddSwitch("check", 0,
                         "show what a run would do and the traps it would meet,\n"
                         "writing nothing (status 0 no trap, 1 a trap)",
                         [options] { options->check = true; });
  command_line.AddValue(
      "report", 0, "FILE",
      "write a JSON report of the run (or the check) to FILE\n"
      "(\"-\": stdout; a pipe or device is written straight)",
      CommandLine::NonEmpty("--report needs the name of the file to write", &options->report));
  command_line.AddValue("layout", 0, "NAME",
                        "the BBS's record layout: pre, y2ka2, 1.20, 1.20h or 1.40\n"
                        "(1.35 too), for a tree whose files do not tell it",
                        [options](const std::string& value, std::string* error) {
                          options->layout = LayoutNamed(value);
                          if (options->layout == nullptr) {
                            *error = std::string("expected ") + kLayoutChoices;
                            return false;
                          }
                          return true;
                        });
  command_line.AddValue(
      "archiver-timeout", 0, "SECONDS", "end an archiver still running after SECONDS (default 60)",
      CommandLine::IntInRange(1, 86400, "seconds", &options->archiver_timeout_seconds));
}

RunOutcome RunMorlend(Dos& dos, Console& console, const std::vector<std::string>& arguments,
                      const MorlendOptions& options, const HostContext& host) {
  if (options.check) return RunOutcome{RunCheck(dos, arguments, options, host), false, {}};
  // Told before anything is written; a tree of no layout, or of two, is
  // left as it is.
  const LayoutDecision layout = DecideRunLayout(dos, options);
  if (layout.refused()) {
    console.Finish();
    return RunOutcome{1, true, "morlend: " + layout.refusal};
  }
  ImportSession session(dos, console, options, host, *layout.layout, false);
  const SessionEnd end = session.Run(arguments);
  // From here to the end no break is raised: one that arrives now (a
  // hang-up while the report is written) cannot throw past the exit chain.
  const BreakHold ending;
  RunOutcome outcome;
  outcome.status = session.RunExitChain(end);
  console.Finish();
  if (end.failure.code != 0) {
    outcome.failed = true;
    outcome.failure_line = FailureLine(dos, end.failed_file, end.failure);
    if (options.exit_status) outcome.status = FailureStatus(end.failure.code);
  }
  // Past the exit chain, so a failure, a Ctrl-Break or a signal is already
  // in the log and on screen; a second signal meanwhile only sets the flag.
  session.WriteReport(end, {});
  return outcome;
}

}  // namespace mrl
