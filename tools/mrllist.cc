// mrllist [--drive L=DIR]... [AREA...]: lists what each file area of the
// BBS in the current directory holds, as the BBS's file list would.
#include <iostream>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/dos.h"
#include "runtime/file_system.h"
#include "tools/file_list.h"

namespace {

int Usage() {
  std::cerr << "usage: mrllist [--drive L=DIR]... [AREA...]\n"
               "Run in the BBS main directory. AREA is an area's number or its .DIR file's\n"
               "base name; without one, every area is listed.\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  mrl::DriveMap drives;
  std::vector<std::string> areas;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--drive" && i + 1 < argc) {
      if (!drives.MapOption(argv[++i])) return Usage();
    } else if (arg.rfind("--drive=", 0) == 0) {
      if (!drives.MapOption(arg.substr(8))) return Usage();
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      areas.push_back(arg);
    }
  }
  mrl::Dos dos(mrl::RealFileSystem(), mrl::SystemClock(), drives);
  return mrl::ListFiles(dos, areas, std::cout, std::cerr);
}
