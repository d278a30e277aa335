// A BBS installation in a host directory, written for tests and samples:
// the system, scheme, area and user records, MORLEND.CFG, .DIR files,
// EXTENDED.DAT, listings and uploads, and readers to check what a run
// left behind. A fixture writer: it uses the host's files directly and
// throws std::runtime_error on any failure or on a text too long for its
// field, so a test never runs on a tree it did not mean to build.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bbsfiles/entry_record.h"
#include "bbsfiles/extended_record.h"
#include "bbsfiles/file_area_record.h"
#include "bbsfiles/file_entry_record.h"
#include "bbsfiles/general_record.h"
#include "bbsfiles/layout.h"
#include "bbsfiles/scheme_record.h"
#include "bbsfiles/user_record.h"
#include "config/config_record.h"
#include "testing/files.h"

namespace mrl {

struct AreaSpec {
  std::string name;           // AreaName, colour codes and all
  std::string file_name;      // AreaFileName: the .DIR file's base name
  std::string download_path;  // DownloadPath as stored, ending in a separator
  uint8_t flags = 0;          // AreaFlags, e.g. FileAreaRecord::kCdRomFlag
};

struct UserSpec {
  std::string name;         // UserName
  std::string second_name;  // SecondName
  uint8_t mail_waiting = 0;
};

// An entry of any layout and the extended lines it points to.
struct TreeEntry {
  EntryRecord entry;
  std::vector<std::string> extended;  // none: the entry points nowhere
};

class BbsTree {
 public:
  // root is the BBS main directory, where the programs run; it is created
  // when missing. A RENEGADE.DAT already there gives the tree its paths
  // (and, by its size, its layout), so a tree written earlier (the sample,
  // a run's result) can be read back. `layout` writes the records of that
  // family instead of the pre-Y2K one.
  explicit BbsTree(std::filesystem::path root, const Layout* layout = nullptr);

  const std::filesystem::path& root() const { return root_; }
  const Layout& layout() const { return *layout_; }

  // Lets record texts use a drive letter: with C mapped to DIR,
  // "C:\BBS\DATA\" is DIR/BBS/DATA/ (as the programs' --drive C=DIR).
  void MapDrive(char letter, std::filesystem::path host_dir);
  // The host path a record text names: its drive mapped, "\" read as "/",
  // a relative text taken from root. Names are used exactly as written.
  std::filesystem::path HostPath(std::string_view text) const;

  // RENEGADE.DAT in root, and the directories it names: DataPath, MsgPath,
  // TempPath and the work directory derived from it (TempPath without its
  // last character, then "1").
  void WriteGeneral(std::string_view data_path, std::string_view msg_path,
                    std::string_view temp_path, uint8_t point_divisor = 1);
  // The layout's file-credit switch is on (points given) unless set off.
  // Exactly the given record; creates no directory.
  void WriteGeneral(const GeneralRecord& rec);
  void SetFileCreditRatio(bool on);
  const GeneralRecord& general() const { return general_; }
  std::string data_path() const { return general_.DataPath(); }
  std::string msg_path() const { return general_.MsgPath(); }

  // SCHEME.DAT in DataPath; colors[k - 1] is SchemeColor k.
  void WriteScheme(const std::array<uint8_t, 10>& colors = DefaultColors());
  void WriteScheme(const SchemeRecord& rec);
  static std::array<uint8_t, 10> DefaultColors();

  // FBASES.DAT in DataPath, one record per area, in order; creates each
  // download directory.
  void WriteAreas(const std::vector<AreaSpec>& areas);
  void WriteAreaRecords(const std::vector<FileAreaRecord>& areas);
  static FileAreaRecord MakeArea(const AreaSpec& area);
  // The same in the tree's layout.
  FileAreaRecord MakeLayoutArea(const AreaSpec& area) const;
  // The text naming an area's .DIR file (flag 04h honoured) and its .EXT.
  std::string DirText(const AreaSpec& area) const;
  std::string ExtText(const AreaSpec& area) const;

  // USERS.DAT in DataPath: record 0 is a blank template user, the given
  // users follow as records 1, 2, ... (the first is the SysOp).
  void WriteUsers(const std::vector<UserSpec>& users);
  // Exactly these records, from record 0.
  void WriteUserRecords(const std::vector<UserRecord>& users);

  // MORLEND.CFG in root.
  void WriteConfig(const ConfigRecord& rec = ConfigRecord::Default());

  // DataPath + area_file_name + ".DIR"; an empty list makes an empty file.
  void WriteDir(std::string_view area_file_name, const std::vector<FileEntryRecord>& entries);
  // DataPath + "EXTENDED.DAT".
  void WriteExtended(const std::vector<ExtendedRecord>& records);

  // The area's .DIR file in the tree's layout, each entry's extended lines
  // stored as that layout stores them: EXTENDED.DAT records appended (a
  // new pre-Y2K EXTENDED.DAT starting with its first record twice), or the
  // area's .EXT stream appended to. Sets each pointer.
  void WriteEntries(const AreaSpec& area, std::vector<TreeEntry> entries);
  // An entry as the tree's BBS would hold one, dated month/day/year.
  EntryRecord MakeLayoutEntry(std::string_view file_name, std::string_view description,
                              uint32_t size, std::string_view uploader = "Sam Sysop", int month = 1,
                              int day = 15, int year = 1995) const;

  // Any file, named by a record-style text such as DownloadPath + name.
  // Listings are written verbatim: the caller writes their CR LF.
  void WriteFile(std::string_view text, std::string_view bytes);
  // An uploaded file of the given size, its bytes a pattern set by seed.
  void WriteUpload(std::string_view text, size_t size, uint8_t seed = 0);
  static std::string UploadBytes(size_t size, uint8_t seed = 0);

  // Readers for what a run left. A missing file throws; a partial last
  // record is left out (check the file's size where that matters).
  std::vector<FileEntryRecord> ReadDir(std::string_view area_file_name) const;
  // The entries of a .DIR file named by its record-style text, in the
  // tree's layout.
  std::vector<EntryRecord> ReadEntries(std::string_view dir_text) const;
  std::vector<ExtendedRecord> ReadExtended() const;
  std::vector<UserRecord> ReadUsers() const;
  ConfigRecord ReadConfig() const;
  std::string ReadFile(std::string_view text) const;
  bool Exists(std::string_view text) const;

 private:
  std::filesystem::path DataFile(std::string_view name) const;
  static FileAreaRecord MakeAreaIn(const Layout& layout, const AreaSpec& area);

  std::filesystem::path root_;
  std::map<char, std::filesystem::path> drives_;
  const Layout* layout_;
  GeneralRecord general_;
};

// "foo.zip" as a .DIR file holds it: "FOO     .ZIP". A name without a dot
// is padded to 12 characters.
std::string PaddedEntryName(std::string_view name);

// A .DIR entry as a BBS would hold one, for trees with files already listed.
FileEntryRecord MakeEntry(std::string_view file_name, std::string_view description, uint32_t size,
                          std::string_view uploader = "Sam Sysop",
                          std::string_view date_text = "01/15/95", int16_t day_number = 3666);

}  // namespace mrl
