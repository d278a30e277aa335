/*
 * Runs both listing writers over a small BBS tree on disk and compares the text, the error lines
 * and the status exactly. Entries go into area 1 through the fixture; FilesBbs or AllFiles then
 * empties the two streams, sends the records through VisitEntries to a writer and leaves the
 * result in out_ and err_. Some tests remove or damage files of the tree between those steps, so
 * their order matters: a file taken away before the entries are written is not the same case as
 * one taken away after. The streams hold what the latest call wrote, nothing earlier.
 */
#include "tools/listing_export.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/dos.h"
#include "runtime/file_system.h"
#include "testing/files.h"
#include "testing/fixed_clock.h"
#include "testing/temp_dir.h"
#include "tools/bbs_tree.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;

// The 12-character name column and the blank after it, so that a marker stands under the first
// character of a description.
const std::string k13(13, ' ');

// A pre-Y2K tree in the current directory: area 1 holds the entries given,
// area 2 ("^3Empty |12one", CD-ROM) has no .DIR file.
class ListingExportTest : public ::testing::Test {
 protected:
  // The change of directory comes first, as the paths given here and the ones the code under test
  // opens (DATA/EXTENDED.DAT, MORLEND.CFG) are relative to it.
  void SetUp() override {
    fs::current_path(root_);
    tree_.WriteGeneral("DATA/", "MSGS/", "TEMP/");
    tree_.WriteAreas({area_, {"^3Empty |12one", "EMPTY", "CD/", FileAreaRecord::kCdRomFlag}});
    tree_.WriteConfig();
  }
  void Entries(std::vector<TreeEntry> entries) { tree_.WriteEntries(area_, std::move(entries)); }
  TreeEntry Entry(const std::string& name, const std::string& description,
                  std::vector<std::string> extended = {}, uint32_t size = 1000) {
    // No date is given here, yet the lists expect 01/15/95 for each entry: it comes with the
    // record MakeLayoutEntry returns.
    return {tree_.MakeLayoutEntry(name, description, size), std::move(extended)};
  }

  // mrllist --files-bbs AREA: the status as mrllist gives it.
  int FilesBbs(const std::string& area = "1") {
    Reset();
    char marker = 0;
    // Read before a writer exists: when MORLEND.CFG cannot be read, the call ends with out_ still
    // empty.
    if (!ReadListingMarker(dos_, &marker, err_)) return 1;
    FilesBbsWriter writer(out_, err_, marker);
    const int status = VisitEntries(dos_, {area}, writer, err_);
    // The visit can go through to its end although the writer left something out, so both are
    // asked and either one gives 1.
    return status != 0 || !writer.whole() ? 1 : 0;
  }
  // The empty list of areas stands for all of them. The totals are written after a visit that
  // succeeded, so a failed one ends without a total line.
  int AllFiles() {
    Reset();
    AllFilesWriter writer(out_, err_);
    const int status = VisitEntries(dos_, {}, writer, err_);
    if (status == 0) writer.Finish();
    return status != 0 || !writer.whole() ? 1 : 0;
  }
  void Reset() {
    out_.str("");
    err_.str("");
  }

  // Members are built in the order they are declared: root_ takes its path from dir_, tree_ is
  // built on root_, and dos_ takes clock_. Moving one above what it needs would use an object not
  // yet built.
  TempDir dir_;
  CurrentDirectoryGuard cwd_;
  fs::path root_ = dir_.path();
  BbsTree tree_{root_};
  const AreaSpec area_{"^3New |12uploads", "NEWUP", "FILES/", 0};
  FixedClock clock_{LocalDateTime{}};
  Dos dos_{RealFileSystem(), clock_, {}};
  std::ostringstream out_, err_;
};

TEST_F(ListingExportTest, WritesTheColumnsTheImportReads) {
  // ABCDEFGH.ZIP is 8 + 1 + 3 = 12 characters, the full column, leaving just the one blank.
  // HIGH.ZIP's description is given its length, 11, because a plain literal would end at the NUL
  // after 7 characters.
  Entries({
      Entry("FOO.ZIP", "First file"),
      Entry("BAR.ZIP", "Second file", {"more text", "last text"}),
      Entry("ABCDEFGH.ZIP", "A name filling the column"),
      Entry("README", "No extension"),
      Entry("NODESC.ZIP", " "),
      Entry("EMPTY.ZIP", ""),
      // An empty line between two kept; the empty ones after the last dropped.
      Entry("GAP.ZIP", "Gap", {"one", "", "three", ""}),
      Entry("ENDS.ZIP", "Ends in a blank ", {" starts with one", "ends with one "}),
      // Line ends and Ctrl-Z inside a text could not stay on its line.
      Entry("CTRL.ZIP", "cr\rlf\nz\x1az", {"and\r\nhere"}),
      Entry("HIGH.ZIP", std::string("Caf\x82 \xB3 \0nul", 11), {"\xC4\xC4\xC4"}),
  });
  ASSERT_EQ(FilesBbs(), 0) << err_.str();
  // In CTRL.ZIP's extended line CR and LF become a blank each, hence two between "and" and "here".
  // The line " starts with one" also shows two blanks after the marker: the form's and its own.
  // The NUL is added as a string of one character, as a literal would end there.
  EXPECT_EQ(out_.str(),
            "FOO.ZIP      First file\r\n"
            "BAR.ZIP      Second file\r\n" +
                k13 + "+ more text\r\n" + k13 +
                "+ last text\r\n"
                "ABCDEFGH.ZIP A name filling the column\r\n"
                "README       No extension\r\n"
                "NODESC.ZIP\r\n"
                "EMPTY.ZIP\r\n"
                "GAP.ZIP      Gap\r\n" +
                k13 + "+ one\r\n" + k13 + "+ \r\n" + k13 +
                "+ three\r\n"
                "ENDS.ZIP     Ends in a blank \r\n" +
                k13 + "+  starts with one\r\n" + k13 +
                "+ ends with one \r\n"
                "CTRL.ZIP     cr lf z z\r\n" +
                k13 +
                "+ and  here\r\n"
                "HIGH.ZIP     Caf\x82 \xB3 " +
                std::string(1, '\0') + "nul\r\n" + k13 + "+ \xC4\xC4\xC4\r\n");
  // Control characters turned into blanks are not counted as a loss: no line on err, and status 0
  // above.
  EXPECT_EQ(err_.str(), "");
}

TEST_F(ListingExportTest, TheMarkerIsMorlendCfgs) {
  Entries({Entry("BAR.ZIP", "Second file", {"more text"})});
  ConfigRecord config = ConfigRecord::Default();
  config.SetExtDescChar('|');
  tree_.WriteConfig(config);
  ASSERT_EQ(FilesBbs(), 0) << err_.str();
  EXPECT_EQ(out_.str(), "BAR.ZIP      Second file\r\n" + k13 + "| more text\r\n");

  // Without MORLEND.CFG, the marker a new one gets.
  fs::remove(root_ / "MORLEND.CFG");
  ASSERT_EQ(FilesBbs(), 0) << err_.str();
  EXPECT_EQ(out_.str(), "BAR.ZIP      Second file\r\n" + k13 + "+ more text\r\n");

  // Five bytes are too few for the record. The failure comes while the marker is read, so no entry
  // is written.
  WriteFileBytes(root_ / "MORLEND.CFG", "short");
  EXPECT_EQ(FilesBbs(), 1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "mrllist: MORLEND.CFG: read past the end of the file\n");
}

TEST_F(ListingExportTest, WhatCannotBeWrittenIsToldAndTheRestWritten) {
  // An entry whose name does not fit is left out with its extended lines; one whose marker does
  // not fit keeps its first line. The last case shows that a blank marker does no harm while there
  // are no extended lines to mark.
  const struct {
    const char* what;
    char marker;
    TreeEntry entry;
    std::string written;
    std::string told;
  } cases[] = {
      {"a name starting with the marker", '!', Entry("!BANG.ZIP", "Bang", {"x"}), "",
       "mrllist: \"!BANG.ZIP\": a name the listing's name column cannot hold; left out\n"},
      {"a name holding a line end", '+', Entry("A\rB.ZIP", "Broken"), "",
       "mrllist: \"A\rB.ZIP\": a name the listing's name column cannot hold; left out\n"},
      {"a marker no line can start with", ' ', Entry("BAR.ZIP", "Second file", {"more"}),
       "BAR.ZIP      Second file\r\n",
       "mrllist: BAR.ZIP: written without its extended lines (the continuation marker 20h of "
       "MORLEND.CFG cannot start a line)\n"},
      {"the marker blank, no extended lines", ' ', Entry("FOO.ZIP", "Plain"),
       "FOO.ZIP      Plain\r\n", ""},
  };
  for (const auto& c : cases) {
    ConfigRecord config = ConfigRecord::Default();
    config.SetExtDescChar(c.marker);
    tree_.WriteConfig(config);
    // Removed before the entries are written, so that no round finds the extended lines of the one
    // before.
    fs::remove(root_ / "DATA" / "EXTENDED.DAT");
    // The entries on either side show that the writer carries on past the one it could not write.
    Entries({Entry("BEFORE.ZIP", "Before"), c.entry, Entry("AFTER.ZIP", "After")});
    EXPECT_EQ(FilesBbs(), c.told.empty() ? 0 : 1) << c.what;
    EXPECT_EQ(out_.str(), "BEFORE.ZIP   Before\r\n" + c.written + "AFTER.ZIP    After\r\n")
        << c.what;
    EXPECT_EQ(err_.str(), c.told) << c.what;
  }
}

TEST_F(ListingExportTest, DamagedRecordsAreToldNotHidden) {
  Entries({Entry("BAR.ZIP", "Second file", {"more text"}), Entry("FOO.ZIP", "First file")});
  // Removed after the entries are written: BAR.ZIP's record still calls for extended lines, while
  // FOO.ZIP has none and is written without a complaint.
  fs::remove(root_ / "DATA" / "EXTENDED.DAT");
  // "partial" is 7 bytes, the number told below; the whole records before it are still listed.
  WriteFileBytes(root_ / "DATA" / "NEWUP.DIR",
                 ReadFileBytes(root_ / "DATA" / "NEWUP.DIR") + "partial");
  EXPECT_EQ(FilesBbs(), 1);
  EXPECT_EQ(out_.str(), "BAR.ZIP      Second file\r\nFOO.ZIP      First file\r\n");
  EXPECT_EQ(err_.str(),
            "mrllist: BAR.ZIP: written without its extended lines (DATA/EXTENDED.DAT: file not "
            "found)\n"
            "mrllist: DATA/NEWUP.DIR has 7 bytes after its last whole record\n");

  // An area without a .DIR file has an empty listing; one not there is an error.
  EXPECT_EQ(FilesBbs("EMPTY"), 0) << err_.str();
  EXPECT_EQ(out_.str(), "");
  // The tree has areas 1 and 2, so 3 is the first number without one.
  EXPECT_EQ(FilesBbs("3"), 1);
  EXPECT_EQ(err_.str(), "mrllist: no area 3 in DATA/FBASES.DAT\n");
}

TEST_F(ListingExportTest, AllFilesListsEveryAreaForCallers) {
  Entries({Entry("FOO.ZIP", "First file", {}, 1000),
           Entry("BAR.ZIP", "Second file", {"more text", "", "last text"}, 4000000),
           Entry("NODESC.ZIP", " ", {}, 0)});
  ASSERT_EQ(AllFiles(), 0) << err_.str();
  // The column of the descriptions: 12 for the name, 11 for the size set to the right, 2 blanks, 8
  // for the date and 4 blanks make 37.
  const std::string under(37, ' ');
  // BAR.ZIP's empty extended line is dropped here, where FILES.BBS would keep it between two
  // others. NODESC.ZIP's line ends at the date, with no blanks after it. The total is 1000 +
  // 4000000 + 0 = 4001000 bytes, and the area without files still counts as one of the 2.
  EXPECT_EQ(out_.str(),
            "Area 1: New uploads\r\n"
            "-------------------\r\n"
            "FOO.ZIP            1000  01/15/95    First file\r\n"
            "BAR.ZIP         4000000  01/15/95    Second file\r\n" +
                under + "more text\r\n" + under +
                "last text\r\n"
                "NODESC.ZIP            0  01/15/95\r\n"
                "  3 files, 4001000 bytes\r\n"
                "\r\n"
                "Area 2: Empty one  [CD-ROM]\r\n"
                "---------------------------\r\n"
                "  no files\r\n"
                "\r\n"
                "Total: 3 files in 2 areas, 4001000 bytes\r\n");
}

}  // namespace
}  // namespace mrl
