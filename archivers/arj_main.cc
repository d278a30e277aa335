// ARJ.EXE: runs the host's arj with the same words.
#include <iostream>

#include "archivers/archivers.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  mrl::PrepareArjDestination(args, std::cerr);
  return mrl::RunArj(args, mrl::DefaultArjPrograms(), std::cerr);
}
