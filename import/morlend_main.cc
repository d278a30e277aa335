// morlend: imports the file areas' listings into the BBS's file records.
#include <cstdio>
#include <string>
#include <vector>

#include "import/morlend_app.h"
#include "runtime/clock.h"
#include "runtime/ctrl_break.h"
#include "runtime/file_system.h"
#include "screen/host_console.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  mrl::HostOptions options;
  std::string error;
  if (!mrl::TakeHostOptions(arguments, &options, &error)) {
    std::fprintf(stderr, "morlend: %s\n%s", error.c_str(), mrl::MorlendUsage().c_str());
    return 1;
  }
  if (options.help) {
    std::fputs(mrl::MorlendUsage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("Morlend version 1.01");
    return 0;
  }
  mrl::InstallBreakHandlers();
  mrl::Dos dos(mrl::RealFileSystem(), mrl::SystemClock(), options.drives);
  mrl::Console console;
  mrl::AttachHostConsole(console, false);
  return mrl::RunMorlend(dos, console, arguments);
}
