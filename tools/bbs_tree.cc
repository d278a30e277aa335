/*
 * Builds a BBS directory tree out of typed records and reads such a tree back. Record texts pass
 * through HostPath, which turns DOS-style paths into host paths; names of data files go through
 * DataFile, which first puts the current DataPath in front. Three pieces of state steer this: the
 * root, the layout picked once at construction, and the latest general record. So a drive has to
 * be mapped before a text using it is resolved, and the general record written, or found in the
 * root, before data files are.
 */
#include "tools/bbs_tree.h"

#include <optional>
#include <stdexcept>

#include "runtime/ascii.h"
#include "runtime/dos.h"

namespace mrl {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("BbsTree: " + what); }

// A fixture that silently cut a path would test the wrong tree.
void CheckFits(std::string_view field, std::string_view text, size_t capacity) {
  // A text of exactly the capacity passes; one character more throws.
  if (text.size() > capacity) {
    Fail(std::string(field) + " \"" + std::string(text) + "\" is longer than its " +
         std::to_string(capacity) + " characters");
  }
}

// A text without a closing separator is a prefix for file names, not a directory, so callers
// create nothing for it.
bool EndsInSeparator(std::string_view text) {
  return !text.empty() && (text.back() == '\\' || text.back() == '/');
}

}  // namespace

// The result is 12 characters in every case. The split is at the first dot, and resize both pads
// and cuts, so "foo.tar.gz" becomes "FOO     .TAR". A name without a dot is not split, so its
// characters may run past the eighth column.
std::string PaddedEntryName(std::string_view name) {
  std::string upper = AsciiUpper(std::string(name));
  const size_t dot = upper.find('.');
  std::string base = upper.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : upper.substr(dot + 1);
  if (dot == std::string::npos) {
    upper.resize(12, ' ');
    return upper.substr(0, 12);
  }
  base.resize(8, ' ');
  ext.resize(3, ' ');
  return base.substr(0, 8) + "." + ext.substr(0, 3);
}

// The size is stored as 128-byte blocks plus a tail: 1000 gives 7 blocks and 104 bytes, and 0
// points because 1000 / 1024 rounds down. The block count has 16 bits, so the size has to stay
// below 8,388,608.
FileEntryRecord MakeEntry(std::string_view file_name, std::string_view description, uint32_t size,
                          std::string_view uploader, std::string_view date_text,
                          int16_t day_number) {
  FileEntryRecord e;
  e.SetFileName(PaddedEntryName(file_name));
  e.SetDescription(description);
  e.SetFilePoints(static_cast<int16_t>(size / 1024));
  e.SetTailBytes(static_cast<uint8_t>(size % 128));
  e.SetBlocks(static_cast<uint16_t>(size / 128));
  e.SetUploaderNum(1);
  e.SetUploaderName(uploader);
  e.SetDateText(date_text);
  e.SetDayNumber(day_number);
  e.SetExtPointer(FileEntryRecord::kNoExtended);
  return e;
}

namespace {

// A named layout wins over what is on disk. The result is a reference whose address the tree
// keeps, so a layout passed in has to outlive the tree.
const Layout& LayoutOfTree(const fs::path& root, const Layout* named) {
  if (named != nullptr) return *named;
  // With the error code a missing RENEGADE.DAT does not throw; it falls through to the pre-Y2K
  // layout, as does a size that matches no layout.
  std::error_code ec;
  const auto size = fs::file_size(root / "RENEGADE.DAT", ec);
  const Layout* found = ec ? nullptr : LayoutOfSystemSize(size);
  return found != nullptr ? *found : PreLayout();
}

}  // namespace

// The initialisers run in member order, so root_ is already filled when LayoutOfTree reads it, and
// layout_ is set before general_ is shaped by it. The parameter root has been moved from by then.
BbsTree::BbsTree(fs::path root, const Layout* layout)
    : root_(std::move(root)), layout_(&LayoutOfTree(root_, layout)), general_(*layout_) {
  fs::create_directories(root_);
  // An existing tree: its readers need the DataPath it was written with.
  if (fs::exists(root_ / "RENEGADE.DAT")) {
    // The second argument is a sample record that carries the layout. A file too short for one
    // record leaves general_ as constructed.
    const auto records = ReadRecordsFrom(root_ / "RENEGADE.DAT", GeneralRecord(*layout_));
    if (!records.empty()) general_ = records.front();
  }
}

void BbsTree::MapDrive(char letter, fs::path host_dir) {
  // The key is upper case because HostPath looks drives up by capital letter. Mapping a letter
  // again replaces its directory.
  drives_[AsciiUpper(letter)] = std::move(host_dir);
}

fs::path BbsTree::HostPath(std::string_view text) const {
  fs::path base = root_;
  bool on_drive = false;
  if (const std::optional<char> drive = DosDriveOf(text)) {
    const char letter = *drive;
    const auto it = drives_.find(letter);
    if (it == drives_.end()) Fail(std::string("drive ") + letter + ": is not mapped");
    base = it->second;
    on_drive = true;
    // Drops the letter and the colon. What follows is taken from the mapped directory whether or
    // not it starts with a separator, so "C:X" and "C:\X" name the same file.
    text.remove_prefix(2);
  }
  std::string rest(text);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  // Without a drive, a leading separator means an absolute host path, and root_ plays no part.
  // With a drive the leading separators are stripped instead, since joining an absolute path would
  // discard the base.
  if (!on_drive && !rest.empty() && rest.front() == '/') return fs::path(rest);
  while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  // Joining an empty text would add a trailing separator, so "C:\" returns the mapped directory
  // itself.
  return rest.empty() ? base : base / rest;
}

// Uses the DataPath of the moment: after WriteGeneral changes it, the same name leads to another
// file. A DataPath of "DATA" without a separator would turn USERS.DAT into DATAUSERS.DAT.
fs::path BbsTree::DataFile(std::string_view name) const {
  // File names are appended to the directory text directly, as MORLEND does.
  return HostPath(general_.DataPath() + std::string(name));
}

void BbsTree::WriteGeneral(std::string_view data_path, std::string_view msg_path,
                           std::string_view temp_path, uint8_t point_divisor) {
  // The three checks come before anything is changed, so a refused text leaves both general_ and
  // RENEGADE.DAT as they were.
  CheckFits("DataPath", data_path, layout_->system.data_path.capacity);
  CheckFits("MsgPath", msg_path, layout_->system.msg_path.capacity);
  CheckFits("TempPath", temp_path, layout_->system.temp_path.capacity);
  GeneralRecord rec(*layout_);
  rec.SetDataPath(data_path);
  rec.SetMsgPath(msg_path);
  rec.SetTempPath(temp_path);
  rec.SetPointDivisor(point_divisor);
  rec.SetFileCreditRatio(true);
  WriteGeneral(rec);
  for (std::string_view dir : {data_path, msg_path, temp_path}) {
    if (EndsInSeparator(dir)) fs::create_directories(HostPath(dir));
  }
  if (EndsInSeparator(temp_path)) {
    // The last character goes and "1" is added: "TEMP/" gives the directory TEMP1 beside TEMP, not
    // inside it.
    fs::create_directories(HostPath(std::string(temp_path.substr(0, temp_path.size() - 1)) + "1"));
  }
}

void BbsTree::WriteGeneral(const GeneralRecord& rec) {
  // From here on DataFile and data_path() follow the new record. Files written under an earlier
  // DataPath are not moved.
  general_ = rec;
  WriteRecordsTo(root_ / "RENEGADE.DAT", std::vector<GeneralRecord>{rec});
}

void BbsTree::SetFileCreditRatio(bool on) {
  // Works on a copy of the current record, so the paths and the divisor are kept.
  GeneralRecord rec = general_;
  rec.SetFileCreditRatio(on);
  WriteGeneral(rec);
}

std::array<uint8_t, 10> BbsTree::DefaultColors() {
  return {0x07, 0x0F, 0x0E, 0x0B, 0x0A, 0x0C, 0x0D, 0x09, 0x1F, 0x4E};
}

void BbsTree::WriteScheme(const std::array<uint8_t, 10>& colors) {
  SchemeRecord rec;
  // Colours count from 1 in the record and from 0 in the array, so kColorCount may not exceed 10.
  for (int k = 1; k <= SchemeRecord::kColorCount; ++k) rec.SetSchemeColor(k, colors[k - 1]);
  WriteScheme(rec);
}

void BbsTree::WriteScheme(const SchemeRecord& rec) {
  WriteRecordsTo(DataFile("SCHEME.DAT"), std::vector<SchemeRecord>{rec});
}

// Uses the pre-Y2K layout whatever tree the area is meant for; MakeLayoutArea follows the tree.
FileAreaRecord BbsTree::MakeArea(const AreaSpec& area) { return MakeAreaIn(PreLayout(), area); }

FileAreaRecord BbsTree::MakeLayoutArea(const AreaSpec& area) const {
  return MakeAreaIn(*layout_, area);
}

FileAreaRecord BbsTree::MakeAreaIn(const Layout& layout, const AreaSpec& area) {
  const AreaLayout& a = layout.area;
  CheckFits("AreaName", area.name, a.name.capacity);
  CheckFits("AreaFileName", area.file_name, a.file_name.capacity);
  CheckFits("DownloadPath", area.download_path, a.download_path.capacity);
  FileAreaRecord rec(layout);
  rec.SetAreaName(area.name);
  rec.SetAreaFileName(area.file_name);
  rec.SetDownloadPath(area.download_path);
  rec.SetAreaFlags(area.flags);
  return rec;
}

// Directories are made while the records are gathered, and FBASES.DAT is written last. If a later
// area has a text that is too long, the earlier directories exist but the file is not written.
void BbsTree::WriteAreas(const std::vector<AreaSpec>& areas) {
  std::vector<FileAreaRecord> records;
  for (const AreaSpec& area : areas) {
    records.push_back(MakeLayoutArea(area));
    if (EndsInSeparator(area.download_path)) fs::create_directories(HostPath(area.download_path));
  }
  WriteAreaRecords(records);
}

void BbsTree::WriteAreaRecords(const std::vector<FileAreaRecord>& areas) {
  WriteRecordsTo(DataFile("FBASES.DAT"), areas);
}

void BbsTree::WriteUsers(const std::vector<UserSpec>& users) {
  // record 0: the BBS's blank template user
  std::vector<UserRecord> records(1, UserRecord(*layout_));
  // User i of the list, counted from 0, lands in record i + 1 behind the template.
  for (const UserSpec& user : users) {
    CheckFits("UserName", user.name, UserRecord::kUserNameCapacity);
    CheckFits("SecondName", user.second_name, UserRecord::kSecondNameCapacity);
    UserRecord rec(*layout_);
    rec.SetUserName(user.name);
    rec.SetSecondName(user.second_name);
    rec.SetMailWaiting(user.mail_waiting);
    records.push_back(rec);
  }
  WriteUserRecords(records);
}

void BbsTree::WriteUserRecords(const std::vector<UserRecord>& users) {
  WriteRecordsTo(DataFile("USERS.DAT"), users);
}

// Goes to the root rather than DataPath, so it does not depend on WriteGeneral.
void BbsTree::WriteConfig(const ConfigRecord& rec) {
  WriteRecordsTo(root_ / kConfigFileName, std::vector<ConfigRecord>{rec});
}

void BbsTree::WriteDir(std::string_view area_file_name,
                       const std::vector<FileEntryRecord>& entries) {
  WriteRecordsTo(DataFile(std::string(area_file_name) + ".DIR"), entries);
}

void BbsTree::WriteExtended(const std::vector<ExtendedRecord>& records) {
  WriteRecordsTo(DataFile("EXTENDED.DAT"), records);
}

void BbsTree::WriteFile(std::string_view text, std::string_view bytes) {
  WriteFileBytes(HostPath(text), bytes);
}

// A generator seeded by one byte fills the string, so the same size and seed give the same bytes
// in each run and a test can compute what to expect.
std::string BbsTree::UploadBytes(size_t size, uint8_t seed) {
  std::string bytes(size, '\0');
  uint32_t x = 0x9E3779B9u ^ seed;
  for (char& c : bytes) {
    x = x * 1664525u + 1013904223u;
    // Takes the top byte of the state, since the low bits of such a generator repeat after short
    // periods.
    c = static_cast<char>(x >> 24);
  }
  // Starts like a DOS program, never like an archive, so a plain upload
  // stays plain.
  const char head[] = {'M', 'Z', '\x90'};
  // The size bound lets uploads of 0 to 2 bytes hold just the part of the head that fits.
  for (size_t i = 0; i < size && i < sizeof head; ++i) bytes[i] = head[i];
  return bytes;
}

void BbsTree::WriteUpload(std::string_view text, size_t size, uint8_t seed) {
  WriteFile(text, UploadBytes(size, seed));
}

std::vector<FileEntryRecord> BbsTree::ReadDir(std::string_view area_file_name) const {
  return ReadRecordsFrom<FileEntryRecord>(DataFile(std::string(area_file_name) + ".DIR"));
}

std::vector<ExtendedRecord> BbsTree::ReadExtended() const {
  return ReadRecordsFrom<ExtendedRecord>(DataFile("EXTENDED.DAT"));
}

std::vector<UserRecord> BbsTree::ReadUsers() const {
  // The sample record carries the tree's layout, which sets how the file is cut into records.
  return ReadRecordsFrom(DataFile("USERS.DAT"), UserRecord(*layout_));
}

std::vector<EntryRecord> BbsTree::ReadEntries(std::string_view dir_text) const {
  return ReadRecordsFrom(HostPath(dir_text), EntryRecord(*layout_));
}

std::string BbsTree::DirText(const AreaSpec& area) const {
  // The parentheses make the file name follow either directory; without them it would be joined to
  // data_path() alone.
  return ((area.flags & FileAreaRecord::kDirInDownloadPathFlag) ? area.download_path
                                                                : data_path()) +
         area.file_name + ".DIR";
}

std::string BbsTree::ExtText(const AreaSpec& area) const {
  std::string text = DirText(area);
  // DirText ends in ".DIR", so the last four characters are the extension, and a dot elsewhere in
  // the path does not matter.
  return text.replace(text.size() - 4, 4, ".EXT");
}

// Only the date depends on the layout's date form, and the uploader's case on its own switch.
// Month and day are not checked: the month has to be 1 to 12, as it indexes the month table.
EntryRecord BbsTree::MakeLayoutEntry(std::string_view file_name, std::string_view description,
                                     uint32_t size, std::string_view uploader, int month, int day,
                                     int year) const {
  EntryRecord e(*layout_);
  e.SetFileName(PaddedEntryName(file_name));
  e.SetDescription(description);
  e.SetFilePoints(static_cast<int16_t>(size / 1024));
  e.SetFileSize(size);
  e.SetUploaderNum(1);
  const std::string owner =
      layout_->upper_case_names ? AsciiUpper(std::string(uploader)) : std::string(uploader);
  e.SetUploaderName(owner);
  auto two = [](int v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
  // Days from 01-01-1970 to the date, each year divisible by 4 a leap year.
  auto days_from = [](int from, int y, int m, int d) {
    static constexpr int kMonths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    long days = 0;
    // Whole years first, then whole months, then days from 0. For 15 January 1995 from 1985 that
    // is 3652 + 0 + 14 = 3666. A year before `from` adds nothing.
    for (int k = from; k < y; ++k) days += k % 4 == 0 ? 366 : 365;
    for (int k = 1; k < m; ++k) days += (k == 2 && y % 4 == 0) ? 29 : kMonths[k - 1];
    return days + d - 1;
  };
  switch (layout_->entry.date_form) {
    case DateForm::kShortText: {
      // The pre-Y2K count: a leap year's extra day counted for all its dates.
      const long leap = (year % 4 == 0 && month <= 2) ? 1 : 0;
      e.SetDateText(two(month) + "/" + two(day) + "/" + two(year % 100));
      // From March on days_from has already counted 29 February, so the extra day is added just
      // for January and February: 15 January 1996 gives 4031 + 1 = 4032, where the long form
      // stores 4031.
      e.SetDayNumber(static_cast<int16_t>(days_from(1985, year, month, day) + leap));
      break;
    }
    case DateForm::kLongText:
      e.SetDateText(two(month) + "-" + two(day) + "-" + std::to_string(year));
      e.SetDayNumber(static_cast<int16_t>(days_from(1985, year, month, day)));
      break;
    case DateForm::kSeconds:
      // One second past midnight: 15 January 1995 is day 9145, stored as 790128001. The signed
      // 32-bit field holds dates up to 19 January 2038.
      e.SetFileDate(static_cast<int32_t>(days_from(1970, year, month, day) * 86400 + 1));
      break;
  }
  e.SetExtPointer(FileEntryRecord::kNoExtended);
  return e;
}

// The entries are taken by value because their pointers are set here. An entry without extended
// lines keeps the pointer it came with. Existing extended data is kept and added to, so a second
// call with the same entries stores their lines again.
void BbsTree::WriteEntries(const AreaSpec& area, std::vector<TreeEntry> entries) {
  const ExtendedLayout& x = layout_->extended;
  std::vector<EntryRecord> records;
  for (TreeEntry& t : entries) {
    if (!t.extended.empty()) {
      if (x.form == ExtendedForm::kRecords) {
        const fs::path file = DataFile("EXTENDED.DAT");
        ExtendedRecord rec(*layout_);
        for (size_t i = 0; i < t.extended.size(); ++i)
          rec.SetExtLine(static_cast<int>(i) + 1, t.extended[i]);
        std::string bytes = ReadFileIfExists(file).value_or("");
        // The first copy fills record 0, so the first entry points to record 1 and the next to
        // record 2. Without copy_on_create they get 0 and 1.
        if (bytes.empty() && x.copy_on_create) bytes = RecordBytes(rec);
        // The number of records already there is the index of the one about to be added, so this
        // has to come before the write.
        t.entry.SetExtPointer(static_cast<int32_t>(bytes.size() / rec.size()));
        WriteFileBytes(file, bytes + RecordBytes(rec));
      } else {
        const fs::path file = HostPath(ExtText(area));
        std::string bytes = ReadFileIfExists(file).value_or("");
        std::string text;
        for (const std::string& line : t.extended) {
          if (line.empty()) continue;
          // Each line is stored behind one length byte, so a line may have at most 255 characters.
          // "ab" and "cde" take 3 + 4 = 7 bytes.
          text += static_cast<char>(line.size());
          text += line;
        }
        // The pointer is a byte position counted from 1. After those 7 bytes in a new file, whose
        // entry points to 1, the next entry points to 8.
        t.entry.SetExtPointer(static_cast<int32_t>(bytes.size()) + 1);
        t.entry.SetExtTextSize(static_cast<int16_t>(text.size()));
        WriteFileBytes(file, bytes + text);
      }
    }
    records.push_back(t.entry);
  }
  // Comes after the loop, when the pointers in the records are final.
  WriteRecordsTo(HostPath(DirText(area)), records);
}

ConfigRecord BbsTree::ReadConfig() const {
  const auto records = ReadRecordsFrom<ConfigRecord>(root_ / kConfigFileName);
  // A file shorter than one record reads as an empty list, and front() on that would be undefined.
  if (records.empty()) Fail("MORLEND.CFG holds no whole record");
  return records.front();
}

std::string BbsTree::ReadFile(std::string_view text) const { return ReadFileBytes(HostPath(text)); }

bool BbsTree::Exists(std::string_view text) const { return fs::exists(HostPath(text)); }

}  // namespace mrl
