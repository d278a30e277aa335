// morlend: imports the file areas' listings into the BBS's file records.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "import/morlend_app.h"
#include "import/run_driver.h"
#include "runtime/clock.h"
#include "runtime/ctrl_break.h"
#include "runtime/file_system.h"
#include "runtime/run_lock.h"
#include "screen/host_console.h"
#include "screen/output_sink.h"
#include "screen/plain_presenter.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  mrl::HostOptions host;
  mrl::MorlendOptions options;
  mrl::CommandLine command_line("morlend");
  mrl::AddMorlendOptions(command_line, &host, &options, mrl::RealFileSystem());
  std::vector<std::string> operands;
  const int early = command_line.Handle(arguments, &operands, mrl::MorlendUsage(),
                                        mrl::kMorlendTitle, stdout, stderr);
  if (early >= 0) return early;

  // Taken before anything of the BBS is read; held until the process ends.
  const std::unique_ptr<mrl::RunLock> lock = mrl::LockBbsDirectory("morlend");
  if (!lock) return 1;
  mrl::InstallBreakHandlers();
  mrl::Dos dos(mrl::RealFileSystem(), mrl::SystemClock(), host.drives);
  mrl::Console console;
  // Quiet: the plain text is held back and shown only for a failed run.
  std::string held;
  if (options.quiet) {
    console.SetPresenter(
        std::make_unique<mrl::PlainPresenter>(std::make_unique<mrl::StringSink>(&held)));
  } else {
    mrl::AttachHostConsole(console, false);
  }
  const mrl::RunOutcome outcome = mrl::RunMorlend(dos, console, operands, options);
  if (outcome.failed) {
    if (options.quiet) std::fwrite(held.data(), 1, held.size(), stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", outcome.failure_line.c_str());
  }
  return outcome.status;
}
