/*
 * Checks the tree builder from both ends: what it writes is read back by its own readers and, for
 * several records, through the run-time file layer. The first tests cover name padding, path
 * mapping, round trips, partial records and texts that are too long. The last three build the
 * sample BBS in a temporary directory and then open a tree on it, which picks up the paths from
 * the RENEGADE.DAT just written. That order matters, because a tree reads this file only in its
 * constructor.
 */
#include "tools/bbs_tree.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "bbsfiles/record_io.h"
#include "runtime/clock.h"
#include "runtime/dos.h"
#include "runtime/file_system.h"
#include "runtime/record_file.h"
#include "testing/fixed_clock.h"
#include "testing/temp_dir.h"
#include "tools/sample_bbs.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;

// Gives each test a root of its own below a temporary directory. The root is just a path at first;
// building a tree creates the directory.
class BbsTreeTest : public ::testing::Test {
 protected:
  // Reads a record back through the run-time layer, as the programs do.
  template <class R>
  R ReadWithRuntime(const fs::path& path, uint32_t record) {
    // The clock, the DOS layer and the file are declared in this order so that each outlives what
    // is built on it.
    FixedClock clock{LocalDateTime{}};
    Dos dos(RealFileSystem(), clock);
    RecordFile f(dos, path.string(), R::kSize);
    f.Open();
    // Seeks by record number, not by byte, so 1 is the second record in the file.
    f.Seek(record);
    R r;
    ReadRecord(f, r);
    return r;
  }

  // Has to stay above root_, whose initialiser calls its path().
  TempDir dir_;
  fs::path root_ = fs::path(dir_.path()) / "bbs";
};

// Covers both halves being padded, a name that already fills all 12 columns, one without a dot,
// and the empty name, which becomes 12 blanks.
TEST(PaddedEntryNameTest, Forms) {
  const struct {
    const char* name;
    const char* padded;
  } cases[] = {
      {"FOO.ZIP", "FOO     .ZIP"},      {"foo.zip", "FOO     .ZIP"}, {"A.B", "A       .B  "},
      {"ABCDEFGH.ZIP", "ABCDEFGH.ZIP"}, {"README", "README      "},  {"", "            "},
  };
  for (const auto& c : cases) EXPECT_EQ(PaddedEntryName(c.name), c.padded) << c.name;
}

TEST_F(BbsTreeTest, HostPathOfRecordTexts) {
  BbsTree tree(root_);
  // Mapped in lower case and used below as both "C:" and "c:", so the case of the letter must not
  // matter.
  tree.MapDrive('c', root_ / "drive_c");
  // Paths compare element by element, and a trailing separator counts as an empty last element, so
  // "DATA/" and "DATA" would differ here.
  EXPECT_EQ(tree.HostPath("DATA/"), root_ / "DATA/");
  EXPECT_EQ(tree.HostPath("DATA\\SUB\\"), root_ / "DATA/SUB/");
  EXPECT_EQ(tree.HostPath("/srv/bbs/DATA/"), fs::path("/srv/bbs/DATA/"));
  EXPECT_EQ(tree.HostPath("C:\\BBS\\DATA\\"), root_ / "drive_c" / "BBS/DATA/");
  EXPECT_EQ(tree.HostPath("c:\\"), root_ / "drive_c");
  // An unmapped drive throws instead of falling back to the root.
  EXPECT_THROW(tree.HostPath("D:\\X"), std::runtime_error);
}

TEST_F(BbsTreeTest, RecordsReadBackThroughTheRuntime) {
  BbsTree tree(root_);
  tree.WriteGeneral("DATA\\", "MSGS/", "TEMP/", 3);
  tree.WriteScheme();
  tree.WriteAreas(
      {{"^3New", "NEW", "FILES/NEW/", 0}, {"|14CD", "CD", "CD/", FileAreaRecord::kCdRomFlag}});
  tree.WriteUsers({{"Sam Sysop", "Samuel", 2}});
  tree.WriteConfig();

  const auto general = ReadWithRuntime<GeneralRecord>(root_ / "RENEGADE.DAT", 0);
  // The stored text keeps its backslash; only the lookup on the host turns it into a slash, as the
  // directory check below shows.
  EXPECT_EQ(general.DataPath(), "DATA\\");
  EXPECT_EQ(general.MsgPath(), "MSGS/");
  EXPECT_EQ(general.TempPath(), "TEMP/");
  EXPECT_EQ(general.PointDivisor(), 3);
  // TEMP1 is named in no call: it is derived from "TEMP/". The last two directories come from
  // WriteAreas.
  for (const char* dir : {"DATA", "MSGS", "TEMP", "TEMP1", "FILES/NEW", "CD"}) {
    EXPECT_TRUE(fs::is_directory(root_ / dir)) << dir;
  }

  // SchemeColor counts from 1 and the array from 0, so colour 4 is element 3.
  EXPECT_EQ(ReadWithRuntime<SchemeRecord>(root_ / "DATA/SCHEME.DAT", 0).SchemeColor(4),
            BbsTree::DefaultColors()[3]);
  const auto cd = ReadWithRuntime<FileAreaRecord>(root_ / "DATA/FBASES.DAT", 1);
  EXPECT_EQ(cd.AreaName(), "|14CD");
  EXPECT_EQ(cd.AreaFileName(), "CD");
  EXPECT_EQ(cd.DownloadPath(), "CD/");
  EXPECT_TRUE(cd.IsCdRom());
  // Two areas make exactly two records, with no header or padding around them.
  EXPECT_EQ(fs::file_size(root_ / "DATA/FBASES.DAT"), 2 * FileAreaRecord::kSize);

  const auto users = tree.ReadUsers();
  // Stops the test here if the count is wrong, as users[1] would otherwise read past the end.
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0], UserRecord());  // the blank template user
  EXPECT_EQ(users[1].UserName(), "Sam Sysop");
  EXPECT_EQ(users[1].SecondName(), "Samuel");
  EXPECT_EQ(users[1].MailWaiting(), 2);

  EXPECT_EQ(fs::file_size(root_ / "MORLEND.CFG"), 1115u);
  EXPECT_EQ(tree.ReadConfig(), ConfigRecord::Default());
}

TEST_F(BbsTreeTest, DirExtendedAndFilesRoundTrip) {
  BbsTree tree(root_);
  tree.WriteGeneral("DATA/", "MSGS/", "TEMP/");
  // 1000 bytes split into 7 blocks of 128, which is 896, and a tail of 104. Both numbers are
  // checked below.
  FileEntryRecord entry = MakeEntry("old.zip", "Old", 1000);
  // Replaces the "no extended text" value set by MakeEntry, so the entry refers to the first
  // record of EXTENDED.DAT.
  entry.SetExtPointer(0);
  ExtendedRecord ext;
  ext.SetExtLine(2, "second");
  tree.WriteDir("AREA", {entry, MakeEntry("B.TXT", "", 0)});
  tree.WriteExtended({ext});
  tree.WriteDir("EMPTY", {});

  const auto dir = tree.ReadDir("AREA");
  ASSERT_EQ(dir.size(), 2u);
  EXPECT_EQ(dir[0].FileName(), "OLD     .ZIP");
  EXPECT_EQ(dir[0].Blocks(), 7);
  EXPECT_EQ(dir[0].TailBytes(), 104);
  EXPECT_EQ(dir[1].ExtPointer(), -1);
  EXPECT_EQ(tree.ReadExtended().at(0).ExtLine(2), "second");
  // An area with no entries has a .DIR file of no bytes, which reads as an empty list, while the
  // file that was never written makes ReadDir throw.
  EXPECT_TRUE(tree.ReadDir("EMPTY").empty());
  EXPECT_TRUE(tree.Exists("DATA/EMPTY.DIR"));
  EXPECT_THROW(tree.ReadDir("NONE"), std::runtime_error);

  tree.WriteFile("FILES/FILES.BBS", "A.ZIP        x\r\n");
  // Written with a slash and read with a backslash: both texts lead to the same host file.
  EXPECT_EQ(tree.ReadFile("FILES\\FILES.BBS"), "A.ZIP        x\r\n");
  tree.WriteUpload("FILES/A.ZIP", 3000, 9);
  EXPECT_EQ(tree.ReadFile("FILES/A.ZIP"), BbsTree::UploadBytes(3000, 9));
  EXPECT_EQ(tree.ReadFile("FILES/A.ZIP").substr(0, 2), "MZ");
  // 100 bytes reach well past the fixed three-byte head, so the seed has room to show.
  EXPECT_NE(BbsTree::UploadBytes(100, 1), BbsTree::UploadBytes(100, 2));
}

TEST_F(BbsTreeTest, PartialLastRecordIsLeftOutAndCounted) {
  // 146 * 2 + 5 is 297 bytes: two whole records and 5 bytes left over, which are reported through
  // the second argument.
  WriteFileBytes(root_ / "X.DIR", std::string(146 * 2 + 5, 'x'));
  size_t tail = 0;
  EXPECT_EQ(ReadRecordsFrom<FileEntryRecord>(root_ / "X.DIR", &tail).size(), 2u);
  EXPECT_EQ(tail, 5u);
}

TEST_F(BbsTreeTest, TextTooLongForItsFieldIsRefused) {
  BbsTree tree(root_);
  // The path is refused before anything is written, so the valid call that follows starts from an
  // untouched tree.
  EXPECT_THROW(tree.WriteGeneral("DATA/", "MSGS/", std::string(41, 'T')), std::runtime_error);
  tree.WriteGeneral("DATA/", "MSGS/", "TEMP/");
  // The name is checked before the download directory is made, so this throw leaves no directory
  // "A" behind.
  EXPECT_THROW(tree.WriteAreas({{std::string(41, 'n'), "A", "A/", 0}}), std::runtime_error);
  EXPECT_THROW(tree.WriteUsers({{std::string(37, 'u'), ""}}), std::runtime_error);
}

TEST_F(BbsTreeTest, SampleHoldsWhatItPromises) {
  // The sample comes first, so that the tree below finds its RENEGADE.DAT and takes DataPath from
  // it.
  MakeSampleBbs(root_);
  BbsTree tree(root_);
  const auto general = ReadWithRuntime<GeneralRecord>(root_ / "RENEGADE.DAT", 0);
  EXPECT_EQ(general.DataPath(), "DATA/");
  EXPECT_EQ(general.TempPath(), "TEMP/");
  EXPECT_TRUE(fs::path(general.MsgPath()).is_absolute());
  EXPECT_TRUE(fs::is_directory(root_ / "TEMP1"));

  const auto areas = ReadRecordsFrom<FileAreaRecord>(root_ / "DATA/FBASES.DAT");
  ASSERT_EQ(areas.size(), 5u);
  EXPECT_EQ(areas[0].AreaFileName(), "NEWUP");
  EXPECT_TRUE(fs::path(areas[1].DownloadPath()).is_absolute());
  EXPECT_TRUE(areas[2].IsCdRom());
  EXPECT_FALSE(areas[3].IsCdRom());
  EXPECT_EQ(areas[4].AreaFileName(), "ARCHIVE");

  // The duplicate is in NEWUP.DIR, the CD-ROM area's .DIR is empty, the
  // empty area has neither .DIR nor listing.
  const auto newup = tree.ReadDir("NEWUP");
  ASSERT_EQ(newup.size(), 1u);
  EXPECT_EQ(newup[0].FileName(), "OLD     .ZIP");
  EXPECT_EQ(tree.ReadExtended().size(), 2u);
  // file_size throws for a missing file, so this also proves that the empty .DIR exists, unlike
  // the one checked next.
  EXPECT_EQ(fs::file_size(root_ / "DATA/CDROM.DIR"), 0u);
  EXPECT_FALSE(tree.Exists("DATA/EMPTY.DIR"));
  EXPECT_FALSE(tree.Exists("FILES/EMPTY/FILES.BBS"));
  EXPECT_TRUE(fs::is_directory(root_ / "FILES/EMPTY"));

  const std::string listing = tree.ReadFile("FILES/NEWUP/FILES.BBS");
  // GONE.ZIP is listed but not on disk, which gives the sample an entry without a file.
  EXPECT_NE(listing.find("GONE.ZIP"), std::string::npos);
  EXPECT_FALSE(tree.Exists("FILES/NEWUP/GONE.ZIP"));
  EXPECT_NE(listing.find("\r\n             + First continuation line\r\n"), std::string::npos);
  // Compares the first line feed with the first CR LF pair, so it covers the first line's ending.
  EXPECT_EQ(listing.find('\n', 0), listing.find("\r\n") + 1);  // CR LF line ends
  EXPECT_EQ(tree.ReadFile("FILES/NEWUP/FOO.ZIP").size(), 1000u);

  // User 1, since record 0 is the blank template; at() throws if there is no such record.
  EXPECT_EQ(tree.ReadUsers().at(1).UserName(), "Sam Sysop");
  const ConfigRecord config = tree.ReadConfig();
  EXPECT_EQ(config.SearchFileId(), 0);
  EXPECT_EQ(config.ArjPath(), "");
  EXPECT_EQ(config.NotifySysOp(), 1);
  EXPECT_EQ(config.ExtDescChar(), '+');
}

// The archive area: each archive of its kind, FILE_ID.DIZ inside it whole,
// and listed.
TEST_F(BbsTreeTest, SampleArchivesAreRealArchivesOfTheirKind) {
  MakeSampleBbs(root_);
  BbsTree tree(root_);
  const std::string listing = tree.ReadFile("FILES/ARCHIVE/FILES.BBS");
  const struct {
    const char* name;
    std::string head;  // the bytes the archive starts with, from `at`
    size_t at;
  } archives[] = {
      {"DOORGAME.ZIP", "PK\x03\x04", 0},
      {"TOOLKIT.ARJ", "\x60\xEA", 0},
      {"MODPLAY.LZH", "-lh0-", 2},
      {"PLAIN.ZIP", "PK\x03\x04", 0},
  };
  for (const auto& a : archives) {
    SCOPED_TRACE(a.name);
    const std::string bytes = tree.ReadFile(std::string("FILES/ARCHIVE/") + a.name);
    EXPECT_EQ(bytes.substr(a.at, a.head.size()), a.head);
    // FILE_ID.DIZ stored whole, where the archive has one.
    const std::string diz = SampleFileId(a.name);
    // Holds in both directions: an archive names FILE_ID.DIZ exactly when the sample has a text
    // for it.
    EXPECT_EQ(bytes.find("FILE_ID.DIZ") != std::string::npos, !diz.empty());
    if (!diz.empty()) {
      // Finding the text unchanged among the archive's bytes shows that it is stored without
      // compression.
      EXPECT_NE(bytes.find(diz), std::string::npos);
    }
    // Looks for the name padded to 12 columns and one more blank. The names in the table may not
    // be longer than 12, or the unsigned subtraction would wrap.
    EXPECT_NE(
        listing.find(std::string(a.name) + std::string(12 - std::string(a.name).size(), ' ') + " "),
        std::string::npos);
  }
  EXPECT_NE(listing.find("WHATSNEW.TXT"), std::string::npos);
  EXPECT_EQ(tree.ReadFile("FILES/ARCHIVE/WHATSNEW.TXT").substr(0, 4), "What");
  EXPECT_NE(SampleFileId("DOORGAME.ZIP").find("\r\n  Explore"), std::string::npos);
  EXPECT_EQ(SampleFileId("PLAIN.ZIP"), "");
  // The work directory holds no FILE_ID.DIZ.
  EXPECT_TRUE(fs::is_empty(root_ / "TEMP1"));
}

TEST_F(BbsTreeTest, SampleWithArchiversSearchesWithThem) {
  MakeSampleBbs(root_, SampleOptions{"build/archivers"});
  const ConfigRecord config = BbsTree(root_).ReadConfig();
  EXPECT_EQ(config.SearchFileId(), 1);
  // The option was given as a relative path, but the config is expected to hold it made absolute
  // from the current directory.
  const std::string dir = (fs::current_path() / "build/archivers").string();
  EXPECT_EQ(config.ArjPath(), dir + "/ARJ.EXE");
  EXPECT_EQ(config.PkunzipPath(), dir + "/PKUNZIP.EXE");
  EXPECT_EQ(config.LhaPath(), dir + "/LHA.EXE");
  // A directory text of 251 characters, before a program name is even added, has to throw rather
  // than be cut.
  EXPECT_THROW(MakeSampleBbs(root_, SampleOptions{"/" + std::string(250, 'a')}),
               std::runtime_error);
}

}  // namespace
}  // namespace mrl
