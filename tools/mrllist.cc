// mrllist [--drive L=DIR]... [AREA...]: lists what each file area of the
// BBS in the current directory holds, as the BBS's file list would.
#include <iostream>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/dos.h"
#include "runtime/file_system.h"
#include "runtime/host_options.h"
#include "tools/file_list.h"

namespace {

int Usage() {
  std::cerr << "usage: mrllist [--drive L=DIR]... [--json] [AREA...]\n"
               "Run in the BBS main directory. AREA is an area's number or its .DIR file's\n"
               "base name; without one, every area is listed. --json writes one JSON\n"
               "document instead of the list.\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> areas(argv + 1, argv + argc);
  mrl::HostOptions options;
  std::string error;
  if (!mrl::TakeHostOptions(areas, &options, &error) || options.help || options.version) return Usage();
  mrl::ListFormat format = mrl::ListFormat::kText;
  std::erase_if(areas, [&format](const std::string& a) {
    if (a != "--json") return false;
    format = mrl::ListFormat::kJson;
    return true;
  });
  for (const std::string& area : areas) {
    if (!area.empty() && area[0] == '-') return Usage();
  }
  const mrl::DriveMap& drives = options.drives;
  mrl::Dos dos(mrl::RealFileSystem(), mrl::SystemClock(), drives);
  return mrl::ListFiles(dos, areas, std::cout, std::cerr, format);
}
