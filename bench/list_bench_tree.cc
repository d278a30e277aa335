// list_bench_tree DIR ENTRIES [LAYOUT]: the BBS of the lister benchmark, in
// the records of LAYOUT (pre unless named): one area whose .DIR file holds
// ENTRIES entries, each with a description of 50 characters and every
// second one with four extended lines of 50, stored as the layout stores
// them (EXTENDED.DAT records or the area's .EXT stream). No uploads: the
// lister reads only the records.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "testing/files.h"
#include "tools/bbs_tree.h"

namespace fs = std::filesystem;

namespace {

// Exactly 50 characters, different for each entry and line.
std::string Text(const char* what, int n, int line) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %07d, line %d, of a long bench description....", what, n,
                line);
  return std::string(text).substr(0, 50);
}

}  // namespace

int main(int argc, char** argv) {
  const long entries = argc == 3 || argc == 4 ? std::atol(argv[2]) : 0;
  const mrl::Layout* layout = argc == 4 ? mrl::LayoutNamed(argv[3]) : &mrl::PreLayout();
  if (entries < 1 || entries > 9999999 || layout == nullptr) {
    std::cerr << "usage: list_bench_tree DIR ENTRIES [LAYOUT]   (ENTRIES 1 to 9999999, LAYOUT "
                 "pre, y2ka2, 1.20, 1.20h or 1.40)\n";
    return 2;
  }
  const fs::path root = argv[1];
  try {
    mrl::BbsTree tree(root, layout);
    tree.WriteGeneral("DATA/", "MSGS/", "TEMP/");
    tree.WriteScheme();
    const mrl::AreaSpec area{"Bench list", "LIST", "FILES/", 0};
    tree.WriteAreas({area});
    tree.WriteUsers({{"Sam Sysop", "Sam"}});
    tree.WriteConfig();

    const bool records = layout->extended.form == mrl::ExtendedForm::kRecords;
    const fs::path store =
        tree.HostPath(records ? tree.data_path() + "EXTENDED.DAT" : tree.ExtText(area));
    std::ofstream dir(tree.HostPath(tree.DirText(area)), std::ios::binary | std::ios::trunc);
    std::ofstream ext(store, std::ios::binary | std::ios::trunc);
    int32_t next_record = 0;  // EXTENDED.DAT: the next record's number
    int32_t next_byte = 1;    // .EXT: the next line's 1-based position
    for (long n = 0; n < entries; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "L%07ld.ZIP", n);
      mrl::EntryRecord entry =
          tree.MakeLayoutEntry(name, Text("Upload", static_cast<int>(n), 0),
                               static_cast<uint32_t>(1000 + n * 7919 % 400000));
      if (n % 2 == 1) {
        std::vector<std::string> lines;
        for (int line = 1; line <= 4; ++line)
          lines.push_back(Text("More", static_cast<int>(n), line));
        if (records) {
          mrl::ExtendedRecord rec(*layout);
          for (int line = 1; line <= 4; ++line) rec.SetExtLine(line, lines[line - 1]);
          const std::string bytes = mrl::RecordBytes(rec);
          // A new EXTENDED.DAT of this layout starts with its first record twice.
          if (next_record == 0 && layout->extended.copy_on_create) {
            ext << bytes;
            ++next_record;
          }
          ext << bytes;
          entry.SetExtPointer(next_record++);
        } else {
          std::string text;
          for (const std::string& line : lines) text += static_cast<char>(line.size()) + line;
          ext << text;
          entry.SetExtPointer(next_byte);
          entry.SetExtTextSize(static_cast<int16_t>(text.size()));
          next_byte += static_cast<int32_t>(text.size());
        }
      }
      dir << mrl::RecordBytes(entry);
    }
    if (!dir.flush() || !ext.flush()) throw std::runtime_error("cannot write the records");
  } catch (const std::exception& e) {
    std::cerr << "list_bench_tree: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
