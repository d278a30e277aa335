/*
 * Runs ListFiles in-process on small BBS trees built in a temporary directory and checks its
 * output, messages and status. The fixture makes that directory current, and List clears the
 * streams and builds a new Dos for each run, so one test can list, change the tree and list again.
 * The cases cover both output forms, the choice of areas, missing and damaged files, and DOS paths
 * through a drive map.
 */
#include "tools/file_list.h"

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "report/report_json.h"
#include "runtime/clock.h"
#include "runtime/dos.h"
#include "runtime/file_system.h"
#include "screen/color_codes.h"
#include "screen/screen_helpers.h"
#include "testing/fixed_clock.h"
#include "testing/temp_dir.h"
#include "tools/bbs_tree.h"
#include "tools/sample_bbs.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;

// Besides whole codes, a code character alone at the end of a name must vanish, as in "|" and
// "a^".
TEST(AreaNameWithoutCodesTest, LeavesOutCaretAndBarCodes) {
  const struct {
    const char* text;
    const char* visible;
  } cases[] = {
      {"^3New |12uploads", "New uploads"},
      {"|14Utilities|07", "Utilities"},
      {"^3|15X", "X"},
      {"|", ""},
      {"a^", "a"},
      {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutCodes(c.text), c.visible) << c.text;
}

// ListFiles reads RENEGADE.DAT in the current directory.
class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::current_path(root_); }

  int List(const std::vector<std::string>& areas = {}, DriveMap drives = {},
           ListFormat format = ListFormat::kText) {
    FixedClock clock{LocalDateTime{}};
    Dos dos(RealFileSystem(), clock, drives);
    // Cleared on each run, so a check cannot pass on what an earlier run printed.
    out_.str("");
    err_.str("");
    return ListFiles(dos, areas, out_, err_, format);
  }
  bool OutHas(const std::string& text) const { return out_.str().find(text) != std::string::npos; }

  // The order of these members matters: root_ is initialized from dir_, and cwd_ is destroyed
  // before dir_.
  TempDir dir_;
  CurrentDirectoryGuard cwd_;
  fs::path root_ = dir_.path();
  std::ostringstream out_, err_;
};

TEST_F(FileListTest, ListsTheSample) {
  MakeSampleBbs(root_);
  ASSERT_EQ(List(), 0) << err_.str();
  EXPECT_TRUE(OutHas("Area 1: New Uploads\n")) << out_.str();
  EXPECT_TRUE(OutHas("Area 2: Utilities & Tools\n"));
  EXPECT_TRUE(OutHas("Area 3: CD-ROM Shareware  [CD-ROM]\n"));
  EXPECT_TRUE(OutHas("DATA/NEWUP.DIR, 1 file\n"));
  EXPECT_TRUE(OutHas("DATA/CDROM.DIR, 0 files\n"));
  // A missing .DIR file is reported in the list, and the status stays 0.
  EXPECT_TRUE(OutHas("DATA/EMPTY.DIR: does not exist yet\n"));
  EXPECT_TRUE(OutHas("Area 5: Archives with FILE_ID.DIZ\n"));
  EXPECT_TRUE(OutHas("DATA/ARCHIVE.DIR: does not exist yet\n"));
  // OLD.ZIP: 2500 bytes, with its extended line indented below it.
  EXPECT_TRUE(
      OutHas("  OLD.ZIP           2500  01/15/95      2 pts  Sam Sysop (#1)\n"
             "      An older upload\n"
             "        that was imported by an earlier run\n"));
  EXPECT_EQ(err_.str(), "");
}

TEST_F(FileListTest, JsonHoldsTheSameEntries) {
  MakeSampleBbs(root_);
  BbsTree tree(root_);
  // A description in code page 437 (84h a-umlaut) comes out as UTF-8.
  FileEntryRecord umlaut = MakeEntry("B\x84R.ZIP", "M\x84rchen", 130);
  tree.WriteDir("UTILS", {umlaut});
  ASSERT_EQ(List({"1", "2", "4"}, {}, ListFormat::kJson), 0) << err_.str();
  const Json doc = Json::parse(out_.str());
  EXPECT_EQ(doc["report_version"], kReportVersion);
  ASSERT_EQ(doc["areas"].size(), 3u);
  const Json& newup = doc["areas"][0];
  EXPECT_EQ(newup["number"], 1);
  EXPECT_EQ(newup["name"], "New Uploads");
  ASSERT_EQ(newup["entries"].size(), 1u);
  const Json& old = newup["entries"][0];
  EXPECT_EQ(old["name"], "OLD.ZIP");
  EXPECT_EQ(old["size"], 2500);
  EXPECT_EQ(old["description"], "An older upload");
  // The JSON keeps empty stored lines, so it can hold more lines than the text list prints for the
  // same entry.
  ASSERT_EQ(old["extended"].size(), 4u);
  EXPECT_EQ(old["extended"][0], "that was imported by an earlier run");
  EXPECT_EQ(old["uploader"], "Sam Sysop");
  EXPECT_EQ(old["date"], "01/15/95");
  const Json& utils = doc["areas"][1];
  EXPECT_EQ(utils["entries"][0]["name"], "B\xC3\xA4R.ZIP");
  EXPECT_EQ(utils["entries"][0]["description"], "M\xC3\xA4rchen");
  EXPECT_EQ(utils["entries"][0]["size"], 130);
  EXPECT_TRUE(utils["entries"][0]["extended"].empty());
  EXPECT_EQ(doc["areas"][2]["note"], "does not exist yet");
  EXPECT_TRUE(doc["areas"][2]["entries"].empty());
}

TEST_F(FileListTest, SelectsAreasByNumberOrName) {
  MakeSampleBbs(root_);
  // Mixes a number with a name in lower case, and gives them out of file order.
  ASSERT_EQ(List({"3", "newup"}), 0);
  EXPECT_TRUE(OutHas("Area 1:"));
  EXPECT_FALSE(OutHas("Area 2:"));
  EXPECT_TRUE(OutHas("Area 3:"));
  EXPECT_EQ(List({"NOSUCH"}), 1);
  EXPECT_NE(err_.str().find("no area NOSUCH"), std::string::npos);
  // The sample's areas end at 5, so 6 is the first number out of range.
  EXPECT_EQ(List({"6"}), 1);
}

TEST_F(FileListTest, MissingOrShortSystemFiles) {
  // Each step gets the lister one stage further: no RENEGADE.DAT, then one too short for its
  // record, then a good one without FBASES.DAT. The message must name the file that stopped it.
  EXPECT_EQ(List(), 1);
  EXPECT_EQ(err_.str(), "mrllist: RENEGADE.DAT: file not found\n");

  WriteFileBytes(root_ / "RENEGADE.DAT", std::string(100, '\0'));
  EXPECT_EQ(List(), 1);
  EXPECT_EQ(err_.str(), "mrllist: RENEGADE.DAT: read past the end of the file\n");

  BbsTree tree(root_);
  tree.WriteGeneral("DATA/", "MSGS/", "TEMP/");
  EXPECT_EQ(List(), 1);
  EXPECT_EQ(err_.str(), "mrllist: DATA/FBASES.DAT: file not found\n");
}

TEST_F(FileListTest, DamagedRecordsAreNotedNotFatal) {
  BbsTree tree(root_);
  tree.WriteGeneral("DATA/", "MSGS/", "TEMP/");
  tree.WriteAreas({{"Area", "AREA", "FILES/", 0}});
  FileEntryRecord far = MakeEntry("FAR.ZIP", "Points past the end", 10);
  // No record 7 exists in either run: first the whole file is missing, then it holds a single
  // record, whose number is 0.
  far.SetExtPointer(7);
  FileEntryRecord before = MakeEntry("NOEXT.ZIP", "No extended file", 10);
  before.SetExtPointer(0);
  tree.WriteDir("AREA", {far});
  // Without EXTENDED.DAT, then with one record, then with a partial .DIR tail.
  ASSERT_EQ(List(), 0);
  EXPECT_TRUE(OutHas("(DATA/EXTENDED.DAT: file not found)")) << out_.str();

  tree.WriteExtended({ExtendedRecord()});
  std::string dir = tree.ReadFile("DATA/AREA.DIR");
  // Less than one record, so the count stays at 1 file and the 40 bytes show up as the tail.
  dir += std::string(40, 'x');
  tree.WriteFile("DATA/AREA.DIR", dir);
  ASSERT_EQ(List(), 0);
  EXPECT_TRUE(OutHas("(extended record 7 is not in DATA/EXTENDED.DAT (1 records))")) << out_.str();
  EXPECT_TRUE(OutHas("(40 bytes after the last whole record)"));
  EXPECT_TRUE(OutHas("1 file\n"));
}

TEST_F(FileListTest, DosPathsThroughADriveMap) {
  BbsTree tree(root_);
  // A directory below the root stands in for drive C:, both for building the tree and, once
  // mapped, for the lister.
  tree.MapDrive('C', root_ / "c");
  tree.WriteGeneral("C:\\BBS\\DATA\\", "C:\\BBS\\MSGS\\", "C:\\BBS\\TEMP\\");
  tree.WriteAreas({{"^3Dos area", "DOSAREA", "C:\\FILES\\", 0}});
  tree.WriteDir("DOSAREA", {MakeEntry("A.ZIP", "Via the drive", 300)});

  EXPECT_EQ(List(), 1);  // C: is not mapped for the lister
  DriveMap drives;
  drives.Map('C', (root_ / "c").string());
  ASSERT_EQ(List({}, drives), 0) << err_.str();
  EXPECT_TRUE(OutHas("Area 1: Dos area\n"));
  // The list shows the DOS path as the records give it, not the host path it maps to.
  EXPECT_TRUE(OutHas("C:\\BBS\\DATA\\DOSAREA.DIR, 1 file"));
  EXPECT_TRUE(OutHas("A.ZIP"));
}

}  // namespace
}  // namespace mrl
