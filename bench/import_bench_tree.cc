// import_bench_tree DIR AREAS ENTRIES [LAYOUT]: the BBS of the import
// benchmark, in the records of LAYOUT (pre unless named),
// its records naming drive C: (run MORLEND with --drive C=DIR). Each of the
// AREAS areas has ENTRIES names in its .DIR file and a listing of ENTRIES
// entries: 5 % of them already in the .DIR file (duplicates), 5 % without
// their upload (missing), the rest new, each upload on disk in the area's
// download directory (sparse files of assorted sizes).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "tools/bbs_tree.h"

namespace fs = std::filesystem;

namespace {

std::string Name(char kind, int area, int n) {
  char name[16];
  std::snprintf(name, sizeof name, "%c%02d%05d.ZIP", kind, area, n);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  const int areas = argc == 4 || argc == 5 ? std::atoi(argv[2]) : 0;
  const int entries = argc == 4 || argc == 5 ? std::atoi(argv[3]) : 0;
  const mrl::Layout* layout = argc == 5 ? mrl::LayoutNamed(argv[4]) : &mrl::PreLayout();
  if (areas < 1 || areas > 99 || entries < 1 || entries > 99999 || layout == nullptr) {
    std::cerr
        << "usage: import_bench_tree DIR AREAS ENTRIES [LAYOUT]   (AREAS 1 to 99, ENTRIES 1 to "
           "99999, LAYOUT pre, y2ka2, 1.20, 1.20h or 1.40)\n";
    return 2;
  }
  const fs::path root = argv[1];
  try {
    mrl::BbsTree tree(root, layout);
    tree.MapDrive('C', root);
    tree.WriteGeneral("C:\\DATA\\", "C:\\MSGS\\", "C:\\TEMP\\");
    tree.WriteScheme();
    std::vector<mrl::AreaSpec> specs;
    for (int a = 1; a <= areas; ++a) {
      char dir[16];
      std::snprintf(dir, sizeof dir, "A%02d", a);
      specs.push_back(
          {"Bench area " + std::to_string(a), dir, std::string("C:\\FILES\\") + dir + "\\", 0});
    }
    tree.WriteAreas(specs);
    tree.WriteUsers({{"Sam Sysop", "Sam"}, {"Una User", "Una"}});
    mrl::ConfigRecord config = mrl::ConfigRecord::Default();
    config.SetSearchFileId(0);
    tree.WriteConfig(config);

    for (int a = 1; a <= areas; ++a) {
      const mrl::AreaSpec& area = specs[static_cast<size_t>(a - 1)];
      std::vector<mrl::TreeEntry> known;
      known.reserve(static_cast<size_t>(entries));
      for (int n = 0; n < entries; ++n) {
        known.push_back({tree.MakeLayoutEntry(Name('K', a, n), "Known upload", 1000), {}});
      }
      tree.WriteEntries(area, std::move(known));
      const fs::path downloads = tree.HostPath(area.download_path);
      std::string listing;
      for (int n = 0; n < entries; ++n) {
        std::string name;
        if (n % 20 == 7) {
          name = Name('K', a, n);  // already in the .DIR file
        } else if (n % 20 == 13) {
          name = Name('M', a, n);  // listed, never uploaded
        } else {
          name = Name('N', a, n);
          const fs::path upload = downloads / name;
          {
            std::FILE* f = std::fopen(upload.c_str(), "wb");
            if (f) std::fclose(f);
          }
          fs::resize_file(upload, 1000 + static_cast<uintmax_t>(n) * 7919 % 400000);
        }
        listing += name + " Upload " + std::to_string(n) + " of area " + std::to_string(a) +
                   ", a bench file\r\n";
      }
      tree.WriteFile(area.download_path + "FILES.BBS", listing);
    }
  } catch (const std::exception& e) {
    std::cerr << "import_bench_tree: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
