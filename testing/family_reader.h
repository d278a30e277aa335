// What each version of the BBS reads from its files, for tests to check
// what a run wrote. Written from the BBS's own record definitions, field by
// field, and deliberately apart from bbsfiles/: a fault in the project's
// layout tables must not be repeated here and so pass unseen. Every reader
// throws std::runtime_error when a file is not what that version reads (not
// a whole number of records, a pointer that names no extended text).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mrl::family {

enum class Family { kPre, kY2ka2, k120, k120h, k140 };

// "pre", "y2ka2", "1.20", "1.20h", "1.40".
const char* FamilyName(Family family);
// Every family, oldest first.
std::vector<Family> AllFamilies();

struct Sizes {
  size_t system;  // RENEGADE.DAT
  size_t area;    // FBASES.DAT record
  size_t entry;   // .DIR record
  size_t user;    // USERS.DAT record
  // EXTENDED.DAT record; 0 where the extended text is a per-area .EXT stream.
  size_t extended;
  int extended_lines;  // lines an extended description may hold
};
Sizes SizesOf(Family family);

struct System {
  std::vector<uint8_t> raw;
  std::string data_path, msg_path, temp_path;
  // Absent where the version has no such switch.
  std::optional<bool> file_credit_ratio, validate_all_files;
  uint8_t point_divisor = 0;  // the points formula's divisor
};
System ReadSystem(Family family, const std::filesystem::path& renegade_dat);

struct Area {
  std::vector<uint8_t> raw;
  std::string name, file_name, dl_path, ul_path;
  uint8_t flags = 0;
  bool DirInDlPath() const { return (flags & 0x04) != 0; }
  bool CdRom() const { return (flags & 0x20) != 0; }
};
std::vector<Area> ReadAreas(Family family, const std::filesystem::path& fbases_dat);

struct DirEntry {
  std::vector<uint8_t> raw;
  std::string name;  // as stored, e.g. "FOO     .ZIP"
  std::string description;
  int16_t points = 0;
  uint32_t downloaded = 0;
  uint32_t size = 0;                 // in bytes (pre/y2ka2: 128 * blocks + sizemod)
  uint16_t blocks = 0, sizemod = 0;  // pre/y2ka2 only
  int16_t owner = 0;
  std::string owner_name;
  // pre: MM/DD/YY, y2ka2: MM-DD-YYYY as stored; 1.2x: file_date shown as
  // the BBS shows it, MM-DD-YYYY.
  std::string date_text;
  std::optional<uint16_t> day_number;  // pre/y2ka2
  std::optional<int32_t> file_date;    // 1.2x: seconds, see PackedDate
  int32_t vpointer = -1;
  int16_t vtextsize = 0;  // 1.2x
  uint8_t status = 0;
  // The extended lines as the BBS shows them: up to the first empty line of
  // the record (pre/y2ka2), or the lines of the .EXT text (1.2x).
  std::vector<std::string> extended;
  // Every line of the entry's EXTENDED.DAT record, empty ones included
  // (pre/y2ka2); the same as extended for 1.2x.
  std::vector<std::string> extended_record;
};
// The .DIR file's entries with their extended text read from
// extended_store: EXTENDED.DAT (pre/y2ka2) or the area's .EXT (1.2x). A
// missing .DIR reads as no entries; a missing store as no extended lines,
// which fails for an entry that points into it.
std::vector<DirEntry> ReadDir(Family family, const std::filesystem::path& dir_file,
                              const std::filesystem::path& extended_store);

struct User {
  std::vector<uint8_t> raw;
  std::string name, real_name;
  uint8_t waiting = 0;
};
std::vector<User> ReadUsers(Family family, const std::filesystem::path& users_dat);

// EMAIL.HDR is the same in every version.
struct MailParty {
  uint8_t anon = 0;
  uint16_t number = 0;
  std::string as, real, name;
};
struct MailHeader {
  std::vector<uint8_t> raw;
  MailParty from, to;
  int32_t pointer = 0;  // 1-based position in EMAIL.DAT
  uint16_t text_size = 0;
  int32_t date = 0;
  uint8_t day_of_week = 0, status = 0;
  std::string subject;
};
std::vector<MailHeader> ReadMailHeaders(const std::filesystem::path& email_hdr);
// The text lines of a mail, from EMAIL.DAT, as the BBS reads them.
std::vector<std::string> ReadMailText(const std::filesystem::path& email_dat,
                                      const MailHeader& header);

// The y2ka2 day number: plain days since 01-01-1985 (0 before 1985).
uint16_t Y2kDayNumber(int month, int day, int year);
// The 1.2x file date: that day at 00:00:01 as seconds since 1970, every
// year divisible by 4 a leap year.
int32_t PackedDate(int month, int day, int year);
// MM-DD-YYYY of a packed date, as the 1.2x BBS shows it.
std::string PackedDateText(int32_t seconds);

}  // namespace mrl::family
