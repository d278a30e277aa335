// What an import run is made of, put together in one place for the run and
// for the check: the layout decision, the run state, the log, the recorder,
// the archivers' launcher and runner, the context, the exit chain and the
// driver. The check is the same session read-only, with its own work
// directory; nothing else tells the two apart.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "import/layout_decision.h"
#include "import/morlend_options.h"
#include "import/run_context.h"
#include "import/run_driver.h"
#include "import/run_log.h"
#include "import/run_recorder.h"
#include "import/run_report.h"
#include "import/run_state.h"
#include "import/trap_checks.h"
#include "runner/process_launcher.h"
#include "runner/program_runner.h"
#include "runtime/dos.h"
#include "runtime/exit_chain.h"
#include "screen/console.h"

namespace mrl {

// The tree's layout, told as every run tells it: before anything is
// written, from --layout or the tree's own files; a break meanwhile waits
// for the run.
LayoutDecision DecideRunLayout(Dos& dos, const MorlendOptions& options);

// How the driver ended.
struct SessionEnd {
  ExitState failure;        // code 0: the run completed
  std::string failed_file;  // the file the failed operation was on
};

class ImportSession {
 public:
  // `layout`: a decision that was not refused. `read_only`: the check.
  // `work_directory`: where FILE_ID.DIZ and the log go (host path ending in
  // "/"); empty for the run's own work directory and the BBS's MORLEND.LOG.
  // The recorder observes the run when a report is asked for, and always
  // for the check.
  ImportSession(Dos& dos, Console& console, const MorlendOptions& options, const HostContext& host,
                const Layout& layout, bool read_only, const std::string& work_directory = {});
  ImportSession(const ImportSession&) = delete;
  ImportSession& operator=(const ImportSession&) = delete;

  // The driver under RunGuarded; a failure leaves nothing pending.
  SessionEnd Run(const std::vector<std::string>& arguments);
  // The exit chain on that end; its status.
  int RunExitChain(const SessionEnd& end);
  // The JSON report where --report names it (nothing without one).
  void WriteReport(const SessionEnd& end, const std::vector<Trap>& traps);

  const ReportStart& start() const { return start_; }
  const RunState& state() const { return state_; }
  const RunRecorder& recorder() const { return recorder_; }
  const Layout& layout() const { return *run_.layout; }

 private:
  Dos& dos_;
  const MorlendOptions& options_;
  const HostContext& host_;
  ReportStart start_;
  RunState state_;
  RunRecorder recorder_;
  RunLog log_;
  std::unique_ptr<ProcessLauncher> launcher_;
  ProgramRunner runner_;
  RunContext run_;
  ExitChain chain_;
  RunDriver driver_;
};

}  // namespace mrl
