// mrlcfg: the SysOp's editor of MORLEND.CFG, in the current directory.
//   mrlcfg [--drive L=DIR]... [--user NAME]   edit MORLEND.CFG; L=DIR maps drive L
//   mrlcfg -h | --help | -V | --version
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "config/mrlcfg_app.h"
#include "runtime/clock.h"
#include "runtime/ctrl_break.h"
#include "runtime/dos.h"
#include "runtime/exit_chain.h"
#include "runtime/file_system.h"
#include "runtime/host_options.h"
#include "runtime/install_paths.h"
#include "runtime/run_lock.h"
#include "runtime/tree_owner.h"
#include "screen/console.h"
#include "screen/host_console.h"

namespace {

// Not started where it can work (no terminal, the BBS directory in use):
// nothing was touched.
constexpr int kNotStarted = 1;

// 24 rows show 24 of the 25, the view following the cursor.
constexpr int kMinimumRows = 24;

constexpr char kUsageHead[] =
    "Usage: mrlcfg [--drive L=DIR]... [--user NAME]\n"
    "Edits MORLEND.CFG in the current directory on a full screen of at least\n"
    "80 x 24 characters. Run it in the BBS's main directory, as the BBS's user.\n"
    "The archivers are searched for on the drives --drive maps, C to Z, or\n"
    "from the host's root when no drive is mapped.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  mrl::HostOptions options;
  mrl::CommandLine command_line("mrlcfg");
  mrl::AddHostOptions(command_line, &options, mrl::RealFileSystem());
  std::string user;
  mrl::AddUserOption(command_line, &user);
  command_line.MaxOperands(0);
  std::vector<std::string> operands;
  const int early =
      command_line.Handle(arguments, &operands, command_line.Usage(kUsageHead, "See mrlcfg(1).\n"),
                          mrl::kConfigTitle, stdout, stderr);
  if (early >= 0) return early;
  const mrl::DriveMap& drives = options.drives;

  // Root becomes the tree's user before anything of the BBS is read.
  if (!mrl::RunAsTreeOwner("mrlcfg", user)) return kNotStarted;
  // One program at a time in the BBS directory, held until the process ends.
  const std::unique_ptr<mrl::RunLock> lock = mrl::LockBbsDirectory("mrlcfg");
  if (!lock) return kNotStarted;

  // A full-screen editor: it needs keys from a terminal and, on a
  // terminal, room for its screen.
  if (!isatty(STDIN_FILENO)) {
    std::fputs("mrlcfg: needs a terminal: its standard input is not one.\n", stderr);
    return kNotStarted;
  }
  if (!mrl::TerminalAtLeast(mrl::kScreenColumns, kMinimumRows)) {
    std::fputs("mrlcfg: needs a terminal of at least 80 x 24 characters.\n", stderr);
    return kNotStarted;
  }

  mrl::InstallBreakHandlers();
  mrl::Console console;
  mrl::AttachHostConsole(console, /*want_keyboard=*/true);
  mrl::Dos dos(mrl::RealFileSystem(), mrl::SystemClock(), drives);
  mrl::ConfigProgram program(dos, console);
  program.SetInstalledFrontEnds(mrl::FrontEndDirectoriesHolding("PKUNZIP.EXE"));
  mrl::ExitChain chain;
  const int status = program.Main(chain);
  console.Finish();
  return status;
}
