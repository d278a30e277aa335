// make-sample-bbs [--archivers[=DIR]] [--layout LAYOUT] [--] DIR: writes the sample BBS tree
// into DIR.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "bbsfiles/layout.h"
#include "runtime/command_line.h"
#include "runtime/install_paths.h"
#include "runtime/version.h"
#include "tools/sample_bbs.h"

namespace {

// Turns the command line into a SampleOptions and one target directory, then hands both to
// MakeSampleBbs. The option callbacks fill the options while Handle parses, so nothing may use
// them before it returns. Usage errors end with kUsageStatus, a failed search or write with 1.
constexpr char kUsageHead[] =
    "Usage: make-sample-bbs [OPTION]... [--] DIR\n"
    "Writes a sample BBS into DIR; run MORLEND and mrllist in DIR afterwards.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  mrl::SampleOptions options;
  // Set by the bare form of --archivers. A directory given as well leaves options.archivers
  // non-empty, and then no search is made.
  bool find_archivers = false;
  mrl::CommandLine command_line("make-sample-bbs");
  command_line.AddOptionalValue(
      "archivers", "DIR",
      "MORLEND.CFG takes descriptions from FILE_ID.DIZ with the\n"
      "ARJ.EXE, PKUNZIP.EXE and LHA.EXE in DIR; without DIR,\n"
      "the build's or the installation's front-ends",
      [&find_archivers] { find_archivers = true; },
      [&options](const std::string& dir, std::string* error) {
        // An empty options.archivers means that no directory was given, both to the search below
        // and to MakeSampleBbs, so an empty value cannot be let through.
        if (dir.empty()) {
          *error = "give the front-ends' directory, or no '='";
          return false;
        }
        options.archivers = dir;
        return true;
      });
  command_line.AddValue("layout", 0, "LAYOUT",
                        "the BBS's record layout: pre (the default), y2ka2, 1.20,\n"
                        "1.20h or 1.40",
                        [&options](const std::string& name, std::string* error) {
                          options.layout = mrl::LayoutNamed(name);
                          // Null is also the default that selects the pre layout, so a misspelt
                          // name has to be refused here or it would pass for that choice.
                          if (options.layout == nullptr) {
                            *error = std::string("expected ") + mrl::kLayoutChoices;
                            return false;
                          }
                          return true;
                        });
  std::vector<std::string> operands;
  const int early = command_line.Handle(arguments, &operands, command_line.Usage(kUsageHead),
                                        "make-sample-bbs version " MORLEND_VERSION, stdout, stderr);
  // A negative result means carry on; anything else, 0 included, is already the exit status.
  if (early >= 0) return early;
  if (operands.size() != 1) {
    std::cerr << "make-sample-bbs: "
              << (operands.empty() ? "no DIR given" : "more than one DIR given")
              << " (try 'make-sample-bbs --help')\n";
    return mrl::kUsageStatus;
  }
  const std::string& dir = operands.front();
  if (find_archivers && options.archivers.empty()) {
    // One name stands for all three front-ends: MakeSampleBbs forms the ARJ.EXE and LHA.EXE paths
    // in the same directory.
    const std::vector<std::string> found = mrl::FrontEndDirectoriesHolding("PKUNZIP.EXE");
    if (found.empty()) {
      std::cerr << "make-sample-bbs: no archiver front-ends beside this program or installed\n";
      return 1;
    }
    options.archivers = found.front();
  }
  try {
    // An archiver path too long for its MORLEND.CFG field arrives here as a runtime_error, and
    // std::filesystem failures are caught the same way.
    mrl::MakeSampleBbs(dir, options);
  } catch (const std::exception& e) {
    std::cerr << "make-sample-bbs: " << e.what() << "\n";
    return 1;
  }
  std::cout << "Sample BBS written to " << dir << "\n";
  return 0;
}
