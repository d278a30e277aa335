// PKUNZIP.EXE: extracts named files from a ZIP upload, flat into DEST.
#include <iostream>

#include "archivers/archivers.h"

int main(int argc, char** argv) {
  const mrl::ExtractLimits limits;
  mrl::InstallTimeBackstop(static_cast<unsigned>(limits.time_limit.count() / 1000) + 5);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return mrl::RunExtractTool("PKUNZIP.EXE", "[-e] [-o] ARCHIVE DEST FILE...",
                             mrl::ArchiveFormat::kZip, mrl::ParsePkunzipCommand(args), limits,
                             std::cout, std::cerr);
}
