/*
 * Joins the parts of one import run and takes it through its stages: Run drives it and catches a
 * failure, RunExitChain passes that end to the exit chain, and WriteReport turns it into JSON
 * together with the recorded events.
 */
#include "import/import_session.h"

#include "runtime/ctrl_break.h"

namespace mrl {

LayoutDecision DecideRunLayout(Dos& dos, const MorlendOptions& options) {
  const BreakHold hold;
  return DecideLayout(dos, options.layout);
}

namespace {

bool Observed(const MorlendOptions& options, bool read_only) {
  return read_only || !options.report.empty();
}

}  // namespace

// Members are built in the order the class declares them, so the launcher must stay ahead of the
// runner, and the context and chain ahead of the driver. options, host and layout are not copied
// and must outlive the session.
ImportSession::ImportSession(Dos& dos, Console& console, const MorlendOptions& options,
                             const HostContext& host, const Layout& layout, bool read_only,
                             const std::string& work_directory)
    : dos_(dos),
      options_(options),
      host_(host),
      log_(dos, dos.clock(), work_directory.empty() ? kRunLogName : work_directory + kRunLogName),
      launcher_(NewSpawnLauncher(options.archiver_timeout_seconds)),
      runner_(dos, *launcher_),
      run_{dos, console, log_, state_, &runner_},
      driver_(run_, chain_) {
  if (Observed(options, read_only)) {
    start_ = ReportStartNow(dos, read_only, host.command_line);
    start_.layout = layout.name;
    run_.observer = &recorder_;
  }
  run_.read_only = read_only;
  run_.work_directory = work_directory;
  run_.layout = &layout;
}

SessionEnd ImportSession::Run(const std::vector<std::string>& arguments) {
  SessionEnd end;
  end.failure = RunGuarded([&] { driver_.Run(arguments); }, &end.failed_file);
  // Falls back to the file the run state last named; a completed run keeps the name empty.
  if (end.failure.code != 0 && end.failed_file.empty()) end.failed_file = state_.CurrentFileName;
  return end;
}

int ImportSession::RunExitChain(const SessionEnd& end) { return chain_.Run(end.failure); }

void ImportSession::WriteReport(const SessionEnd& end, const std::vector<Trap>& traps) {
  if (options_.report.empty()) return;
  // The end time is read at this call, not when the driver stopped.
  const ReportEnd report_end{end.failure.code, end.failure.where, dos_.clock().Now(),
                             end.failed_file};
  WriteRunReport(dos_.fs(), options_.report,
                 RunReportJson(start_, recorder_, state_, report_end, traps), host_.Out(),
                 host_.Err(), host_.report_stream);
}

}  // namespace mrl
