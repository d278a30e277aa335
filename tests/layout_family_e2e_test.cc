// MORLEND on a BBS of every version family, read back by the tests' own
// reader of each version's records: the sample imported as that BBS reads
// it, a failure mail that changes only the SysOp's count, areas whose .DIR
// lies in the download path, and trees of no layout or of two left as
// they were.
#include <ctime>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "bbsfiles/layout.h"
#include "report/report_json.h"
#include "testing/family_reader.h"
#include "testing/files.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "tests/e2e_bbs.h"
#include "tools/bbs_tree.h"
#include "tools/sample_bbs.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;
using family::Family;

// The tests write the SysOp as "Sam Sysop"; layouts other than pre are expected to give it back as
// "SAM SYSOP", so the expected owner and mail names depend on this.
bool UpperCaseNames(Family f) { return f != Family::kPre; }

// Equal snapshots mean that the trees agree in mode, size, time and bytes of their entries, so a
// file rewritten with the same content can still show through its time.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  return TreeState(root, kEntryMode | kEntrySize | kEntryTime | kEntryBytes);
}

struct Today {
  int year, month, day;
};
// Local time, not UTC, is what the entry dates are compared with. struct tm counts years from 1900
// and months from 0, hence the two additions.
Today LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}
// Pads to two digits: 7 gives "07", 12 stays "12". The caller passes the year modulo 100, so 2005
// gives "05".
std::string Two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// The date fields a new entry of the family gets on `t`.
void ExpectDatedOn(Family f, const family::DirEntry& e, const Today& t, const std::string& what) {
  // Three date forms are told apart: text with a two-digit year, text with a four-digit year, and
  // a packed date without text.
  switch (f) {
    // For 7 March 2005 the text is "03/07/05". The day number is only required to be there; its
    // value is not compared.
    case Family::kPre:
      EXPECT_EQ(e.date_text, Two(t.month) + "/" + Two(t.day) + "/" + Two(t.year % 100)) << what;
      EXPECT_TRUE(e.day_number.has_value()) << what;
      break;
    // The same day reads "03-07-2005" here, and the day number must equal the one the tests' own
    // reader computes.
    case Family::kY2ka2:
      EXPECT_EQ(e.date_text, Two(t.month) + "-" + Two(t.day) + "-" + std::to_string(t.year))
          << what;
      EXPECT_EQ(e.day_number, family::Y2kDayNumber(t.month, t.day, t.year)) << what;
      break;
    // The remaining families share the packed date. A day number must be absent, which shows that
    // the reader found no such field in the record.
    default:
      EXPECT_EQ(e.file_date, family::PackedDate(t.month, t.day, t.year)) << what;
      EXPECT_FALSE(e.day_number.has_value()) << what;
      break;
  }
}

// The file names tie three things together: the key under which a test keeps the old entries, the
// area named in its expected list, and the area whose .DIR is read. A new area needs the same name
// in those places.
const std::vector<AreaSpec>& SampleAreas() {
  static const std::vector<AreaSpec> areas{
      {"", "NEWUP", "FILES/NEWUP/", 0},
      {"", "UTILS", "FILES/UTILS/", 0},
      {"", "CDROM", "CDROM/", FileAreaRecord::kCdRomFlag},
  };
  return areas;
}

// Carries nothing but the family, so a test that uses it builds its own tree in its own temporary
// directory and the instances share no state.
class FamilySample : public ::testing::TestWithParam<Family> {};

// The last argument turns the family into the test's name suffix, so a failing run shows which
// layout it was.
INSTANTIATE_TEST_SUITE_P(EveryFamily, FamilySample, ::testing::ValuesIn(family::AllFamilies()),
                         [](const auto& param_info) {
                           std::string name = family::FamilyName(param_info.param);
                           // googletest accepts only letters, digits and underscores in these
                           // names, so a layout called 1.20 has to appear as 1_20.
                           for (char& c : name) {
                             if (c == '.') c = '_';
                           }
                           return name;
                         });

// Imports the full sample and compares the areas with a fixed list. Old entries must survive byte
// for byte at the front, new ones must follow in list order, and nothing else may be added.
TEST_P(FamilySample, TheRunWritesWhatThatBbsReads) {
  const Family f = GetParam();
  TempDir t;
  SampleOptions options;
  options.layout = &LayoutFor(f);
  MakeSampleBbs(t.path(), options);
  // No layout is passed here, so the tree has to work it out from the files just written. The next
  // check compares addresses: it must arrive at the very object LayoutFor returns, not merely an
  // equal one.
  const BbsTree tree(t.path());
  ASSERT_EQ(&tree.layout(), &LayoutFor(f));
  std::map<std::string, std::vector<family::DirEntry>> before;
  // Read before the run, because the import appends to these same files and the old records are
  // needed for comparison afterwards.
  for (const AreaSpec& a : SampleAreas()) before[a.file_name] = ReadArea(f, tree, a);

  const ProcessResult run = RunProcess({BuiltProgram("morlend"), "--quiet"}, t.path());
  const Today today = LocalToday();
  ASSERT_EQ(run.status, 0) << run.output;
  // With --quiet a successful run prints nothing at all, so a stray warning fails the test too.
  EXPECT_EQ(run.output, "");

  // One imported entry. Within an area the order of these rows is the order in which the entries
  // must stand in the .DIR.
  struct Expected {
    std::string area, name, description;
    uint32_t size;
    std::vector<std::string> extended;
  };
  // Names are in stored form: eight columns padded with blanks, then the dot and extension. The
  // long description is cut after "fifty ", at 48 characters, since the next word would pass 50.
  // The blank at the cut stays with the earlier line, so the trailing blanks in these strings
  // matter.
  const std::vector<Expected> expected{
      {"NEWUP",
       "FOO     .ZIP",
       "A short description of a handy tool",
       1000,
       {"First continuation line", "Second continuation line"}},
      {"NEWUP",
       "BAR     .ZIP",
       "A long description that runs on well past fifty ",
       3000,
       {"characters, so the import splits it at a blank ", "into extended lines"}},
      {"NEWUP", "README  .TXT", "Notes on this week's uploads", 1234, {}},
      {"UTILS",
       "SORTER  .EXE",
       "Sorts text files; handles lines of any length",
       4321,
       {"Works on listings too"}},
      {"UTILS", "DISKMAP .COM", " ", 2048, {}},
      {"CDROM", "SHAREPAK.ZIP", "Shareware pack, volume one", 5000, {}},
      {"CDROM", "GAMES   .ZIP", "Four small games for an evening", 3500, {}},
  };
  const std::string owner = UpperCaseNames(f) ? "SAM SYSOP" : "Sam Sysop";
  for (const AreaSpec& a : SampleAreas()) {
    // A .DIR that is not a whole number of records throws.
    const std::vector<family::DirEntry> after = ReadArea(f, tree, a);
    const std::vector<family::DirEntry>& old = before[a.file_name];
    // Guards the loop below, which indexes `after` by positions of the old list.
    ASSERT_GE(after.size(), old.size()) << a.file_name;
    for (size_t i = 0; i < old.size(); ++i) {
      EXPECT_EQ(after[i].raw, old[i].raw) << a.file_name << ": old entry " << i;
      // The text is compared apart from the raw record because it is stored outside it: an entry
      // could keep its bytes while the text it points to was overwritten.
      EXPECT_EQ(after[i].extended, old[i].extended) << a.file_name << ": old entry " << i;
    }
    // New entries start right behind the old ones; k moves on once per expected row of this area.
    size_t k = old.size();
    for (const Expected& x : expected) {
      if (x.area != a.file_name) continue;
      const std::string what = a.file_name + " " + x.name;
      ASSERT_LT(k, after.size()) << what << " is missing";
      const family::DirEntry& e = after[k++];
      EXPECT_EQ(e.name, x.name) << what;
      EXPECT_EQ(e.description, x.description) << what;
      EXPECT_EQ(e.extended, x.extended) << what;
      EXPECT_EQ(e.size, x.size) << what;
      // One point per full 1024 bytes, the rest dropped: 1000 bytes give 0, 3000 give 2, 4321 give
      // 4.
      EXPECT_EQ(e.points, static_cast<int16_t>(x.size / 1024)) << what;
      EXPECT_EQ(e.downloaded, 0u) << what;
      EXPECT_EQ(e.owner, 1) << what;
      EXPECT_EQ(e.owner_name, owner) << what;
      EXPECT_EQ(e.status, 0) << what << ": imported files are validated";
      // An entry without extended lines must carry -1 as its pointer. With lines the position
      // depends on what was stored before, so there only the text read through it is checked.
      if (x.extended.empty()) {
        EXPECT_EQ(e.vpointer, -1) << what;
      }
      ExpectDatedOn(f, e, today, what);
    }
    // k now equals the old count plus the expected rows, so a larger .DIR would mean an entry
    // nobody asked for.
    EXPECT_EQ(k, after.size()) << a.file_name << ": no other entry";
  }
  if (!RecordStore(f)) {
    EXPECT_FALSE(tree.Exists(tree.data_path() + "EXTENDED.DAT")) << "1.2x keeps no EXTENDED.DAT";
  }
}

// Makes the run fail on a missing listing, then checks its two traces: one more waiting mail in
// the SysOp's record, and one mail header addressed to that user.
TEST_P(FamilySample, AFailedRunRaisesOnlyTheSysOpsCountAndAddressesTheSysOp) {
  const Family f = GetParam();
  TempDir t;
  SampleOptions options;
  options.layout = &LayoutFor(f);
  MakeSampleBbs(t.path(), options);
  const BbsTree tree(t.path());
  // The CD-ROM area is due while its .DIR is empty: without its listing the
  // run ends there, with a mail.
  fs::remove(tree.HostPath("CDROM/FILES.BBS"));
  const fs::path users = tree.HostPath(tree.data_path() + "USERS.DAT");
  const std::vector<family::User> before = family::ReadUsers(f, users);
  // The checks below index records 0 to 2. The SysOp is user number 1, at index 1; the records on
  // both sides of it must stay as they were.
  ASSERT_EQ(before.size(), 3u);

  const ProcessResult run = RunProcess({BuiltProgram("morlend"), "--quiet"}, t.path());
  // This failure leaves the exit status at 0, as --exit-status is not given; it is known from the
  // printed message and the mail. A refused layout, tested further down, exits with 1 even without
  // that option.
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("FILES.BBS: file not found"), std::string::npos) << run.output;

  const std::vector<family::User> after = family::ReadUsers(f, users);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[0].raw, before[0].raw);
  EXPECT_EQ(after[2].raw, before[2].raw) << "another user's record is not touched";
  EXPECT_EQ(after[1].waiting, before[1].waiting + 1);
  // Counts differing bytes over the whole record, known fields or not. Exactly one may differ,
  // which holds as long as adding 1 to the sample's count does not carry into a second byte.
  size_t changed = 0;
  for (size_t i = 0; i < after[1].raw.size(); ++i) changed += after[1].raw[i] != before[1].raw[i];
  EXPECT_EQ(changed, 1u) << "only the SysOp's mail count";

  const std::vector<family::MailHeader> mail =
      family::ReadMailHeaders(tree.HostPath(tree.msg_path() + "EMAIL.HDR"));
  // Exactly one header: the failure is reported once, and the header read next is sure to exist.
  ASSERT_EQ(mail.size(), 1u);
  EXPECT_EQ(mail[0].to.number, 1);
  const std::string name = UpperCaseNames(f) ? "SAM SYSOP" : "Sam Sysop";
  EXPECT_EQ(mail[0].to.as, name);
  EXPECT_EQ(mail[0].to.name, name);
  // The header holds the real name beside the handle, and it follows the same letter case rule.
  EXPECT_EQ(mail[0].to.real, UpperCaseNames(f) ? "SAMUEL SYSOP" : "Samuel Sysop");
  EXPECT_EQ(family::ReadMailText(tree.HostPath(tree.msg_path() + "EMAIL.DAT"), mail[0]).size(), 2u);
}

// Follows the layout's name through the places that show it: the printed output of --check, the
// JSON report of a check and of a real run, and both output forms of the lister.
TEST_P(FamilySample, CheckReportAndListerNameTheLayout) {
  const Family f = GetParam();
  TempDir t;
  // The tree gets its own subdirectory, so that the reports and the temporary files of --check lie
  // beside it and not in it.
  t.MakeDir("bbs");
  t.MakeDir("scratch");
  SampleOptions options;
  options.layout = &LayoutFor(f);
  MakeSampleBbs(t.Join("bbs"), options);
  const std::string name = family::FamilyName(f);

  const ProcessResult check =
      RunProcess({"/usr/bin/env", "TMPDIR=" + t.Join("scratch"), BuiltProgram("morlend"), "--check",
                  "--report", t.Join("check.json")},
                 t.Join("bbs"));
  // The leading newline ties the match to the start of a line, and " (" after the name keeps a
  // longer name that begins the same way from matching.
  EXPECT_NE(check.output.find("\nLayout: " + name + " ("), std::string::npos) << check.output;
  EXPECT_EQ(Json::parse(t.ReadFile("check.json"))["layout"], name);

  // Has to come before the lister calls: the entries they look for, such as BAR.ZIP, are put into
  // the areas by this run.
  const ProcessResult run = RunProcess(
      {BuiltProgram("morlend"), "--quiet", "--report", t.Join("run.json")}, t.Join("bbs"));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Json::parse(t.ReadFile("run.json"))["layout"], name);

  const ProcessResult list = RunProcess({BuiltProgram("mrllist"), "--raw", "NEWUP"}, t.Join("bbs"));
  EXPECT_EQ(list.status, 0) << list.output;
  // The lister prints the name without the padding of the stored form, "BAR     .ZIP".
  EXPECT_NE(list.output.find("BAR.ZIP"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("Second continuation line"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("Layout: " + name + " ("), std::string::npos) << list.output;
  const ProcessResult json = RunProcess({BuiltProgram("mrllist"), "--json"}, t.Join("bbs"));
  ASSERT_EQ(json.status, 0) << json.output;
  const Json doc = Json::parse(json.output);
  EXPECT_EQ(doc["layout"], name);
  // Without this flag the loops would pass on a document with no areas or no FOO.ZIP in it.
  bool found = false;
  for (const Json& area : doc["areas"]) {
    for (const Json& e : area["entries"]) {
      if (e["name"] == "FOO.ZIP") {
        found = true;
        EXPECT_EQ(e["size"], 1000);
        // Ends the test before index 1 is read from a list that may be too short.
        ASSERT_GE(e["extended"].size(), 2u) << json.output;
        EXPECT_EQ(e["extended"][1], "Second continuation line");
      }
    }
  }
  EXPECT_TRUE(found) << json.output;
}

// A small tree of the family: DATA/, MSGS/, TEMP/, the SysOp, the areas.
BbsTree FamilyTree(const std::string& root, Family f, const std::vector<AreaSpec>& areas) {
  // The layout is named here because there are no files yet to tell it from. The paths and the
  // final 1 are what a later test reads back as data path, message path and point divisor. No .DIR
  // is written, so a test that needs old entries adds them itself.
  BbsTree tree(root, &LayoutFor(f));
  tree.WriteGeneral("DATA/", "MSGS/", "TEMP/", 1);
  tree.WriteScheme();
  tree.WriteUsers({{"Sam Sysop", "Samuel Sysop"}});
  tree.WriteConfig();
  tree.WriteAreas(areas);
  return tree;
}

// Pads the name to 12 columns and adds a blank, so "A.ZIP" is followed by eight blanks and the
// description starts after 13 characters. The continuation lines in these tests are indented by 13
// blanks to match. A name over 12 characters would be cut.
std::string Listing(const std::string& name, const std::string& description) {
  std::string column = name;
  column.resize(12, ' ');
  return column + " " + description + "\r\n";
}

// The extended store stays open across entries (EXTENDED.DAT for the run,
// a .EXT for its area): every entry's text lands where its entry points,
// in each area, after the texts already there.
TEST_P(FamilySample, ExtendedTextsOfSeveralEntriesInTwoAreas) {
  const Family f = GetParam();
  TempDir t;
  const AreaSpec one{"One", "ONE", "FILES/ONE/", 0};
  const AreaSpec two{"Two", "TWO", "FILES/TWO/", 0};
  BbsTree tree = FamilyTree(t.path(), f, {one, two});
  // ONE starts with an entry that has text and TWO with none, so new texts must be placed
  // correctly both behind an old one and in an area that had nothing.
  tree.WriteEntries(one, {{tree.MakeLayoutEntry("OLD.ZIP", "Listed before", 100), {"Old text"}}});
  tree.WriteEntries(two, {});
  const std::string more(13, ' ');
  for (const char* area : {"ONE", "TWO"}) {
    const std::string dir = std::string("FILES/") + area + "/";
    for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) tree.WriteUpload(dir + name, 10, 1);
    // A has one line, B none and C two. B in the middle shows that an entry without text neither
    // takes over A's line nor shifts C's. The area's name is in the lines, so text landing in the
    // wrong area would be seen.
    tree.WriteFile(dir + "FILES.BBS", Listing("A.ZIP", "a") + more + "+ " + area + " a1\r\n" +
                                          Listing("B.ZIP", "b") + Listing("C.ZIP", "c") + more +
                                          "+ " + area + " c1\r\n" + more + "+ " + area + " c2\r\n");
  }
  const ProcessResult run = RunProcess({BuiltProgram("morlend"), "--quiet"}, t.path());
  ASSERT_EQ(run.status, 0) << run.output;
  for (const AreaSpec& a : {one, two}) {
    const std::vector<family::DirEntry> entries = ReadArea(f, tree, a);
    // Position of A in the area: in ONE the entries are OLD, A, B, C, so A is at 1 and C at 3; in
    // TWO they are at 0 and 2.
    const size_t old = a.file_name == "ONE" ? 1 : 0;
    ASSERT_EQ(entries.size(), old + 3) << a.file_name;
    if (old == 1) {
      EXPECT_EQ(entries[0].extended, std::vector<std::string>{"Old text"});
    }
    EXPECT_EQ(entries[old].extended, std::vector<std::string>{a.file_name + " a1"}) << a.file_name;
    EXPECT_TRUE(entries[old + 1].extended.empty()) << a.file_name;
    EXPECT_EQ(entries[old + 2].extended,
              (std::vector<std::string>{a.file_name + " c1", a.file_name + " c2"}))
        << a.file_name;
  }
}

// With this flag the .DIR belongs beside the files. The test covers an ordinary area and a CD-ROM
// area, and checks both that the right place is used and that DATA/ gets no copy.
TEST_P(FamilySample, AnAreaWithFlag04hHasItsFilesInItsDownloadPath) {
  const Family f = GetParam();
  TempDir t;
  const AreaSpec dl{"Download dir", "DLDIR", "FILES/DL/", FileAreaRecord::kDirInDownloadPathFlag};
  const AreaSpec cd{"CD in place", "CDDIR", "CD/",
                    FileAreaRecord::kDirInDownloadPathFlag | FileAreaRecord::kCdRomFlag};
  BbsTree tree = FamilyTree(t.path(), f, {dl, cd});
  // This entry goes into the .DIR in FILES/DL/. Its name comes up again in the listing, so the
  // duplicate count shows whether that .DIR was read.
  tree.WriteEntries(dl, {{tree.MakeLayoutEntry("OLD.ZIP", "Listed before", 2500), {}}});
  tree.WriteEntries(cd, {});
  tree.WriteUpload("FILES/DL/OLD.ZIP", 2500, 1);
  tree.WriteUpload("FILES/DL/NEW.ZIP", 1500, 2);
  tree.WriteFile("FILES/DL/FILES.BBS",
                 Listing("OLD.ZIP", "A duplicate, read from the download path") +
                     Listing("NEW.ZIP", "New here") + std::string(13, ' ') +
                     "+ with a second line\r\n");
  tree.WriteUpload("CD/DISC.ZIP", 700, 3);
  tree.WriteFile("CD/FILES.BBS", Listing("DISC.ZIP", "On the disc"));

  const ProcessResult run =
      RunProcess({BuiltProgram("morlend"), "--quiet", "--report", t.Join("r.json")}, t.path());
  ASSERT_EQ(run.status, 0) << run.output;
  const Json report = Json::parse(t.ReadFile("r.json"));
  EXPECT_EQ(report["totals"]["duplicates"], 1) << "OLD.ZIP is known from FILES/DL/DLDIR.DIR";
  // NEW.ZIP and DISC.ZIP; the duplicate OLD.ZIP is not counted.
  EXPECT_EQ(report["totals"]["uploaded"], 2);

  const std::vector<family::DirEntry> dl_entries = ReadArea(f, tree, dl);
  ASSERT_EQ(dl_entries.size(), 2u);
  EXPECT_EQ(dl_entries[1].name, "NEW     .ZIP");
  EXPECT_EQ(dl_entries[1].extended, std::vector<std::string>{"with a second line"});
  const std::vector<family::DirEntry> cd_entries = ReadArea(f, tree, cd);
  ASSERT_EQ(cd_entries.size(), 1u);
  EXPECT_EQ(cd_entries[0].name, "DISC    .ZIP");
  EXPECT_FALSE(tree.Exists("DATA/DLDIR.DIR")) << "no .DIR the BBS never reads";
  EXPECT_FALSE(tree.Exists("DATA/CDDIR.DIR"));
  EXPECT_FALSE(tree.Exists("DATA/DLDIR.EXT"));
  EXPECT_TRUE(tree.Exists("CD/FILES.BBS")) << "a CD-ROM listing stays";
  // An ordinary area's listing is gone after its import, unlike the CD-ROM one.
  EXPECT_FALSE(tree.Exists("FILES/DL/FILES.BBS"));

  // Imported once: the CD-ROM area's .DIR in its download path is no longer empty.
  const ProcessResult again = RunProcess({BuiltProgram("morlend"), "--quiet"}, t.path());
  EXPECT_EQ(again.status, 0) << again.output;
  // CD/FILES.BBS is still there and names DISC.ZIP, so a second import would show here as a second
  // entry.
  EXPECT_EQ(ReadArea(f, tree, cd).size(), 1u);
}

// First confirms through the tests' own reader that the switch was written as off, then imports
// one file and looks at its points.
TEST_P(FamilySample, NoPointsWhenTheFileCreditSwitchIsOff) {
  const Family f = GetParam();
  TempDir t;
  const AreaSpec area{"Area", "AREA", "FILES/", 0};
  BbsTree tree = FamilyTree(t.path(), f, {area});
  tree.SetFileCreditRatio(false);
  // The switch where that version reads it.
  const family::System system = family::ReadSystem(f, tree.root() / "RENEGADE.DAT");
  EXPECT_EQ(system.data_path, "DATA/");
  EXPECT_EQ(system.msg_path, "MSGS/");
  EXPECT_EQ(system.point_divisor, 1);
  // For pre the reader must report no value at all, which is different from a switch that is off.
  EXPECT_EQ(system.file_credit_ratio,
            f == Family::kPre ? std::nullopt : std::optional<bool>(false));
  // 50000 / 1024 is 48 after dropping the rest, far enough from 0 to tell given points from
  // withheld ones.
  tree.WriteUpload("FILES/BIG.ZIP", 50000, 1);
  tree.WriteFile("FILES/FILES.BBS", Listing("BIG.ZIP", "Fifty thousand bytes"));
  const ProcessResult run = RunProcess({BuiltProgram("morlend"), "--quiet"}, t.path());
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<family::DirEntry> entries = ReadArea(f, tree, area);
  ASSERT_EQ(entries.size(), 1u);
  // The pre-Y2K record has no such switch: its points are always given.
  EXPECT_EQ(entries[0].points, f == Family::kPre ? 48 : 0);
  EXPECT_EQ(entries[0].size, 50000u);
}

// Where the layout holds more than four extended lines, a long description
// and continuation lines fill as many as it holds.
TEST_P(FamilySample, LongTextsFillTheLinesTheLayoutHolds) {
  const Family f = GetParam();
  TempDir t;
  const AreaSpec area{"Area", "AREA", "FILES/", 0};
  BbsTree tree = FamilyTree(t.path(), f, {area});
  std::string words;
  // 51 words from "w001 " to "w051 " at 5 characters each make 255, less the final blank 254. Ten
  // words fill exactly 50 characters, so the line breaks fall at known places.
  for (int i = 1; i <= 51; ++i)
    words += "w" + std::string(i < 10 ? "00" : "0") + std::to_string(i) + " ";
  words.pop_back();  // 254 characters
  std::string more;
  for (int i = 1; i <= 6; ++i)
    more += std::string(13, ' ') + "+ Continuation line " + std::to_string(i) + "\r\n";
  tree.WriteUpload("FILES/LONG.ZIP", 100, 1);
  tree.WriteUpload("FILES/MANY.ZIP", 100, 2);
  tree.WriteFile("FILES/FILES.BBS",
                 Listing("LONG.ZIP", words) + Listing("MANY.ZIP", "Six lines below") + more);
  const ProcessResult run = RunProcess({BuiltProgram("morlend"), "--quiet"}, t.path());
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<family::DirEntry> entries = ReadArea(f, tree, area);
  ASSERT_EQ(entries.size(), 2u);

  // The description takes the first 50 of the 254 characters. Four lines bring the total to 250;
  // the other layouts need a fifth line for the last 4, "w051".
  const size_t held = f == Family::kPre ? 4 : 5;
  ASSERT_EQ(entries[0].extended.size(), held) << family::FamilyName(f);
  std::string joined = entries[0].description;
  // Plain joining restores the text because the lines keep the blank they were split at.
  for (const std::string& line : entries[0].extended) joined += line;
  if (f == Family::kPre) {
    EXPECT_EQ(joined, words.substr(0, 250)) << "four lines hold 200 characters";
  } else {
    EXPECT_EQ(joined, words);
  }

  std::vector<std::string> lines;
  // Of the six continuation lines pre keeps the first four; the other layouts keep all six.
  for (int i = 1; i <= (f == Family::kPre ? 4 : 6); ++i)
    lines.push_back("Continuation line " + std::to_string(i));
  EXPECT_EQ(entries[1].extended, lines) << family::FamilyName(f);
}

// A bare marker line between two continuation lines: the BBS shows every
// line of the description all the same (Y2Ka2 up to the first empty line,
// so the empty one is stored as a blank; 1.2x stores no empty line).
TEST_P(FamilySample, AnEmptyLineInsideTheExtendedTextHidesNothing) {
  const Family f = GetParam();
  TempDir t;
  const AreaSpec area{"Area", "AREA", "FILES/", 0};
  BbsTree tree = FamilyTree(t.path(), f, {area});
  const std::string indent(13, ' ');
  tree.WriteUpload("FILES/GAP.ZIP", 100, 1);
  tree.WriteFile("FILES/FILES.BBS", Listing("GAP.ZIP", "With a gap") + indent + "+ first\r\n" +
                                        indent + "+\r\n" + indent + "+ third\r\n");
  const ProcessResult run = RunProcess({BuiltProgram("morlend"), "--quiet"}, t.path());
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<family::DirEntry> entries = ReadArea(f, tree, area);
  ASSERT_EQ(entries.size(), 1u);
  // The expected lines differ by family for the same listing: pre reads back the first line alone,
  // the other layouts with a record store have a blank line in the middle, and the rest have the
  // two lines with text next to each other.
  const std::vector<std::string> shown = f == Family::kPre ? std::vector<std::string>{"first"}
                                         : RecordStore(f)
                                             ? std::vector<std::string>{"first", " ", "third"}
                                             : std::vector<std::string>{"first", "third"};
  EXPECT_EQ(entries[0].extended, shown) << family::FamilyName(f);
}

// Trees MORLEND must not touch: of no known layout, or of two.
TEST(LayoutRefusal, ATreeOfNoLayoutOrOfTwoIsLeftAsItWas) {
  const AreaSpec area{"Area", "AREA", "FILES/", 0};
  // Keeps the start of the file and fills it up with zero bytes to the given size, so the contents
  // stay plausible and only the length is off.
  auto pad = [](const fs::path& file, size_t size) {
    std::string bytes = ReadFileBytes(file);
    bytes.resize(size, '\0');
    WriteFileBytes(file, bytes);
  };
  // Builds n entries F0.ZIP, F1.ZIP and so on in the tree's own layout, without extended text.
  auto entries = [](const BbsTree& tree, int n) {
    std::vector<TreeEntry> list;
    for (int i = 0; i < n; ++i)
      list.push_back({tree.MakeLayoutEntry("F" + std::to_string(i) + ".ZIP", "x", 100), {}});
    return list;
  };
  // One way to spoil a sound tree, and the message it must lead to. `family` is the layout the
  // tree is built in before `spoil` changes it.
  struct Case {
    std::string what;
    Family family;
    std::function<void(BbsTree&)> spoil;
    std::string file;   // the file the line names
    std::string check;  // words of the failed check
    // Set only for the RENEGADE.DAT of unknown size, where naming a layout can help; the other
    // refusals must not mention --layout.
    bool suggests_layout = false;
  };
  const std::vector<Case> cases{
      {"RENEGADE.DAT of no known size", Family::kY2ka2,
       [&](BbsTree& b) { pad(b.root() / "RENEGADE.DAT", 9600); }, "/RENEGADE.DAT",
       "9600 bytes, the size of no known layout", true},
      {"a pre-Y2K tree with a RENEGADE.DAT padded by a Y2Ka2 start", Family::kPre,
       [&](BbsTree& b) {
         b.WriteEntries(area, entries(b, 2));
         // At this size RENEGADE.DAT no longer passes for a pre one, while USERS.DAT still holds
         // 1567-byte records, so the conflict is reported at USERS.DAT.
         pad(b.root() / "RENEGADE.DAT", 9473);
       },
       "/DATA/USERS.DAT", "whole 1567-byte records of layout pre"},
      {"a 146-byte entry appended to a 148-byte .DIR", Family::kY2ka2,
       [&](BbsTree& b) {
         // Two 148-byte entries and one of 146 make 442 bytes, 2 short of three whole records.
         b.WriteEntries(area, entries(b, 2));
         const fs::path dir = b.HostPath("DATA/AREA.DIR");
         WriteFileBytes(dir,
                        ReadFileBytes(dir) + RecordBytes(MakeEntry("NEW.ZIP", "pre entry", 10)));
       },
       "/DATA/AREA.DIR", "not a whole number of 148-byte records"},
      {"USERS.DAT of 512-byte users beside a pre-Y2K RENEGADE.DAT", Family::kPre,
       [&](BbsTree& b) {
         // 1536 bytes are three whole 512-byte records but less than a single 1567-byte one.
         WriteFileBytes(b.HostPath("DATA/USERS.DAT"), std::string(3 * 512, '\0'));
       },
       "/DATA/USERS.DAT", "whole 512-byte records of layout y2ka2"},
      {"FBASES.DAT of 1.2x areas in a Y2Ka2 tree", Family::kY2ka2,
       [&](BbsTree& b) {
         WriteFileBytes(b.HostPath("DATA/FBASES.DAT"), std::string(2 * 221, '\0'));
       },
       "/DATA/FBASES.DAT", "whole 221-byte records of layout 1.20"},
      {"a .DIR of 1.2x entries in a Y2Ka2 tree", Family::kY2ka2,
       [&](BbsTree& b) { WriteFileBytes(b.HostPath("DATA/AREA.DIR"), std::string(2 * 124, '\0')); },
       "/DATA/AREA.DIR", "whole 124-byte records of layout 1.20"},
      {"a .DIR of Y2Ka2 entries in a 1.40 tree", Family::k140,
       [&](BbsTree& b) { WriteFileBytes(b.HostPath("DATA/AREA.DIR"), std::string(2 * 148, '\0')); },
       "/DATA/AREA.DIR", "whole 148-byte records of layout y2ka2"},
      {"EXTENDED.DAT of pre-Y2K records in a Y2Ka2 tree", Family::kY2ka2,
       [&](BbsTree& b) {
         WriteFileBytes(b.HostPath("DATA/EXTENDED.DAT"), std::string(2 * 204, '\0'));
       },
       "/DATA/EXTENDED.DAT", "whole 204-byte records of layout pre"},
      {"a Y2Ka2 entry dated as a pre-Y2K one", Family::kY2ka2,
       [&](BbsTree& b) {
         // The file sizes are right in this case and the two after it, so the refusal has to come
         // from looking inside the records.
         std::vector<TreeEntry> list = entries(b, 1);
         list[0].entry.SetDateText("01/15/95");
         b.WriteEntries(area, list);
       },
       "/DATA/AREA.DIR", "entry 1 has a date that is not of the form MM-DD-YYYY"},
      {"a pre-Y2K .DIR whose entries hold a Y2Ka2 date", Family::kPre,
       [&](BbsTree& b) {
         std::vector<TreeEntry> list = entries(b, 1);
         // Puts the length of MM-DD-YYYY, 10, into the length byte of a date that has room for the
         // 8 characters of MM/DD/YY.
         list[0].entry.SetU8(120, 10);
         b.WriteEntries(area, list);
       },
       "/DATA/AREA.DIR", "entry 1 has a length byte of 10 at offset 120, above its 8"},
      {"a 1.20 area whose base name is longer than 8", Family::k120,
       [&](BbsTree& b) {
         const fs::path bases = b.HostPath("DATA/FBASES.DAT");
         std::string bytes = ReadFileBytes(bases);
         // Offset 41 of the first area holds the length of its base name; 12 is above the 8
         // allowed.
         bytes[41] = 12;
         WriteFileBytes(bases, bytes);
       },
       "/DATA/FBASES.DAT", "area 1 has a length byte above 8 at offset 41"},
      {"flag 04h while the .DIR lies in DataPath", Family::kY2ka2,
       [&](BbsTree& b) {
         // The order matters: the .DIR is written while the area has no flag and so lands in
         // DATA/. Only then are the areas rewritten with the flag, which points to FILES/ instead.
         b.WriteEntries(area, entries(b, 1));
         b.WriteAreas({{"Area", "AREA", "FILES/", FileAreaRecord::kDirInDownloadPathFlag}});
       },
       "/FILES/AREA.DIR", "/DATA/AREA.DIR exists: the area's flag 04h says the download path"},
  };
  for (const Case& c : cases) {
    // --check must refuse the same trees with the same message, so both modes share the
    // expectations below.
    for (const bool check : {false, true}) {
      const std::string what = c.what + (check ? " (--check)" : "");
      TempDir t;
      t.MakeDir("bbs");
      t.MakeDir("scratch");
      BbsTree tree = FamilyTree(t.Join("bbs"), c.family, {area});
      // Gives the run something to import, so an unchanged tree shows a refusal and not a lack of
      // work.
      tree.WriteUpload("FILES/NEW.ZIP", 1000, 1);
      tree.WriteFile("FILES/FILES.BBS", Listing("NEW.ZIP", "A new file"));
      c.spoil(tree);
      // Taken after spoiling, as the spoiled tree is the one that must stay unchanged. TMPDIR
      // points to the scratch directory, outside what is compared.
      const auto before = Snapshot(t.Join("bbs"));
      std::vector<std::string> argv{"/usr/bin/env", "TMPDIR=" + t.Join("scratch"),
                                    BuiltProgram("morlend"), "--quiet", "--exit-status"};
      if (check) argv.push_back("--check");
      const ProcessResult run = RunProcess(argv, t.Join("bbs"));
      EXPECT_EQ(run.status, 1) << what << ": " << run.output;
      // Needed for the next check: on empty output find gives npos, and size() - 1 wraps around to
      // the same value, so the comparison would pass.
      ASSERT_FALSE(run.output.empty()) << what;
      EXPECT_EQ(run.output.find('\n'), run.output.size() - 1)
          << what << ": one line: " << run.output;
      // rfind with position 0 can match only at the start, so this is a prefix test: the line
      // begins with the program's name and the tree's path.
      EXPECT_EQ(run.output.rfind("morlend: " + t.Join("bbs"), 0), 0u) << what << ": " << run.output;
      EXPECT_NE(run.output.find(c.file + ": "), std::string::npos) << what << ": " << run.output;
      EXPECT_NE(run.output.find(c.check), std::string::npos) << what << ": " << run.output;
      // Compares two truth values, so the hint must appear where it is expected and be absent
      // elsewhere.
      EXPECT_EQ(run.output.find("--layout") != std::string::npos, c.suggests_layout)
          << what << ": " << run.output;
      EXPECT_EQ(Snapshot(t.Join("bbs")), before) << what << ": nothing written";
    }
  }
}

// Three runs in order on one tree: a wrong name is refused, the right name imports, and an unknown
// name is rejected as an argument.
TEST(LayoutRefusal, NamedLayoutPlacesATreeOfAnUnknownSizeAndItsChecksStillApply) {
  TempDir t;
  const AreaSpec area{"Area", "AREA", "FILES/", 0};
  BbsTree tree = FamilyTree(t.path(), Family::kY2ka2, {area});
  std::string system = ReadFileBytes(tree.root() / "RENEGADE.DAT");
  system.resize(9600, '\0');
  WriteFileBytes(tree.root() / "RENEGADE.DAT", system);
  tree.WriteUpload("FILES/NEW.ZIP", 1000, 1);
  tree.WriteFile("FILES/FILES.BBS", Listing("NEW.ZIP", "A new file"));

  // Naming a layout gets past the unknown size of RENEGADE.DAT but not past the other files:
  // USERS.DAT holds 512-byte records, not the 1567-byte ones of pre.
  const ProcessResult wrong =
      RunProcess({BuiltProgram("morlend"), "--quiet", "--layout", "pre"}, t.path());
  EXPECT_EQ(wrong.status, 1) << wrong.output;
  EXPECT_NE(wrong.output.find("USERS.DAT: "), std::string::npos) << wrong.output;
  // FamilyTree wrote no .DIR, so one found here would have come from the refused run. The upload
  // must also still be waiting, since the next run imports it.
  EXPECT_FALSE(tree.Exists("DATA/AREA.DIR"));

  const ProcessResult named =
      RunProcess({BuiltProgram("morlend"), "--quiet", "--layout", "y2ka2"}, t.path());
  ASSERT_EQ(named.status, 0) << named.output;
  const std::vector<family::DirEntry> entries = ReadArea(Family::kY2ka2, tree, area);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "NEW     .ZIP");

  const ProcessResult bad = RunProcess({BuiltProgram("morlend"), "--layout", "2.0"}, t.path());
  // Status 2 marks an option value the program does not know, as against 1 for a tree that does
  // not fit.
  EXPECT_EQ(bad.status, 2) << bad.output;
}

}  // namespace
}  // namespace mrl
