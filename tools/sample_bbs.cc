#include "tools/sample_bbs.h"

#include <iostream>
#include <string>

#include "bbsfiles/extended_record.h"
#include "bbsfiles/file_area_record.h"
#include "config/config_record.h"
#include "tools/bbs_tree.h"

namespace mrl {

namespace fs = std::filesystem;

namespace {

// One listing line: the name column of 12, a blank, the description.
std::string Entry(std::string name, std::string_view description) {
  name.resize(12, ' ');
  return name + " " + std::string(description) + "\r\n";
}

// A continuation line as BBS listings indent them, under the description.
std::string More(std::string_view text) { return std::string(13, ' ') + "+ " + std::string(text) + "\r\n"; }

// The absolute form when it fits the field, else the relative one.
std::string AbsoluteOrRelative(const fs::path& root, const std::string& relative, size_t capacity) {
  const std::string absolute = (root / relative).string();
  if (absolute.size() <= capacity) return absolute;
  std::cerr << "make-sample-bbs: " << absolute << " is too long for its field; using "
            << relative << "\n";
  return relative;
}

}  // namespace

void MakeSampleBbs(const fs::path& dir) {
  const fs::path root = fs::absolute(dir).lexically_normal();
  BbsTree tree(root);

  tree.WriteGeneral("DATA/", AbsoluteOrRelative(root, "MSGS/", GeneralRecord::kMsgPathCapacity),
                    "TEMP/", 1);
  tree.WriteScheme();
  tree.WriteUsers({{"Sam Sysop", "Samuel Sysop"}, {"Ulla Uploader", "Ulla U."}});

  ConfigRecord config = ConfigRecord::Default();
  config.SetConfigVersion("1.01");  // as MRLCFG saves it
  tree.WriteConfig(config);

  const std::string newup = "FILES/NEWUP/";
  const std::string utils =
      AbsoluteOrRelative(root, "FILES/UTILS/", FileAreaRecord::kDownloadPathCapacity);
  const std::string cdrom = "CDROM/";
  const std::string empty = "FILES/EMPTY/";
  tree.WriteAreas({
      {"^3New ^5Uploads", "NEWUP", newup, 0},
      {"|11Utilities |14& Tools", "UTILS", utils, 0},
      {"^4CD-ROM ^7|15Shareware", "CDROM", cdrom, FileAreaRecord::kCdRomFlag},
      {"|10Empty Area", "EMPTY", empty, 0},
  });

  // New uploads: OLD.ZIP was imported before, with an extended description.
  FileEntryRecord old_zip = MakeEntry("OLD.ZIP", "An older upload", 2500);
  old_zip.SetExtPointer(1);
  ExtendedRecord old_ext;
  old_ext.SetExtLine(1, "that was imported by an earlier run");
  // A new EXTENDED.DAT starts with its first record written twice.
  tree.WriteExtended({old_ext, old_ext});
  tree.WriteDir("NEWUP", {old_zip});
  tree.WriteUpload(newup + "FOO.ZIP", 1000, 1);
  tree.WriteUpload(newup + "BAR.ZIP", 3000, 2);
  tree.WriteUpload(newup + "OLD.ZIP", 2500, 3);
  tree.WriteUpload(newup + "README.TXT", 1234, 4);
  tree.WriteFile(newup + "FILES.BBS",
                 Entry("FOO.ZIP", "A short description of a handy tool") +
                     Entry("BAR.ZIP",
                           "A long description that runs on well past fifty characters, so "
                           "the import splits it at a blank into extended lines") +
                     More("First continuation line") + More("Second continuation line") +
                     Entry("OLD.ZIP", "Already listed in this area") +
                     More("its continuation line is passed over") +
                     Entry("GONE.ZIP", "Listed but never uploaded") +
                     Entry("README.TXT", "Notes on this week's uploads"));

  // Utilities: a lower-case name, and a name with no description at all.
  tree.WriteUpload(utils + "sorter.exe", 4321, 5);
  tree.WriteUpload(utils + "DISKMAP.COM", 2048, 6);
  tree.WriteFile(utils + "FILES.BBS",
                 Entry("sorter.exe", "Sorts text files; handles lines of any length") +
                     More("Works on listings too") + "DISKMAP.COM\r\n");

  // CD-ROM: listing imported while the .DIR is empty, and never deleted.
  tree.WriteDir("CDROM", {});
  tree.WriteUpload(cdrom + "SHAREPAK.ZIP", 5000, 7);
  tree.WriteUpload(cdrom + "GAMES.ZIP", 3500, 8);
  tree.WriteFile(cdrom + "FILES.BBS",
                 Entry("SHAREPAK.ZIP", "Shareware pack, volume one") +
                     Entry("GAMES.ZIP", "Four small games for an evening"));

  // Empty area: nothing to import; MORLEND creates its .DIR file.
  fs::create_directories(tree.HostPath(empty));
}

}  // namespace mrl
