#include "tools/sample_bbs.h"

#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bbsfiles/extended_record.h"
#include "bbsfiles/file_area_record.h"
#include "config/config_record.h"
#include "packing/arj_writer.h"
#include "packing/lha_writer.h"
#include "packing/zip_writer.h"
#include "runtime/version.h"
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
std::string More(std::string_view text) {
  return std::string(13, ' ') + "+ " + std::string(text) + "\r\n";
}

// The absolute form when it fits the field, else the relative one.
std::string AbsoluteOrRelative(const fs::path& root, const std::string& relative, size_t capacity) {
  const std::string absolute = (root / relative).string();
  if (absolute.size() <= capacity) return absolute;
  std::cerr << "make-sample-bbs: " << absolute << " is too long for its field; using " << relative
            << "\n";
  return relative;
}

enum class Packer { kZip, kArj, kLha };

struct SampleArchive {
  const char* name;
  Packer packer;
  const char* listed;   // the listing's description, replaced by FILE_ID.DIZ
  const char* file_id;  // empty: the archive has none
  const char* other;    // a second member
};

// Lines end in CR LF, as a DOS-made FILE_ID.DIZ does.
const SampleArchive kArchives[] = {
    {"DOORGAME.ZIP", Packer::kZip, "Door game (the uploader's own words)",
     "Dungeon Door 3.0 - a BBS door game for up to 8 callers\r\n"
     "  Explore forty levels, trade with other callers\r\n"
     "  and fight the dragon of the deep. ANSI colour,\r\n"
     "  FOSSIL and DOOR.SYS drop files supported.\r\n"
     "  Shareware, registration $15.\r\n",
     "DOOR.EXE"},
    {"TOOLKIT.ARJ", Packer::kArj, "Some tools",
     "SysOp Toolkit 1.4 - utilities for the busy SysOp\r\n"
     "  Packs message bases, sorts file areas\r\n"
     "  and mails a daily report.\r\n",
     "TOOLKIT.EXE"},
    {"MODPLAY.LZH", Packer::kLha, "A music player",
     "ModPlay 2.2 - plays MOD, S3M and XM music files\r\n", "MODPLAY.EXE"},
    {"PLAIN.ZIP", Packer::kZip, "An archive without FILE_ID.DIZ keeps this text", "", "README.TXT"},
};

template <class Member>
std::vector<Member> Members(const SampleArchive& a, const std::string& other) {
  std::vector<Member> members;
  if (*a.file_id != '\0') members.emplace_back("FILE_ID.DIZ", a.file_id);
  members.emplace_back(a.other, other);
  return members;
}

// The archive's bytes, its members stored: the same on every machine,
// whatever compressor it has.
std::string Pack(const SampleArchive& a, const std::string& other) {
  if (a.packer == Packer::kZip) return MakeZip(Members<ZipMember>(a, other));
  if (a.packer == Packer::kArj) return MakeArj(Members<ArjMember>(a, other), a.name);
  return MakeLha(Members<LhaMember>(a, other));
}

// Writes the area's archives; returns their listing lines.
std::string WriteArchives(BbsTree& tree, const std::string& download) {
  std::string listing;
  uint8_t seed = 20;
  for (const SampleArchive& a : kArchives) {
    tree.WriteFile(download + a.name, Pack(a, BbsTree::UploadBytes(3000, seed++)));
    listing += Entry(a.name, a.listed);
  }
  return listing;
}

std::string ArchiverPath(const fs::path& dir, const char* name) {
  const std::string path = (fs::absolute(dir) / name).lexically_normal().string();
  if (path.size() > ConfigRecord::kPathCapacity) {
    throw std::runtime_error(path + " is too long for MORLEND.CFG's " +
                             std::to_string(ConfigRecord::kPathCapacity) + " characters");
  }
  return path;
}

}  // namespace

std::string SampleFileId(const std::string& archive_name) {
  for (const SampleArchive& a : kArchives) {
    if (archive_name == a.name) return a.file_id;
  }
  return {};
}

void MakeSampleBbs(const fs::path& dir, const SampleOptions& options) {
  const fs::path root = fs::absolute(dir).lexically_normal();
  BbsTree tree(root, options.layout != nullptr ? options.layout : &PreLayout());
  const Layout& layout = tree.layout();

  tree.WriteGeneral("DATA/", AbsoluteOrRelative(root, "MSGS/", layout.system.msg_path.capacity),
                    "TEMP/", 1);
  tree.WriteScheme();
  tree.WriteUsers({{"Sam Sysop", "Samuel Sysop"}, {"Ulla Uploader", "Ulla U."}});

  ConfigRecord config = ConfigRecord::Default();
  config.SetConfigVersion(kMorlendVersion);  // as MRLCFG saves it
  if (!options.archivers.empty()) {
    config.SetSearchFileId(1);
    config.SetArjPath(ArchiverPath(options.archivers, "ARJ.EXE"));
    config.SetPkunzipPath(ArchiverPath(options.archivers, "PKUNZIP.EXE"));
    config.SetLhaPath(ArchiverPath(options.archivers, "LHA.EXE"));
  }
  tree.WriteConfig(config);

  const std::string newup = "FILES/NEWUP/";
  const std::string utils =
      AbsoluteOrRelative(root, "FILES/UTILS/", layout.area.download_path.capacity);
  const std::string cdrom = "CDROM/";
  const std::string empty = "FILES/EMPTY/";
  const std::string archive = "FILES/ARCHIVE/";
  const std::vector<AreaSpec> areas{
      {"^3New ^5Uploads", "NEWUP", newup, 0},
      {"|11Utilities |14& Tools", "UTILS", utils, 0},
      {"^4CD-ROM ^7|15Shareware", "CDROM", cdrom, FileAreaRecord::kCdRomFlag},
      {"|10Empty Area", "EMPTY", empty, 0},
      {"|13Archives ^7with FILE_ID.DIZ", "ARCHIVE", archive, 0},
  };
  tree.WriteAreas(areas);

  // New uploads: OLD.ZIP was imported before, with an extended description,
  // stored as the layout stores it.
  std::error_code gone;
  fs::remove(tree.HostPath(tree.data_path() + "EXTENDED.DAT"), gone);
  fs::remove(tree.HostPath(tree.ExtText(areas[0])), gone);
  tree.WriteEntries(areas[0], {{tree.MakeLayoutEntry("OLD.ZIP", "An older upload", 2500),
                                {"that was imported by an earlier run"}}});
  tree.WriteUpload(newup + "FOO.ZIP", 1000, 1);
  tree.WriteUpload(newup + "BAR.ZIP", 3000, 2);
  tree.WriteUpload(newup + "OLD.ZIP", 2500, 3);
  tree.WriteUpload(newup + "README.TXT", 1234, 4);
  tree.WriteFile(newup + "FILES.BBS",
                 Entry("FOO.ZIP", "A short description of a handy tool") +
                     More("First continuation line") + More("Second continuation line") +
                     Entry("BAR.ZIP",
                           "A long description that runs on well past fifty characters, so "
                           "the import splits it at a blank into extended lines") +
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
  tree.WriteEntries(areas[2], {});
  tree.WriteUpload(cdrom + "SHAREPAK.ZIP", 5000, 7);
  tree.WriteUpload(cdrom + "GAMES.ZIP", 3500, 8);
  tree.WriteFile(cdrom + "FILES.BBS", Entry("SHAREPAK.ZIP", "Shareware pack, volume one") +
                                          Entry("GAMES.ZIP", "Four small games for an evening"));

  // Empty area: nothing to import; MORLEND creates its .DIR file.
  fs::create_directories(tree.HostPath(empty));

  // Archives: with the search on, FILE_ID.DIZ replaces the listing's text.
  std::string listing = WriteArchives(tree, archive);
  tree.WriteFile(archive + "WHATSNEW.TXT", "What is new on the board this week.\r\n");
  listing += Entry("WHATSNEW.TXT", "This week's news (no archive, so this text stays)");
  tree.WriteFile(archive + "FILES.BBS", listing);
}

}  // namespace mrl
