// make-sample-bbs DIR: writes the sample BBS tree into DIR.
#include <exception>
#include <iostream>
#include <string>

#include "tools/sample_bbs.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-') {
    std::cerr << "usage: make-sample-bbs DIR\n"
                 "Writes a sample BBS into DIR; run MORLEND and mrllist in DIR afterwards.\n";
    return 1;
  }
  try {
    mrl::MakeSampleBbs(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "make-sample-bbs: " << e.what() << "\n";
    return 1;
  }
  std::cout << "Sample BBS written to " << argv[1] << "\n";
  return 0;
}
