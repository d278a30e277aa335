// archive_bench_tree DIR COUNT ARCHIVERS [KIND]: the BBS of the archive
// import benchmark. One area, BENCH, whose download directory FILES/ is to
// hold B0000.ZIP ... (B0000.ARJ ... for KIND arj) and whose listing names
// all COUNT of them; MORLEND.CFG searches for FILE_ID.DIZ with the
// archivers in ARCHIVERS. For KIND zip (the default) and arj the
// FILE_ID.DIZ of upload n is written to DIZ/Bnnnn/FILE_ID.DIZ for the
// script to pack; for KIND shrunk the ZIPs are written here, FILE_ID.DIZ
// shrunk as PKZIP 1.x did, the program stored.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "packing/zip_writer.h"
#include "testing/legacy_encoders.h"
#include "tools/bbs_tree.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const std::string kind = argc == 5 ? argv[4] : "zip";
  if (argc < 4 || argc > 5 || std::atoi(argv[2]) <= 0 || std::atoi(argv[2]) > 10000 ||
      (kind != "zip" && kind != "arj" && kind != "shrunk")) {
    std::cerr << "usage: archive_bench_tree DIR COUNT ARCHIVERS [zip|arj|shrunk]"
                 "   (COUNT 1 to 10000)\n";
    return 1;
  }
  const std::string ext = kind == "arj" ? ".ARJ" : ".ZIP";
  const fs::path root = argv[1];
  const int count = std::atoi(argv[2]);
  const fs::path archivers = fs::absolute(argv[3]).lexically_normal();
  try {
    mrl::BbsTree tree(root);
    tree.WriteGeneral("DATA/", "MSGS/", "TEMP/");
    tree.WriteScheme();
    tree.WriteAreas({{"Bench", "BENCH", "FILES/", 0}});
    tree.WriteUsers({{"Sam Sysop", "Sam"}});
    mrl::ConfigRecord config = mrl::ConfigRecord::Default();
    config.SetSearchFileId(1);
    config.SetArjPath((archivers / "ARJ.EXE").string());
    config.SetPkunzipPath((archivers / "PKUNZIP.EXE").string());
    config.SetLhaPath((archivers / "LHA.EXE").string());
    tree.WriteConfig(config);

    std::string listing;
    for (int n = 0; n < count; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "B%04d", n);
      listing += std::string(name) + ext + "    Listed description of upload " + std::to_string(n) +
                 "\r\n";
      std::string diz = "Bench upload " + std::to_string(n) + " - a program of some use\r\n";
      for (int line = 2; line <= 6; ++line) {
        diz +=
            "  extended line " + std::to_string(line) + " of upload " + std::to_string(n) + "\r\n";
      }
      const std::string program = mrl::BbsTree::UploadBytes(2000 + static_cast<size_t>(n % 97) * 10,
                                                            static_cast<uint8_t>(n));
      if (kind == "shrunk") {
        mrl::ZipMember shrunk{"FILE_ID.DIZ", mrl::ShrinkLiterals(diz)};
        shrunk.method = 1;
        shrunk.size = static_cast<uint32_t>(diz.size());
        shrunk.crc = mrl::Crc32(diz);
        mrl::WriteFileBytes(root / "FILES" / (std::string(name) + ext),
                            mrl::MakeZip({shrunk, {"PROGRAM.EXE", program}}));
        continue;
      }
      mrl::WriteFileBytes(root / "DIZ" / name / "FILE_ID.DIZ", diz);
      mrl::WriteFileBytes(root / "DIZ" / name / "PROGRAM.EXE", program);
    }
    tree.WriteFile("FILES/FILES.BBS", listing);
  } catch (const std::exception& e) {
    std::cerr << "archive_bench_tree: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
