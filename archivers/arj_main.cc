// ARJ.EXE: extracts named files from an ARJ upload, flat into DEST.
#include <iostream>

#include "archivers/archivers.h"

int main(int argc, char** argv) {
  const mrl::ExtractLimits limits;
  mrl::InstallTimeBackstop(static_cast<unsigned>(limits.time_limit.count() / 1000) + 5);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return mrl::RunExtractTool("ARJ.EXE", "e|x [-y] ARCHIVE DEST FILE...", mrl::ArchiveFormat::kArj,
                             mrl::ParseArjCommand(args), limits, std::cout, std::cerr);
}
