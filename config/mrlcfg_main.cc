// mrlcfg: the SysOp's editor of MORLEND.CFG, in the current directory.
//   mrlcfg [--drive L=DIR]...   edit MORLEND.CFG; L=DIR maps drive L
//   mrlcfg --help | --version
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/config_menu.h"
#include "runtime/clock.h"
#include "runtime/ctrl_break.h"
#include "runtime/dos.h"
#include "runtime/exit_chain.h"
#include "runtime/file_system.h"
#include "runtime/host_options.h"
#include "screen/console.h"
#include "screen/host_console.h"

namespace {

constexpr int kUsageError = 2;
// Not started where it can work: nothing was touched.
constexpr int kNoTerminal = 1;

void PrintUsage(std::FILE* out) {
  std::fputs(
      "Usage: mrlcfg [--drive L=DIR]...\n"
      "Edits MORLEND.CFG in the current directory on a full screen of at least\n"
      "80 x 25 characters.\n"
      "  --drive L=DIR  drive letter L names host directory DIR (repeatable);\n"
      "                 the archivers are searched for on the mapped drives C to Z,\n"
      "                 or from the host's root when no drive is mapped\n"
      "  --help         show this text\n"
      "  --version      show the version\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  mrl::HostOptions options;
  std::string error;
  if (!mrl::TakeHostOptions(arguments, &options, &error)) {
    std::fprintf(stderr, "mrlcfg: %s\n", error.c_str());
    return kUsageError;
  }
  if (options.help) {
    PrintUsage(stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", mrl::kConfigTitle);
    return 0;
  }
  if (!arguments.empty()) {
    std::fprintf(stderr, "mrlcfg: unknown argument '%s'\n", arguments[0].c_str());
    PrintUsage(stderr);
    return kUsageError;
  }
  const mrl::DriveMap& drives = options.drives;

  // A full-screen editor: it needs keys from a terminal and, on a
  // terminal, room for its screen.
  if (!isatty(STDIN_FILENO)) {
    std::fputs("mrlcfg needs a terminal: its standard input is not one.\n", stderr);
    return kNoTerminal;
  }
  if (!mrl::TerminalAtLeast(mrl::kScreenColumns, mrl::kScreenRows)) {
    std::fputs("mrlcfg needs a terminal of at least 80 x 25 characters.\n", stderr);
    return kNoTerminal;
  }

  mrl::InstallBreakHandlers();
  mrl::Console console;
  mrl::AttachHostConsole(console, /*want_keyboard=*/true);
  mrl::Dos dos(mrl::RealFileSystem(), mrl::SystemClock(), drives);
  mrl::ConfigProgram program(dos, console);
  mrl::ExitChain chain;
  const int status = program.Main(chain);
  console.Finish();
  return status;
}
