/*
 * Builds a miniature BBS on disk in a scratch directory, and the in-memory run state that goes
 * with it. WriteBbs turns the public records and the given areas into data files, which is all a
 * whole run needs besides uploads and a listing. SetUpArea goes on from the same files: it copies
 * the records into state_ and opens the area's .DIR, so that single steps of an import can be
 * called with the RunContext. Afterwards LogEventTexts and Row give the log and the screen as
 * strings to compare.
 */
#include "testing/import_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "bbsfiles/record_io.h"

namespace mrl {

const char kExampleListing[] =
    "FOO.ZIP      First file\r\n"
    "BAR.ZIP      Second file\r\n"
    "             + more text\r\n"
    "             + last text\r\n"
    "OLD.ZIP      Old file\r\n"
    "             + old more\r\n"
    "GONE.ZIP     Gone file\r\n"
    "             + gone more\r\n";

LocalDateTime TestNow() {
  LocalDateTime now;
  now.year = 1994;
  now.month = 6;
  now.day = 15;
  now.day_of_week = 3;
  now.hour = 9;
  now.minute = 5;
  now.second = 3;
  return now;
}

// Members are built in the order the header declares them, not in the order of this list: cwd_
// comes before the chdir below, and dos_ before log_, which is given it.
ImportFixture::ImportFixture()
    : root_(dir_.path()),
      clock_(TestNow()),
      dos_(std::make_unique<Dos>(RealFileSystem(), clock_)),
      log_(std::make_unique<RunLog>(*dos_, clock_)),
      run_{*dos_, console_, *log_, state_, nullptr} {
  if (chdir(root_.c_str()) != 0) throw std::runtime_error("chdir failed");
  general.SetDataPath("DATA\\");
  general.SetMsgPath("MSGS\\");
  general.SetTempPath("TEMP\\");
  general.SetPointDivisor(1);
  // Colours 1 to 10 become 0x11 to 0x1A, all different, so an attribute on the screen tells which
  // scheme colour was used.
  for (int k = 1; k <= 10; ++k) scheme.SetSchemeColor(k, static_cast<uint8_t>(0x10 + k));
  std::filesystem::create_directories(root_ + "/DATA");
  std::filesystem::create_directories(root_ + "/FILES");
  std::filesystem::create_directories(root_ + "/MSGS");
}

// The guard gives back the current directory, then the scratch directory
// goes with everything in it.
ImportFixture::~ImportFixture() = default;

void ImportFixture::WriteBbs(const std::vector<TestArea>& areas, int users) {
  // The three public records are written as they stand now, so a test must change them before this
  // call.
  WriteFileBytes(root_ + "/RENEGADE.DAT", RecordBytes(general));
  WriteFileBytes(root_ + "/DATA/SCHEME.DAT", RecordBytes(scheme));
  WriteFileBytes(root_ + "/MORLEND.CFG", RecordBytes(config));
  std::string bases;
  for (const TestArea& a : areas) {
    FileAreaRecord r;
    r.SetAreaName(a.name);
    r.SetAreaFileName(a.file_name);
    r.SetDownloadPath(a.download);
    r.SetAreaFlags(a.flags);
    bases += RecordBytes(r);
    std::string dir;
    for (const std::string& known : a.known) {
      FileEntryRecord e;
      e.SetFileName(known);
      e.SetDescription("known");
      dir += RecordBytes(e);
    }
    // An area with no known names gets no .DIR written, rather than an empty one.
    if (!a.known.empty()) WriteFileBytes(root_ + "/DATA/" + a.file_name + ".DIR", dir);
  }
  WriteFileBytes(root_ + "/DATA/FBASES.DAT", bases);
  std::string user_bytes;
  for (int i = 0; i < users; ++i) {
    UserRecord u;
    // Numbering starts at 0, so the SysOp's record exists only when users is at least 2.
    u.SetUserName(i == 1 ? "Sam Sysop" : "User " + std::to_string(i));
    u.SetSecondName(i == 1 ? "Sam" : "");
    user_bytes += RecordBytes(u);
  }
  WriteFileBytes(root_ + "/DATA/USERS.DAT", user_bytes);
}

void ImportFixture::WriteExampleBbs(size_t foo_size, size_t bar_size) {
  TestArea area;
  // Stored names are padded to eight characters before the dot, unlike the "OLD.ZIP" of the
  // listing.
  area.known = {"OLD     .ZIP"};
  WriteBbs({area});
  AddUpload("FOO.ZIP", foo_size);
  AddUpload("BAR.ZIP", bar_size);
  WriteListing(kExampleListing);
}

void ImportFixture::SetUpArea(const std::vector<std::string>& known, const TestArea& area) {
  TestArea a = area;
  a.known = known;
  WriteBbs({a});
  state_.General = general;
  state_.Config = config;
  state_.Scheme = scheme;
  state_.Area.SetAreaName(a.name);
  state_.Area.SetAreaFileName(a.file_name);
  state_.Area.SetDownloadPath(a.download);
  state_.Area.SetAreaFlags(a.flags);
  state_.DirFile =
      std::make_unique<RecordFile>(*dos_, "DATA\\" + a.file_name + ".DIR", FileEntryRecord::kSize);
  // Without known names WriteBbs has written no .DIR, so the file may have to be created here.
  state_.DirFile->OpenOrCreate();
  state_.KnownNames.clear();
  // This leaves the file at its end and state_.Entry holding the last record read.
  while (!state_.DirFile->Eof()) {
    ReadRecord(*state_.DirFile, state_.Entry);
    state_.KnownNames.insert(state_.Entry.FileName());
  }
  // A second call in the same test goes on with the log that is already open.
  if (!log_->is_open()) log_->OpenRunLog();
}

void ImportFixture::AddUpload(const std::string& name, size_t size, const std::string& download) {
  std::string bytes(size, '\0');
  // The alphabet repeats, so 28 bytes end in "ab" and two uploads of equal size have equal
  // contents.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  WriteFileBytes(root_ + "/" + download + "/" + name, bytes);
}

void ImportFixture::WriteListing(const std::string& text, const std::string& download,
                                 const std::string& name) {
  WriteFileBytes(root_ + "/" + download + "/" + name, text);
}

RunContext& ImportFixture::OpenListing(const std::string& download, const std::string& name) {
  // The separator is added here, so download comes without the trailing backslash that
  // TestArea::download has.
  state_.Listing = std::make_unique<TextReader>(*dos_, download + "\\" + name, LineEnds::kHost);
  state_.Listing->Open();
  return run_;
}

void ImportFixture::CloseLog() {
  if (log_->is_open()) log_->Close();
}

std::vector<std::string> ImportFixture::LogEventTexts() const {
  std::vector<std::string> out;
  std::istringstream in(LogText());
  std::string line;
  while (std::getline(in, line, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // "M HH:MM:SS  text"
    if (line.size() >= 12 && line[1] == ' ' && line[4] == ':' && line[7] == ':') {
      // "+ 09:05:03  Done" becomes "+|Done"; a header line never gets here, as its second
      // character is a dash.
      out.push_back(line.substr(0, 1) + "|" + line.substr(12));
    }
  }
  return out;
}

std::string ImportFixture::Row(int row) const {
  std::string text = console_.RowText(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace mrl
