// make-sample-bbs DIR [--archivers DIR]: writes the sample BBS tree into DIR.
#include <exception>
#include <iostream>
#include <string>

#include "tools/sample_bbs.h"

namespace {

int Usage() {
  std::cerr << "usage: make-sample-bbs DIR [--archivers ARCHIVERS]\n"
               "Writes a sample BBS into DIR; run MORLEND and mrllist in DIR afterwards.\n"
               "  --archivers ARCHIVERS  the directory of the built ARJ.EXE, PKUNZIP.EXE and\n"
               "                         LHA.EXE (build/archivers): MORLEND.CFG then takes\n"
               "                         descriptions from FILE_ID.DIZ with them\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  mrl::SampleOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--archivers" && i + 1 < argc && argv[i + 1][0] != '\0') {
      options.archivers = argv[++i];
    } else if (arg.empty() || arg[0] == '-' || !dir.empty()) {
      return Usage();
    } else {
      dir = arg;
    }
  }
  if (dir.empty()) return Usage();
  try {
    const mrl::SampleResult result = mrl::MakeSampleBbs(dir, options);
    for (const std::string& note : result.skipped) {
      std::cerr << "make-sample-bbs: left out " << note << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "make-sample-bbs: " << e.what() << "\n";
    return 1;
  }
  std::cout << "Sample BBS written to " << dir << "\n";
  return 0;
}
