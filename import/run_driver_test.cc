/*
 * Runs whole imports over a BBS tree built by a fixture, then compares the .DIR records, extended
 * records, log lines and screen rows with what the listing should give. A test first has the
 * fixture write the BBS, then adds uploads and a listing or damages a file, and then starts the
 * run; damage done earlier would be overwritten. The exit status stays 0 in these runs even when
 * one ends in a run-time error, so failures are told by the log. A log text is a mark, a bar and
 * the message, and the summary carries the mark "~".
 */
#include "import/run_driver.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "import/entry_builder.h"
#include "import/morlend_app.h"
#include "testing/import_fixture.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) { return fs::exists(path); }

struct RunOutcome {
  int status;
  std::vector<std::string> log;
};

RunOutcome RunAll(ImportFixture& f, const std::vector<std::string>& args = {}) {
  RunOutcome out;
  out.status = RunMorlend(f.dos(), f.console(), args);
  // Read after the run has ended, because the summary is logged at its very end.
  out.log = f.LogEventTexts();
  return out;
}

TEST(RunDriver, ImportsTheExampleListing) {
  ImportFixture f;
  f.WriteExampleBbs(1234, 300000);
  RunOutcome r = RunAll(f);
  EXPECT_EQ(r.status, 0);

  auto dir = ReadRecordsFrom<FileEntryRecord>(f.root() + "/DATA/UTIL.DIR");
  // One record was there before the run and two are added behind it, so the new entries are at 1
  // and 2. A pointer of -1 means no extended record; BAR.ZIP's pointer 1 counts from 0 and names
  // the second record of EXTENDED.DAT.
  ASSERT_EQ(dir.size(), 3u);
  EXPECT_EQ(dir[1].FileName(), "FOO     .ZIP");
  EXPECT_EQ(dir[1].ExtPointer(), -1);
  EXPECT_EQ(dir[2].FileName(), "BAR     .ZIP");
  EXPECT_EQ(dir[2].Description(), "Second file");
  EXPECT_EQ(dir[2].ExtPointer(), 1);
  auto ext = ReadRecordsFrom<ExtendedRecord>(f.root() + "/DATA/EXTENDED.DAT");
  ASSERT_EQ(ext.size(), 2u);
  EXPECT_EQ(ext[1].ExtLine(1), "more text");
  EXPECT_EQ(ext[1].ExtLine(2), "last text");

  // The line with a blank name is GONE.ZIP's continuation line: a missing entry is not new, so its
  // continuation is not read along with it and comes up as an entry itself. That is also why two
  // lines are kept, not one.
  EXPECT_EQ(r.log, (std::vector<std::string>{
                       "+|Processed FOO.ZIP       1234 bytes in   Utilities",
                       "+|Processed BAR.ZIP       300000 bytes in   Utilities",
                       "-|Failed  OLD.ZIP      is a duplicate.",
                       "-|Failed   GONE.ZIP     does not exist.",
                       "-|Failed                does not exist.",
                       "-|Kept     2 line(s) of missing files in FILES\\FILES.REJ.",
                       "~|2 file(s) uploaded and 1 duplicate(s).",
                   }));
  // GONE.ZIP's line and its continuation line outlive the listing.
  const std::string example = kExampleListing;
  EXPECT_EQ(ReadFileIfExists(f.root() + "/FILES/FILES.REJ"),
            example.substr(example.find("GONE.ZIP")));
  // The empty line after the summary closes the run's block in the log.
  EXPECT_TRUE(f.LogText().ends_with("duplicate(s).\r\n\r\n"));
  EXPECT_FALSE(Exists(f.root() + "/FILES/FILES.BBS"));

  // Banner, the area line with its count at column 41, the centred summary.
  EXPECT_EQ(f.Row(1).find("Morlend version 1.01"), 29u);  // column 30
  EXPECT_EQ(f.Row(4), "Processing:                 Utilities - 2");
  // The label takes columns 1 to 12, the name field 13 to 37 and the dash with its blanks 38 to
  // 40, which puts the count at 41 whatever the length of the name.
  EXPECT_EQ(f.console().At(41, 4).attr, 0x0B);
  const std::string summary = "2 file(s) uploaded and 1 duplicate(s).";
  // The summary has 38 characters, so (80 - 38) / 2 - 1 gives index 20, which is screen column 21;
  // find counts from 0 and the screen from 1.
  EXPECT_EQ(f.Row(6).find(summary), (80 - summary.size()) / 2 - 1);
}

TEST(RunDriver, AreaLineColumnsAndColours) {
  ImportFixture f;
  TestArea ten;  // 10 visible characters among codes
  // Colour codes take no column. Ten visible characters in a field of 25 start at column 13 + (25
  // - 10) = 28, and the "ies" after ^3 starts six further on, at 34.
  ten.name = "|14Utilit^3ies|07!";
  ten.file_name = "TEN";
  TestArea thirty;
  // Thirty characters, five more than the field holds: the name starts at column 13 and is cut
  // after Y, so the dash stays in its column.
  thirty.name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
  thirty.file_name = "THIRTY";
  f.WriteBbs({ten, thirty});
  ASSERT_EQ(RunAll(f).status, 0);
  EXPECT_EQ(f.Row(4), "Processing:                Utilities! - No files");
  EXPECT_EQ(f.console().At(28, 4).ch, 'U');
  EXPECT_EQ(f.console().At(28, 4).attr, 0x0E);                     // |14 on black
  EXPECT_EQ(f.console().At(34, 4).attr, f.scheme.SchemeColor(4));  // ^3
  EXPECT_EQ(f.console().At(1, 4).attr, 0x03);                      // "Processing: " cyan
  EXPECT_EQ(f.console().At(38, 4).attr, 0x0E);                     // " - " yellow
  EXPECT_EQ(f.console().At(41, 4).attr, 0x0B);                     // "No files" light cyan
  EXPECT_EQ(f.Row(5), "Processing: ABCDEFGHIJKLMNOPQRSTUVWXY - No files");
  // The areas' .DIR files were created empty.
  EXPECT_TRUE(Exists(f.root() + "/DATA/TEN.DIR"));
  EXPECT_EQ(fs::file_size(f.root() + "/DATA/THIRTY.DIR"), 0u);
}

TEST(RunDriver, OnlyDuplicatesAndMissingShowNoFilesAndDeleteTheListing) {
  ImportFixture f;
  TestArea area;
  area.known = {"OLD     .ZIP"};
  f.WriteBbs({area});
  f.WriteListing("OLD.ZIP      x\r\nGONE.ZIP     y\r\n");
  RunOutcome r = RunAll(f);
  // Here "No files" comes from a listing that was read but gave no import, not from a missing
  // listing. The listing is deleted all the same, since the area is not on CD-ROM.
  EXPECT_EQ(f.Row(4), "Processing:                 Utilities - No files");
  EXPECT_FALSE(Exists(f.root() + "/FILES/FILES.BBS"));
  EXPECT_EQ(r.log.back(), "~|0 file(s) uploaded and 1 duplicate(s).");
}

// An area with the CD-ROM flag (20h), its .DIR file CDROM.DIR.
TestArea CdRomArea() {
  TestArea cd;
  cd.name = "CD-ROM";
  cd.file_name = "CDROM";
  cd.flags = 0x20;
  return cd;
}

TEST(RunDriver, CdRomAreaImportedWhileEmptyAndListingKept) {
  ImportFixture f;
  f.WriteBbs({CdRomArea()});
  f.AddUpload("FOO.ZIP", 10);
  f.WriteListing("FOO.ZIP      x\r\n");
  ASSERT_EQ(RunAll(f).status, 0);
  EXPECT_EQ(ReadRecordsFrom<FileEntryRecord>(f.root() + "/DATA/CDROM.DIR").size(), 1u);
  EXPECT_TRUE(Exists(f.root() + "/FILES/FILES.BBS"));

  ImportFixture* again = &f;
  // The listing still stands there, so its presence cannot decide. The first run left FOO.ZIP as
  // the first name in the .DIR file, and a CD-ROM area whose first known name is not blank is no
  // longer due.
  RunOutcome second = RunAll(*again);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(ReadRecordsFrom<FileEntryRecord>(f.root() + "/DATA/CDROM.DIR").size(), 1u);
  EXPECT_NE(f.console().RowText(4).find("No files"), std::string::npos);
}

// A CD-ROM area on a medium that takes no write at all (a read-only bind
// mount, made in a mount namespace of a child's own) imports every file.
TEST(RunDriver, CdRomAreaOnReadOnlyMountImportsEveryFile) {
  ImportFixture f;
  f.WriteBbs({CdRomArea()});
  f.AddUpload("FOO.ZIP", 10);
  f.AddUpload("BAR.ZIP", 300);
  f.WriteListing("FOO.ZIP      first\r\nBAR.ZIP      second\r\n");
  const std::string files = f.root() + "/FILES";
  // An exit code apart from the 0 and 1 of the import itself, so that the parent can tell a host
  // that allows no such mount, where the test is skipped, from a run that failed.
  constexpr int kCannotMount = 77;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The order matters. The namespace comes first, then private propagation, so that the mounts
    // stay out of the parent's view. The directory is then bound onto itself to become a mount
    // point, which can be remounted read-only without touching the rest of the tree; DATA stays
    // writable.
    const bool mounted =
        ::unshare(CLONE_NEWNS) == 0 &&
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount(files.c_str(), files.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
        ::mount(nullptr, files.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    // Read-only indeed, even to root.
    if (!mounted || ::open((files + "/PROBE").c_str(), O_CREAT | O_WRONLY, 0644) >= 0)
      ::_exit(kCannotMount);
    ::_exit(RunMorlend(f.dos(), f.console(), {}) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code has a meaning just when the child ended by itself; a child killed by a signal
  // fails here.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannotMount) GTEST_SKIP() << "no read-only mount can be made here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The child's memory is gone, so the outcome is read from the files it wrote, which both
  // processes see.
  const auto dir = ReadRecordsFrom<FileEntryRecord>(f.root() + "/DATA/CDROM.DIR");
  ASSERT_EQ(dir.size(), 2u);
  EXPECT_EQ(dir[0].FileName(), "FOO     .ZIP");
  EXPECT_EQ(dir[1].FileName(), "BAR     .ZIP");
  EXPECT_EQ(dir[1].Blocks(), 2);
  EXPECT_TRUE(Exists(files + "/FILES.BBS"));
}

TEST(RunDriver, CdRomAreaWithoutListingEndsTheRun) {
  ImportFixture f;
  TestArea cd;
  cd.flags = 0x20;
  f.WriteBbs({cd});
  RunOutcome r = RunAll(f);
  EXPECT_EQ(r.status, 0);
  ASSERT_GE(r.log.size(), 3u);
  // For a CD-ROM area the empty .DIR file alone makes the listing due, without a look whether it
  // exists. Opening it then fails and ends the run, where another area would show "No files". The
  // line before this one gives the run-time error.
  EXPECT_EQ(r.log[1], "X|FILES\\FILES.BBS could not be found.");
}

TEST(RunDriver, ListingNameFromTheCommandLine) {
  ImportFixture f;
  f.WriteBbs({TestArea{}});
  f.AddUpload("FOO.ZIP", 10);
  f.WriteListing("FOO.ZIP      x\r\n", "FILES", "NEW.LST");
  f.WriteListing("FOO.ZIP      from files.bbs\r\n");
  // The first argument is the uploader's number and the second the listing's name. Both listings
  // name FOO.ZIP with different descriptions, so the description "x" shows which was read; the
  // other file must be left alone.
  ASSERT_EQ(RunAll(f, {"7", "NEW.LST"}).status, 0);
  auto dir = ReadRecordsFrom<FileEntryRecord>(f.root() + "/DATA/UTIL.DIR");
  ASSERT_EQ(dir.size(), 1u);
  EXPECT_EQ(dir[0].UploaderNum(), 7);
  EXPECT_EQ(dir[0].Description(), "x");
  EXPECT_TRUE(Exists(f.root() + "/FILES/FILES.BBS"));
  EXPECT_FALSE(Exists(f.root() + "/FILES/NEW.LST"));
}

TEST(RunDriver, ConfigurationWrittenBackWhole) {
  ImportFixture f;
  f.config.Reserved()[0] = 0x5A;
  f.config.Reserved()[337] = 0xA5;
  f.WriteBbs({});
  const std::string cfg = RecordBytes(f.config);
  // Written after WriteBbs so that this longer file is the one the run meets. The reserved bytes
  // set above must come back unchanged, while the 885 bytes behind the record must be gone.
  WriteFileBytes(f.root() + "/MORLEND.CFG", cfg + std::string(885, 'z'));
  RunOutcome r = RunAll(f);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFileBytes(f.root() + "/MORLEND.CFG"), cfg);
  EXPECT_EQ(r.log, std::vector<std::string>{"~|0 file(s) uploaded and 0 duplicate(s)."});
}

TEST(RunDriver, MoreThan2000KnownNamesAllCount) {
  ImportFixture f;
  TestArea area;
  for (int i = 0; i < 2500; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d   .ZIP", i);
    area.known.push_back(name);
  }
  f.WriteBbs({area});
  // F2400 stands at index 2400, well past the first 2000 names. Were it not collected, the upload
  // would be imported and the .DIR file would grow to 2501 records.
  f.AddUpload("F2400.ZIP", 10);
  f.WriteListing("F2400.ZIP    late\r\n");
  RunOutcome r = RunAll(f);
  EXPECT_EQ(r.log.front(), "-|Failed  F2400.ZIP    is a duplicate.");
  EXPECT_EQ(ReadRecordsFrom<FileEntryRecord>(f.root() + "/DATA/UTIL.DIR").size(), 2500u);
}

// More imports and duplicates than a 16-bit count holds: the area line,
// the summary on screen and in the log give the true counts. A name the
// .DIR file did not hold when the area began is imported each time it is
// listed, so one upload serves.
TEST(RunDriver, CountsBeyondSixteenBits) {
  // The 3 makes a wrapped count easy to tell: 65539 in 16 bits would read 3. Each round of the
  // loop below adds one import and one duplicate, so both counts reach 65539.
  constexpr int kEach = 65536 + 3;
  ImportFixture f;
  TestArea area;
  area.known = {"OLD     .ZIP"};
  f.WriteBbs({area});
  f.AddUpload("NEW.ZIP", 10);
  std::string listing;
  for (int i = 0; i < kEach; ++i) listing += "NEW.ZIP      x\r\nOLD.ZIP      y\r\n";
  f.WriteListing(listing);
  RunOutcome r = RunAll(f);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(f.Row(4), "Processing:                 Utilities - 65539");
  const std::string summary = "65539 file(s) uploaded and 65539 duplicate(s).";
  EXPECT_NE(f.Row(6).find(summary), std::string::npos) << f.Row(6);
  EXPECT_EQ(r.log.back(), "~|" + summary);
  // The one known record and the 65539 imported ones.
  EXPECT_EQ(fs::file_size(f.root() + "/DATA/UTIL.DIR"), (kEach + 1) * FileEntryRecord::kSize);
}

TEST(RunDriver, DosDataPathThroughADriveMap) {
  ImportFixture f;
  f.general.SetDataPath("c:\\bbs\\Data\\");
  f.general.SetTempPath("C:\\BBS\\TEMP\\");
  TestArea area;
  area.download = "C:\\bbs\\files\\";
  f.WriteBbs({area});
  // The tree lies under BBS/ in upper case; RENEGADE.DAT and MORLEND.CFG stay current.
  fs::create_directories(f.root() + "/BBS");
  // Moved after WriteBbs, which has put the files in the usual places. C: is mapped to the root,
  // so "c:\bbs\Data\" has to find BBS/DATA although the case differs.
  fs::rename(f.root() + "/DATA", f.root() + "/BBS/DATA");
  fs::rename(f.root() + "/FILES", f.root() + "/BBS/FILES");
  f.AddUpload("FOO.ZIP", 10, "BBS/FILES");
  f.WriteListing("foo.zip      x\r\n", "BBS/FILES");
  DriveMap drives;
  drives.Map('C', f.root());
  // The drive map is given to a Dos when it is made, so this run needs one of its own instead of
  // the fixture's.
  Dos dos(RealFileSystem(), f.clock(), drives);
  EXPECT_EQ(RunMorlend(dos, f.console(), {}), 0);
  auto dir = ReadRecordsFrom<FileEntryRecord>(f.root() + "/BBS/DATA/UTIL.DIR");
  ASSERT_EQ(dir.size(), 1u);
  EXPECT_EQ(dir[0].FileName(), "FOO     .ZIP");
  EXPECT_FALSE(Exists(f.root() + "/BBS/FILES/FILES.BBS"));

  // Without its final backslash the data path names files that do not exist.
  f.general.SetDataPath("C:\\BBS\\DATA");
  WriteFileBytes(f.root() + "/RENEGADE.DAT", RecordBytes(f.general));
  EXPECT_EQ(RunMorlend(dos, f.console(), {}), 0);
  const auto log = f.LogEventTexts();
  ASSERT_GE(log.size(), 2u);
  // The summary is the last line and the name of the file not found stands just before it. The
  // data path and the file name are simply joined, which gives DATASCHEME.DAT.
  EXPECT_EQ(log[log.size() - 2], "X|C:\\BBS\\DATASCHEME.DAT could not be found.");
}

// One way to spoil a good tree, and the run-time error it must lead to. Code 2 is a file that is
// not found; code 100 is a record that ends too early, for which no file name is checked.
struct StartFailure {
  const char* what;
  std::function<void(ImportFixture&)> damage;
  uint16_t code;
  std::string named;  // the "could not be found" name, for code 2
};

TEST(RunDriver, StartFailuresEndTheRunBeforeAnyArea) {
  const StartFailure cases[] = {
      {"no MORLEND.CFG", [](ImportFixture& f) { fs::remove(f.root() + "/MORLEND.CFG"); }, 2,
       "MORLEND.CFG"},
      {"no RENEGADE.DAT", [](ImportFixture& f) { fs::remove(f.root() + "/RENEGADE.DAT"); }, 2,
       "RENEGADE.DAT"},
      {"no SCHEME.DAT", [](ImportFixture& f) { fs::remove(f.root() + "/DATA/SCHEME.DAT"); }, 2,
       "DATA\\SCHEME.DAT"},
      {"no FBASES.DAT", [](ImportFixture& f) { fs::remove(f.root() + "/DATA/FBASES.DAT"); }, 2,
       "DATA\\FBASES.DAT"},
      {"short MORLEND.CFG",
       [](ImportFixture& f) { WriteFileBytes(f.root() + "/MORLEND.CFG", "x"); }, 100, ""},
      {"short RENEGADE.DAT",
       [](ImportFixture& f) { WriteFileBytes(f.root() + "/RENEGADE.DAT", std::string(9470, 0)); },
       100, ""},
      {"short SCHEME.DAT",
       [](ImportFixture& f) { WriteFileBytes(f.root() + "/DATA/SCHEME.DAT", ""); }, 100, ""},
      {"incomplete only area",
       [](ImportFixture& f) { WriteFileBytes(f.root() + "/DATA/FBASES.DAT", "partial"); }, 100, ""},
      {"DataPath without backslash",
       [](ImportFixture& f) {
         // WriteBbs has already written RENEGADE.DAT, so changing the record in memory is not
         // enough; it has to be written out again.
         f.general.SetDataPath("DATA");
         WriteFileBytes(f.root() + "/RENEGADE.DAT", RecordBytes(f.general));
       },
       2, "DATASCHEME.DAT"},
  };
  for (const auto& c : cases) {
    // A fresh tree for each case, so that one damage does not add to the next.
    ImportFixture f;
    f.WriteBbs({TestArea{}});
    f.WriteListing("GONE.ZIP     x\r\n");
    c.damage(f);
    RunOutcome r = RunAll(f);
    EXPECT_EQ(r.status, 0) << c.what;
    ASSERT_GE(r.log.size(), 2u) << c.what;
    // Compared up to " at " and no further, since what follows depends on where the error was
    // raised.
    EXPECT_TRUE(r.log[0].starts_with("X|Morlend detected run-time error " + std::to_string(c.code) +
                                     " at "))
        << c.what << ": " << r.log[0];
    if (c.code == 2) {
      EXPECT_EQ(r.log[1], "X|" + c.named + " could not be found.") << c.what;
    }
    // The summary is logged for a failed run too, with the counts reached so far, here none.
    EXPECT_EQ(r.log.back(), "~|0 file(s) uploaded and 0 duplicate(s).") << c.what;
    // No area was touched.
    EXPECT_TRUE(Exists(f.root() + "/FILES/FILES.BBS")) << c.what;
    // This holds even for the incomplete area record: the area step does begin, but reading the
    // record fails before the .DIR file is made.
    EXPECT_FALSE(Exists(f.root() + "/DATA/UTIL.DIR")) << c.what;
  }
}

TEST(RunDriver, IncompleteLastAreaRecordFailsAfterTheWholeOnes) {
  ImportFixture f;
  f.WriteBbs({TestArea{}});
  f.AddUpload("FOO.ZIP", 10);
  f.WriteListing("FOO.ZIP      x\r\n");
  // Seven bytes after one whole record. The area loop goes on while bytes are left, so it tries a
  // second area and fails on it with error 100, after the first area has been completed.
  WriteFileBytes(f.root() + "/DATA/FBASES.DAT",
                 ReadFileBytes(f.root() + "/DATA/FBASES.DAT") + "partial");
  RunOutcome r = RunAll(f);
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(r.log.size(), 3u);
  EXPECT_TRUE(r.log[1].starts_with("X|Morlend detected run-time error 100 at "));
  EXPECT_EQ(r.log[2], "~|1 file(s) uploaded and 0 duplicate(s).");
  EXPECT_EQ(ReadRecordsFrom<FileEntryRecord>(f.root() + "/DATA/UTIL.DIR").size(), 1u);
}

TEST(RunDriver, EmptyAreaFileGivesTheEmptySummary) {
  ImportFixture f;
  f.WriteBbs({});
  RunOutcome r = RunAll(f);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.log, std::vector<std::string>{"~|0 file(s) uploaded and 0 duplicate(s)."});
  // Without an area line the cursor is still on row 4, and the line feed before the summary takes
  // it to row 5. One area would move it down one more, to row 6.
  EXPECT_NE(f.Row(5).find("0 file(s) uploaded and 0 duplicate(s)."), std::string::npos);
}

TEST(RunDriver, ReadOnlyDownloadDirectoryWithoutCdRomFlag) {
  ImportFixture f;
  f.WriteBbs({TestArea{}});
  f.AddUpload("FOO.ZIP", 10);
  f.AddUpload("BAR.ZIP", 10);
  // Both files are there, so no line is missing and no reject listing is written. The delete of
  // the listing is therefore the step that meets the directory's permissions.
  f.WriteListing("FOO.ZIP      x\r\nBAR.ZIP      y\r\n");
  ASSERT_EQ(chmod((f.root() + "/FILES").c_str(), 0555), 0);
  RunOutcome r = RunAll(f);
  EXPECT_EQ(r.status, 0);
  // Every entry of the area was written before the delete failed.
  EXPECT_EQ(ReadRecordsFrom<FileEntryRecord>(f.root() + "/DATA/UTIL.DIR").size(), 2u);
  EXPECT_TRUE(Exists(f.root() + "/FILES/FILES.BBS"));
  ASSERT_GE(r.log.size(), 5u);
  EXPECT_TRUE(r.log[2].starts_with("X|Morlend detected run-time error 5 at "));
  EXPECT_EQ(r.log[3], "X|Utilities is a CD-ROM directory, but the CD-ROM flag is not on.");
  EXPECT_EQ(r.log[4], "~|2 file(s) uploaded and 0 duplicate(s).");
}

}  // namespace
}  // namespace mrl

namespace mrl {
namespace {

// Listings as they come from the field: none may crash, hang or leave a
// record half-written, and what can be imported is.
TEST(RunDriver, HostileListingsImportWhatTheyCan) {
  using namespace std::string_literals;
  // A fixed seed gives the same bytes on each run, so a failure can be repeated. The top byte is
  // taken because the low bits of such a generator repeat after a short period.
  std::string garbage(4096, '\0');
  uint32_t x = 12345;
  for (char& c : garbage) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>(x >> 24);
  }
  struct Case {
    const char* what;
    // A std::string keeps NUL bytes, provided the literal has the s suffix; a plain literal would
    // end at the first one. The Ctrl-Z literal is split because the B and A of BAR would be read
    // as more hex digits of the escape.
    std::string listing;
    // The least number of records expected; 0 leaves the count unchecked.
    size_t imported;
  } cases[] = {
      {"a 1 MB line", "FOO.ZIP      " + std::string(1 << 20, 'x') + "\r\nBAR.ZIP      after\r\n",
       2},
      {"NUL bytes", "FOO.ZIP\0\0\0\0\0 nul\0desc\r\nBAR.ZIP      ok\r\n"s, 1},
      {"no line ends", "FOO.ZIP      one long line without an end, BAR.ZIP      inside it", 1},
      {"bare line feeds", "FOO.ZIP      a\nBAR.ZIP      b\n", 2},
      {"only Ctrl-Z", "\x1A\x1A\x1A", 0},
      {"Ctrl-Z mid-file",
       "FOO.ZIP      a\r\n\x1A"
       "BAR.ZIP      b\r\n",
       1},
      {"binary garbage", garbage, 0},
      {"garbage then entries", garbage.substr(0, 500) + "\r\nFOO.ZIP      late\r\n", 0},
  };
  for (const auto& c : cases) {
    ImportFixture f;
    f.WriteBbs({TestArea{}});
    f.AddUpload("FOO.ZIP", 10);
    f.AddUpload("BAR.ZIP", 20);
    f.WriteListing(c.listing);
    RunOutcome r = RunAll(f);
    EXPECT_EQ(r.status, 0) << c.what;
    ASSERT_FALSE(r.log.empty()) << c.what;
    // The mark of the summary: the run came to its end instead of stopping on the way.
    EXPECT_EQ(r.log.back()[0], '~') << c.what;
    const auto dir_bytes = ReadFileBytes(f.root() + "/DATA/UTIL.DIR").size();
    // A record half-written would leave a remainder. Two whole records are 292 bytes, and 292 %
    // 146 is 0.
    EXPECT_EQ(dir_bytes % 146, 0u) << c.what;
    if (c.imported > 0) {
      EXPECT_GE(dir_bytes / 146, c.imported) << c.what;
    }
    // No EXTENDED.DAT counts as an empty one. The pointer check below then demands a value under
    // 0, so no entry may point at a record that does not exist.
    const auto ext_bytes = ReadFileIfExists(f.root() + "/DATA/EXTENDED.DAT").value_or("").size();
    EXPECT_EQ(ext_bytes % 204, 0u) << c.what;
    for (const auto& e : ReadRecordsFrom<FileEntryRecord>(f.root() + "/DATA/UTIL.DIR")) {
      EXPECT_LE(e.bytes()[13], 60) << c.what;  // the description's length byte
      EXPECT_LT(e.ExtPointer(), static_cast<int32_t>(ext_bytes / 204)) << c.what;
    }
  }
}

}  // namespace
}  // namespace mrl

namespace mrl {
namespace {

// Listings written on the host: a bare line feed ends a line as a CR LF
// does; CR LF and bare CR read as they always have.
TEST(RunDriver, ListingLineEndsTable) {
  struct Want {
    std::string name, description;
    std::vector<std::string> ext;  // empty: no extended record
  };
  struct Case {
    const char* what;
    std::string listing;
    std::vector<Want> want;
  };
  // The last entry is a name alone, and its description is one blank, not an empty string.
  const std::vector<Want> all = {{"FOO     .ZIP", "First file", {}},
                                 {"BAR     .ZIP", "Second file", {"more text", "last text"}},
                                 {"BAZ     .ZIP", " ", {}}};
  const Case cases[] = {
      {"CR LF",
       "FOO.ZIP      First file\r\nBAR.ZIP      Second file\r\n             + more text\r\n"
       "             + last text\r\nBAZ.ZIP\r\n",
       all},
      {"LF only",
       "FOO.ZIP      First file\nBAR.ZIP      Second file\n             + more text\n"
       "             + last text\nBAZ.ZIP\n",
       all},
      {"mixed",
       "FOO.ZIP      First file\nBAR.ZIP      Second file\r\n             + more text\n"
       "             + last text\r\nBAZ.ZIP\n",
       all},
      {"bare CR",
       "FOO.ZIP      First file\rBAR.ZIP      Second file\r             + more text\r"
       "             + last text\rBAZ.ZIP\r",
       all},
      {"LF, no end on the last line", "FOO.ZIP      First file\nBAZ.ZIP", {all[0], all[2]}},
      {"a name alone before the next", "BAZ.ZIP\nFOO.ZIP      First file\n", {all[2], all[0]}},
      {"a name alone, bare CR", "BAZ.ZIP\rFOO.ZIP      First file\r", {all[2], all[0]}},
      {"a bare marker line",
       "BAR.ZIP      Second file\n             +\nFOO.ZIP      First file\n",
       {{"BAR     .ZIP", "Second file", {""}}, all[0]}},
  };
  for (const Case& c : cases) {
    ImportFixture f;
    f.WriteBbs({TestArea{}});
    for (const char* name : {"FOO.ZIP", "BAR.ZIP", "BAZ.ZIP"}) f.AddUpload(name, 10);
    f.WriteListing(c.listing);
    RunOutcome r = RunAll(f);
    EXPECT_EQ(r.status, 0) << c.what;
    const auto dir = ReadRecordsFrom<FileEntryRecord>(f.root() + "/DATA/UTIL.DIR");
    const std::string ext_path = f.root() + "/DATA/EXTENDED.DAT";
    // The file may not exist when no entry of the case has continuation lines, so it is looked for
    // before it is read.
    const auto ext = fs::exists(ext_path) ? ReadRecordsFrom<ExtendedRecord>(ext_path)
                                          : std::vector<ExtendedRecord>{};
    ASSERT_EQ(dir.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < dir.size(); ++i) {
      EXPECT_EQ(dir[i].FileName(), c.want[i].name) << c.what;
      EXPECT_EQ(dir[i].Description(), c.want[i].description) << c.what;
      // A bare "+" is wanted as a list holding one empty string, which is not an empty list: such
      // an entry still has an extended record, with blank lines in it.
      if (c.want[i].ext.empty()) {
        EXPECT_EQ(dir[i].ExtPointer(), -1) << c.what;
        continue;
      }
      ASSERT_GE(dir[i].ExtPointer(), 0) << c.what;
      ASSERT_LT(static_cast<size_t>(dir[i].ExtPointer()), ext.size()) << c.what;
      for (size_t k = 0; k < 4; ++k) {
        const std::string want = k < c.want[i].ext.size() ? c.want[i].ext[k] : "";
        EXPECT_EQ(ext[static_cast<size_t>(dir[i].ExtPointer())].ExtLine(static_cast<int>(k) + 1),
                  want)
            << c.what;
      }
    }
    EXPECT_FALSE(Exists(f.root() + "/FILES/FILES.BBS")) << c.what;
  }
}

// A listing that is MORLEND.LOG itself would be read while it grows.
TEST(RunDriver, ListingThatIsTheLogIsNotRead) {
  // Once as a symbolic link and once as a hard link. A hard link is a name like any other, so
  // following links or comparing paths would not show that it is the log.
  for (const bool hard : {false, true}) {
    ImportFixture f;
    f.WriteBbs({TestArea{}});
    f.AddUpload("FOO.ZIP", 10);
    WriteFileBytes(f.root() + "/MORLEND.LOG",
                   "FOO.ZIP      an old line that looks like an entry\r\n");
    const std::string listing = f.root() + "/FILES/FILES.BBS";
    // The target of the symbolic link is taken from the directory the link lies in, so ".." leads
    // from FILES to the root, where the log is. Both calls give 0 on success.
    ASSERT_EQ(hard ? link((f.root() + "/MORLEND.LOG").c_str(), listing.c_str())
                   : symlink("../MORLEND.LOG", listing.c_str()),
              0);
    RunOutcome r = RunAll(f);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(f.Row(4), "Processing:                 Utilities - No files") << hard;
    EXPECT_EQ(r.log, (std::vector<std::string>{
                         "-|Failed   FILES\\FILES.BBS is MORLEND.LOG itself: not read.",
                         "~|0 file(s) uploaded and 0 duplicate(s).",
                     }))
        << hard;
    EXPECT_TRUE(ReadRecordsFrom<FileEntryRecord>(f.root() + "/DATA/UTIL.DIR").empty());
    // symlink_status looks at the link itself; exists on the path alone would follow it and tell
    // of the log instead.
    EXPECT_TRUE(fs::exists(fs::symlink_status(listing))) << "the listing is kept";
  }
}

// Names from a listing reach the SysOp's terminal through the log: control
// bytes go there as "?", while the record and the screen keep them.
TEST(RunDriver, ControlBytesFromAListingAreQuestionMarksInTheLog) {
  ImportFixture f;
  TestArea area;
  area.known = {"DUP\x07    .ZIP"};
  f.WriteBbs({area});
  f.AddUpload("A\x1b[2J.ZIP", 10);
  // One name for each kind of log line: an import with ESC, a duplicate with BEL and a missing
  // file with DEL, which is a control byte although it lies above the blanks.
  f.WriteListing("A\x1b[2J.ZIP   esc\r\nDUP\x07.ZIP     bel\r\nGONE\x7f.ZIP    del\r\n");
  RunOutcome r = RunAll(f);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.log, (std::vector<std::string>{
                       "+|Processed A?[2J.ZIP     10 bytes in   Utilities",
                       "-|Failed  DUP?.ZIP     is a duplicate.",
                       "-|Failed   GONE?.ZIP    does not exist.",
                       "-|Kept     1 line(s) of missing files in FILES\\FILES.REJ.",
                       "~|1 file(s) uploaded and 1 duplicate(s).",
                   }));
  for (const char c : f.LogText()) {
    // char may be signed, and a byte of 0x80 or more would then be negative and fail the
    // comparison with 0x20. Below 0x20 just CR and LF may occur, as line ends.
    const auto byte = static_cast<uint8_t>(c);
    EXPECT_TRUE(byte >= 0x20 ? byte != 0x7F : (c == '\r' || c == '\n')) << int(byte);
  }
  const auto dir = ReadRecordsFrom<FileEntryRecord>(f.root() + "/DATA/UTIL.DIR");
  ASSERT_EQ(dir.size(), 2u);
  // The record holds the ESC byte itself, and the five characters before the dot are filled up to
  // eight with blanks.
  EXPECT_EQ(dir[1].FileName(), "A\x1b[2J   .ZIP");
}

}  // namespace
}  // namespace mrl
