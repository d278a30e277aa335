#include "tools/bbs_tree.h"

#include <cctype>
#include <stdexcept>

namespace mrl {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("BbsTree: " + what); }

// A fixture that silently cut a path would test the wrong tree.
void CheckFits(std::string_view field, std::string_view text, size_t capacity) {
  if (text.size() > capacity) {
    Fail(std::string(field) + " \"" + std::string(text) + "\" is longer than its " +
         std::to_string(capacity) + " characters");
  }
}

bool EndsInSeparator(std::string_view text) {
  return !text.empty() && (text.back() == '\\' || text.back() == '/');
}

}  // namespace

std::string PaddedEntryName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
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

FileEntryRecord MakeEntry(std::string_view file_name, std::string_view description,
                          uint32_t size, std::string_view uploader,
                          std::string_view date_text, int16_t day_number) {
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

BbsTree::BbsTree(fs::path root) : root_(std::move(root)) {
  fs::create_directories(root_);
  // An existing tree: its readers need the DataPath it was written with.
  if (fs::exists(root_ / "RENEGADE.DAT")) {
    const auto records = ReadRecordsFrom<GeneralRecord>(root_ / "RENEGADE.DAT");
    if (!records.empty()) general_ = records.front();
  }
}

void BbsTree::MapDrive(char letter, fs::path host_dir) {
  drives_[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] = std::move(host_dir);
}

fs::path BbsTree::HostPath(std::string_view text) const {
  fs::path base = root_;
  bool on_drive = false;
  if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]))) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    const auto it = drives_.find(letter);
    if (it == drives_.end()) Fail(std::string("drive ") + letter + ": is not mapped");
    base = it->second;
    on_drive = true;
    text.remove_prefix(2);
  }
  std::string rest(text);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  if (!on_drive && !rest.empty() && rest.front() == '/') return fs::path(rest);
  while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  return rest.empty() ? base : base / rest;
}

fs::path BbsTree::DataFile(std::string_view name) const {
  // File names are appended to the directory text directly, as MORLEND does.
  return HostPath(general_.DataPath() + std::string(name));
}

void BbsTree::WriteGeneral(std::string_view data_path, std::string_view msg_path,
                           std::string_view temp_path, uint8_t point_divisor) {
  CheckFits("DataPath", data_path, GeneralRecord::kDataPathCapacity);
  CheckFits("MsgPath", msg_path, GeneralRecord::kMsgPathCapacity);
  CheckFits("TempPath", temp_path, GeneralRecord::kTempPathCapacity);
  GeneralRecord rec;
  rec.SetDataPath(data_path);
  rec.SetMsgPath(msg_path);
  rec.SetTempPath(temp_path);
  rec.SetPointDivisor(point_divisor);
  WriteGeneral(rec);
  for (std::string_view dir : {data_path, msg_path, temp_path}) {
    if (EndsInSeparator(dir)) fs::create_directories(HostPath(dir));
  }
  if (EndsInSeparator(temp_path)) {
    fs::create_directories(HostPath(std::string(temp_path.substr(0, temp_path.size() - 1)) + "1"));
  }
}

void BbsTree::WriteGeneral(const GeneralRecord& rec) {
  general_ = rec;
  WriteRecordsTo(root_ / "RENEGADE.DAT", std::vector<GeneralRecord>{rec});
}

std::array<uint8_t, 10> BbsTree::DefaultColors() {
  return {0x07, 0x0F, 0x0E, 0x0B, 0x0A, 0x0C, 0x0D, 0x09, 0x1F, 0x4E};
}

void BbsTree::WriteScheme(const std::array<uint8_t, 10>& colors) {
  SchemeRecord rec;
  for (int k = 1; k <= SchemeRecord::kColorCount; ++k) rec.SetSchemeColor(k, colors[k - 1]);
  WriteScheme(rec);
}

void BbsTree::WriteScheme(const SchemeRecord& rec) {
  WriteRecordsTo(DataFile("SCHEME.DAT"), std::vector<SchemeRecord>{rec});
}

FileAreaRecord BbsTree::MakeArea(const AreaSpec& area) {
  CheckFits("AreaName", area.name, FileAreaRecord::kAreaNameCapacity);
  CheckFits("AreaFileName", area.file_name, FileAreaRecord::kAreaFileNameCapacity);
  CheckFits("DownloadPath", area.download_path, FileAreaRecord::kDownloadPathCapacity);
  FileAreaRecord rec;
  rec.SetAreaName(area.name);
  rec.SetAreaFileName(area.file_name);
  rec.SetDownloadPath(area.download_path);
  rec.SetAreaFlags(area.flags);
  return rec;
}

void BbsTree::WriteAreas(const std::vector<AreaSpec>& areas) {
  std::vector<FileAreaRecord> records;
  for (const AreaSpec& area : areas) {
    records.push_back(MakeArea(area));
    if (EndsInSeparator(area.download_path)) fs::create_directories(HostPath(area.download_path));
  }
  WriteAreaRecords(records);
}

void BbsTree::WriteAreaRecords(const std::vector<FileAreaRecord>& areas) {
  WriteRecordsTo(DataFile("FBASES.DAT"), areas);
}

void BbsTree::WriteUsers(const std::vector<UserSpec>& users) {
  std::vector<UserRecord> records(1);  // record 0: the BBS's blank template user
  for (const UserSpec& user : users) {
    CheckFits("UserName", user.name, UserRecord::kUserNameCapacity);
    CheckFits("SecondName", user.second_name, UserRecord::kSecondNameCapacity);
    UserRecord rec;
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

std::string BbsTree::UploadBytes(size_t size, uint8_t seed) {
  std::string bytes(size, '\0');
  uint32_t x = 0x9E3779B9u ^ seed;
  for (char& c : bytes) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  // Starts like a DOS program, never like an archive, so a plain upload
  // stays plain.
  const char head[] = {'M', 'Z', '\x90'};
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
  return ReadRecordsFrom<UserRecord>(DataFile("USERS.DAT"));
}

ConfigRecord BbsTree::ReadConfig() const {
  const auto records = ReadRecordsFrom<ConfigRecord>(root_ / kConfigFileName);
  if (records.empty()) Fail("MORLEND.CFG holds no whole record");
  return records.front();
}

std::string BbsTree::ReadFile(std::string_view text) const { return ReadFileBytes(HostPath(text)); }

bool BbsTree::Exists(std::string_view text) const { return fs::exists(HostPath(text)); }

}  // namespace mrl
