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
  WaitForFile(dir_file, static_cast<uintmax_t>(entries) * FileEntryRecord::kSize);
}

}  // namespace mrl
