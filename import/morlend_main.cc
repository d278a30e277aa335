// morlend: imports the file areas' listings into the BBS's file records.
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "import/data_lock.h"
#include "import/morlend_app.h"
#include "import/run_driver.h"
#include "report/report_file.h"
#include "runtime/clock.h"
#include "runtime/ctrl_break.h"
#include "runtime/file_system.h"
#include "runtime/install_paths.h"
#include "runtime/run_lock.h"
#include "runtime/tree_owner.h"
#include "screen/host_console.h"
#include "screen/output_sink.h"
#include "screen/plain_presenter.h"

namespace {

std::vector<uint32_t> Groups() {
  std::vector<uint32_t> groups{static_cast<uint32_t>(getegid())};
  gid_t list[NGROUPS_MAX];
  const int n = getgroups(NGROUPS_MAX, list);
  for (int i = 0; i < n; ++i) groups.push_back(static_cast<uint32_t>(list[i]));
  return groups;
}

}  // namespace

int main(int argc, char** argv) {
  // From the start a signal only sets the break flag: a hang-up while the
  // run is starting ends it through its report like any other.
  mrl::InstallBreakHandlers();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  mrl::HostOptions host;
  mrl::MorlendOptions options;
  mrl::HostContext context;
  context.command_line.assign(argv, argv + argc);
  mrl::CommandLine command_line("morlend");
  mrl::AddMorlendOptions(command_line, &host, &options, mrl::RealFileSystem());
  std::string user;
  mrl::AddUserOption(command_line, &user);
  std::vector<std::string> operands;
  const int early = command_line.Handle(arguments, &operands, mrl::MorlendUsage(),
                                        mrl::kMorlendTitle, stdout, stderr);
  if (early >= 0) return early;

  // The report's pipe or device is opened first, and a link to its file
  // followed, as a shell does a redirection: the tree's user may not.
  std::unique_ptr<mrl::HostFile> report_stream;
  if (!options.report.empty()) {
    mrl::OpenReportStream(mrl::RealFileSystem(), options.report, &report_stream, &options.report);
    context.report_stream = report_stream.get();
  }
  // Root becomes the tree's user before anything of the BBS is read.
  if (!mrl::RunAsTreeOwner("morlend", user)) return 1;
  // Taken before anything of the BBS is read; held until the process ends.
  const std::unique_ptr<mrl::RunLock> lock = mrl::LockBbsDirectory("morlend");
  if (!lock) return 1;
  mrl::Dos dos(mrl::RealFileSystem(), mrl::SystemClock(), host.drives);
  // Once RENEGADE.DAT is read, the data it names is locked too.
  std::vector<std::unique_ptr<mrl::RunLock>> data_locks;
  if (!mrl::LockDataDirectories(dos, "morlend", options.layout, &data_locks)) return 1;
  mrl::Console console;
  // Quiet: the plain text is held back and shown only for a failed run.
  std::string held;
  if (options.check) {
    // The check prints its own lines; the run's screen is shown nowhere.
    context.uid = static_cast<uint32_t>(geteuid());
    context.groups = Groups();
    context.front_end_dirs = mrl::OwnFrontEndCandidates();
    context.charset = mrl::LocaleCharset();
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && tmpdir[0] == '/') context.scratch_base = tmpdir;
  } else if (options.quiet) {
    console.SetPresenter(
        std::make_unique<mrl::PlainPresenter>(std::make_unique<mrl::StringSink>(&held)));
  } else {
    mrl::AttachHostConsole(console, false);
  }
  const mrl::RunOutcome outcome = mrl::RunMorlend(dos, console, operands, options, context);
  if (outcome.failed) {
    if (options.quiet) std::fwrite(held.data(), 1, held.size(), stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", outcome.failure_line.c_str());
  }
  return outcome.status;
}
