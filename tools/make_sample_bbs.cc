// make-sample-bbs DIR [--archivers [DIR]]: writes the sample BBS tree into DIR.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "runtime/install_paths.h"
#include "tools/sample_bbs.h"

namespace {

int Usage(std::FILE* out = stderr) {
  std::fputs(
      "usage: make-sample-bbs DIR [--archivers [ARCHIVERS]] [--layout LAYOUT]\n"
      "Writes a sample BBS into DIR; run MORLEND and mrllist in DIR afterwards.\n"
      "  --layout LAYOUT        the BBS's record layout: pre (the default), y2ka2,\n"
      "                         1.20, 1.20h or 1.40\n"
      "  --archivers ARCHIVERS  the directory of ARJ.EXE, PKUNZIP.EXE and LHA.EXE:\n"
      "                         MORLEND.CFG then takes descriptions from\n"
      "                         FILE_ID.DIZ with them; without ARCHIVERS, the\n"
      "                         build's or the installation's front-ends\n",
      out);
  return out == stderr ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  mrl::SampleOptions options;
  bool find_archivers = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      Usage(stdout);
      return 0;
    }
    // --archivers takes the next argument as its directory, unless that is
    // the last one and DIR is still to come.
    const bool value_follows = i + 1 < argc && !(i + 2 == argc && dir.empty());
    if (arg == "--layout" || arg.rfind("--layout=", 0) == 0) {
      const std::string name = arg == "--layout" ? (i + 1 < argc ? argv[++i] : "") : arg.substr(9);
      options.layout = mrl::LayoutNamed(name);
      if (options.layout == nullptr) return Usage();
    } else if (arg.rfind("--archivers=", 0) == 0) {
      options.archivers = arg.substr(12);
    } else if (arg == "--archivers" && value_follows && argv[i + 1][0] != '\0') {
      options.archivers = argv[++i];
    } else if (arg == "--archivers") {
      find_archivers = true;
    } else if (arg.empty() || arg[0] == '-' || !dir.empty()) {
      return Usage();
    } else {
      dir = arg;
    }
  }
  if (dir.empty()) return Usage();
  if (find_archivers) {
    const std::vector<std::string> found = mrl::FrontEndDirectoriesHolding("PKUNZIP.EXE");
    if (found.empty()) {
      std::cerr << "make-sample-bbs: no archiver front-ends beside this program or installed\n";
      return 1;
    }
    options.archivers = found.front();
  }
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
