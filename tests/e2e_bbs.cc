/*
 * Fills a BbsTree for a test run and reads back what the run left. WriteBigArea builds on
 * WriteBbsWithAreas and adds the configuration, uploads and listing; WaitForEntries can then watch
 * the area's .DIR file grow. For reading, a family value picks the layout and the place of the
 * extended text, and ReadArea passes that place to the family reader along with the .DIR path.
 */
#include "tests/e2e_bbs.h"

#include <cstdio>

#include "bbsfiles/file_entry_record.h"
#include "testing/process.h"

namespace mrl {

void WriteBbsWithAreas(BbsTree& bbs, const std::vector<AreaSpec>& areas) {
  bbs.WriteGeneral("DATA\\", "MSGS\\", "TEMP\\");
  bbs.WriteScheme();
  bbs.WriteAreas(areas);
  bbs.WriteUsers({{"Sam Sysop", "Sam"}});
}

void WriteBigArea(BbsTree& bbs, int files, const std::function<size_t(int)>& size,
                  const std::function<std::string(int)>& description) {
  WriteBbsWithAreas(bbs, {{"Big", "BIG", "FILES\\"}});
  bbs.WriteConfig();
  std::string listing;
  for (int i = 0; i < files; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.ZIP", i);
    bbs.WriteUpload(std::string("FILES\\") + name, size(i));
    listing += std::string(name) + "    " + description(i) + "\r\n";
  }
  bbs.WriteFile("FILES\\FILES.BBS", listing);
}

void WaitForEntries(const std::string& dir_file, int entries) {
  // Turns records into bytes, as the wait is for a file size: 20 entries mean 20 * kSize.
  WaitForFile(dir_file, static_cast<uintmax_t>(entries) * FileEntryRecord::kSize);
}

const Layout& LayoutFor(family::Family f) {
  // Converts by number, so both enumerations must give a family the same value.
  return LayoutOf(static_cast<LayoutFamily>(static_cast<int>(f)));
}

bool RecordStore(family::Family f) {
  return f == family::Family::kPre || f == family::Family::kY2ka2;
}

std::filesystem::path ExtendedStore(family::Family f, const BbsTree& tree, const AreaSpec& area) {
  return RecordStore(f) ? tree.HostPath(tree.data_path() + "EXTENDED.DAT")
                        : tree.HostPath(tree.ExtText(area));
}

std::vector<family::DirEntry> ReadArea(family::Family f, const BbsTree& tree,
                                       const AreaSpec& area) {
  return family::ReadDir(f, tree.HostPath(tree.DirText(area)), ExtendedStore(f, tree, area));
}

std::vector<AreaSpec> AreasOf(family::Family f, const BbsTree& tree) {
  std::vector<AreaSpec> specs;
  for (const family::Area& a :
       family::ReadAreas(f, tree.HostPath(tree.data_path() + "FBASES.DAT"))) {
    specs.push_back({a.name, a.file_name, a.dl_path, a.flags});
  }
  return specs;
}

}  // namespace mrl
