/*
 * Runs listing text through the reader and BuildEntry against a fixture's files on disk, then
 * reads back what the run left in UTIL.DIR, EXTENDED.DAT and the log. ReadNewEntry brings the run
 * state to the point where the reader hands over; BuildOne goes on through BuildEntry, closes the
 * directory file and the log, and collects the result in a Built. Tests that expect a RunError, or
 * that change files between reading and building, call BuildEntry themselves and look at the run
 * state it leaves.
 */
#include "import/entry_builder.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "import/listing_reader.h"
#include "testing/import_fixture.h"

namespace mrl {
namespace {

TEST(StripFormFeeds, KeepsLength) {
  // The literal is split because a hex escape takes in all the hex digits that follow it: in one
  // piece, the b would become part of the escape.
  std::string s =
      "a\x0C"
      "b\x0C";
  StripFormFeeds(s);
  // The length 4 is given because a string built from the bare literal would end at its first NUL
  // and hold just "a".
  EXPECT_EQ(s, std::string("a\0b\0", 4));
}

// One new entry built through the listing reader, the way the run does.
struct Built {
  FileEntryRecord entry;
  // Stays empty when the run left no EXTENDED.DAT.
  std::vector<ExtendedRecord> extended;
  std::vector<std::string> log;
};

// FOO.ZIP of the given size read from the listing up to BuildEntry.
RunContext& ReadNewEntry(ImportFixture& f, const std::string& listing, size_t size = 10) {
  // The upload has to exist before the listing is read: the reader tests for it and leaves it open
  // in the run state for BuildEntry.
  f.AddUpload("FOO.ZIP", size);
  f.WriteListing(listing);
  RunContext& run = f.OpenListing();
  // EXPECT rather than ASSERT, which returns without a value and so doesn't compile in a function
  // that returns one.
  EXPECT_EQ(ReadListingEntry(run), ListingVerdict::kNew);
  // BuildEntry takes the description and the extended lines from the run state, so both of these
  // steps have to come before it.
  SplitDescriptionInto(run.state);
  ReadContinuationLines(run);
  return run;
}

// Takes the last record of UTIL.DIR as the new entry, so records that were there before don't
// disturb it. With empty args the uploader number comes out as 1.
Built BuildOne(ImportFixture& f, const std::string& listing, size_t size,
               const std::string& args = "") {
  RunContext& run = ReadNewEntry(f, listing, size);
  run.state.UploaderArgument = args;
  BuildEntry(run);
  f.state().DirFile->Close();
  f.CloseLog();
  Built b;
  auto records = ReadRecordsFrom<FileEntryRecord>(f.root() + "/DATA/UTIL.DIR");
  EXPECT_FALSE(records.empty());
  // The EXPECT above doesn't end the function, and back() on an empty vector is undefined.
  if (!records.empty()) b.entry = records.back();
  // EXTENDED.DAT is made only by the first long description.
  if (ReadFileIfExists(f.root() + "/DATA/EXTENDED.DAT")) {
    b.extended = ReadRecordsFrom<ExtendedRecord>(f.root() + "/DATA/EXTENDED.DAT");
  }
  b.log = f.LogEventTexts();
  return b;
}

TEST(BuildEntry, WritesEveryFieldOfAPlainEntry) {
  ImportFixture f;
  f.SetUpArea({});
  Built b = BuildOne(f, "FOO.ZIP      First file\r\n", 1234);
  const FileEntryRecord& e = b.entry;
  EXPECT_EQ(e.FileName(), "FOO     .ZIP");
  EXPECT_EQ(e.Description(), "First file");
  EXPECT_EQ(e.FilePoints(), 1);
  EXPECT_EQ(e.Reserved76(), 0);
  // The record keeps the size as whole 128-byte blocks and a tail: 1234 is 9 * 128 + 82.
  EXPECT_EQ(e.TailBytes(), 1234 % 128);
  EXPECT_EQ(e.Blocks(), 1234 / 128);
  EXPECT_EQ(e.UploaderNum(), 1);
  EXPECT_EQ(e.UploaderName(), "Sam Sysop");
  EXPECT_EQ(e.DateText(), "06/15/94");
  EXPECT_EQ(e.DayNumber(), 3452);
  EXPECT_EQ(e.ExtPointer(), -1);
  // A 32-bit -1 is four 0xFF bytes. Looking at the raw bytes at both ends shows that the pointer
  // is stored in its full width.
  EXPECT_EQ(e.bytes()[131], 0xFF);
  EXPECT_EQ(e.bytes()[134], 0xFF);
  EXPECT_EQ(e.Reserved135(), 0);
  EXPECT_TRUE(b.extended.empty());
  EXPECT_EQ(b.log, std::vector<std::string>{"+|Processed FOO.ZIP       1234 bytes in   Utilities"});
  EXPECT_EQ(f.state().AreaCount, 1);
  EXPECT_EQ(f.state().UploadedCount, 1);
}

// Points are whole kilobytes over the divisor, rounded down: 300000 / 2 = 150000, and 150000 /
// 1024 gives 146. The same size is 2343 blocks of 128 bytes and a tail of 96. 1000 bytes stay
// below one point, and a divisor of 0 gives none.
TEST(BuildEntry, SizesAndPoints) {
  struct Case {
    size_t size;
    uint8_t divisor;
    int16_t points;
    uint8_t tail;
    uint16_t blocks;
  } cases[] = {
      {1000, 1, 0, 104, 7},
      {300000, 2, 146, 96, 2343},
      {0, 1, 0, 0, 0},
      {5000, 0, 0, 8, 39},
  };
  for (const auto& c : cases) {
    ImportFixture f;
    f.general.SetPointDivisor(c.divisor);
    f.SetUpArea({});
    Built b = BuildOne(f, "FOO.ZIP      x\r\n", c.size);
    EXPECT_EQ(b.entry.FilePoints(), c.points) << c.size;
    EXPECT_EQ(b.entry.TailBytes(), c.tail) << c.size;
    EXPECT_EQ(b.entry.Blocks(), c.blocks) << c.size;
  }
}

// With 40 users the records run from 0 to 39, so 39 is the last number with a name of its own; 40,
// 250 and -3 take the name in record 1. The entry still stores the number as it was given, so
// number and name can belong to different users.
TEST(BuildEntry, UploaderFallsBackToRecordOne) {
  struct Case {
    std::string arg;
    int users;
    int16_t num;
    std::string name;
  } cases[] = {
      {"", 40, 1, "Sam Sysop"},  {"250", 40, 250, "Sam Sysop"}, {"40", 40, 40, "Sam Sysop"},
      {"39", 40, 39, "User 39"}, {"-3", 40, -3, "Sam Sysop"},   {"0", 40, 0, "User 0"},
  };
  for (const auto& c : cases) {
    ImportFixture f;
    f.SetUpArea({});
    f.WriteBbs({TestArea{}}, c.users);
    Built b = BuildOne(f, "FOO.ZIP      x\r\n", 10, c.arg);
    EXPECT_EQ(b.entry.UploaderNum(), c.num) << c.arg;
    EXPECT_EQ(b.entry.UploaderName(), c.name) << c.arg;
  }
}

// One user means just record 0. The default uploader 1 isn't there, and the fallback is record 1
// again, so its read runs past the end and raises the error.
TEST(BuildEntry, UsersFileTooShortForTheFallbackFails) {
  ImportFixture f;
  f.SetUpArea({});
  f.WriteBbs({TestArea{}}, 1);
  RunContext& run = ReadNewEntry(f, "FOO.ZIP      x\r\n");
  try {
    BuildEntry(run);
    FAIL() << "expected a read past the end";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), dos::kReadPastEnd);
  }
  EXPECT_EQ(f.state().CurrentFileName, "DATA\\USERS.DAT");
  // The look-up comes before the .DIR write, so its failure leaves the directory empty.
  EXPECT_EQ(f.state().DirFile->Size(), 0u);
}

TEST(BuildEntry, ExtendedRecordCreatedTwiceOrAppended) {
  {
    ImportFixture f;
    f.SetUpArea({});
    Built b = BuildOne(f, "FOO.ZIP      d\r\n + one\r\n + two\r\n", 10);
    // The file didn't exist, so the record is written once on creation and once as the entry's
    // own, which is number 1.
    ASSERT_EQ(b.extended.size(), 2u);
    EXPECT_EQ(RecordBytes(b.extended[0]), RecordBytes(b.extended[1]));
    EXPECT_EQ(b.extended[1].ExtLine(1), "one");
    EXPECT_EQ(b.extended[1].ExtLine(2), "two");
    EXPECT_EQ(b.extended[1].ExtLine(3), "");
    EXPECT_EQ(b.entry.ExtPointer(), 1);
  }
  {
    ImportFixture f;
    f.SetUpArea({});
    // An empty file counts as existing: no copy is written on opening, and the first record gets
    // number 0.
    WriteFileBytes(f.root() + "/DATA/EXTENDED.DAT", "");
    Built b = BuildOne(f, "FOO.ZIP      d\r\n + one\r\n", 10);
    ASSERT_EQ(b.extended.size(), 1u);
    EXPECT_EQ(b.entry.ExtPointer(), 0);
  }
  {
    ImportFixture f;
    f.SetUpArea({});
    // Three whole records of 204 bytes are already there, so the new one is number 3 and the count
    // becomes 4.
    WriteFileBytes(f.root() + "/DATA/EXTENDED.DAT", std::string(3 * 204, 'e'));
    Built b = BuildOne(f, "FOO.ZIP      d\r\n + one\r\n", 10);
    ASSERT_EQ(b.extended.size(), 4u);
    EXPECT_EQ(b.entry.ExtPointer(), 3);
  }
}

TEST(BuildEntry, ListingFormFeedsStayInExtendedOnlyTheDescriptionIsCleaned) {
  ImportFixture f;
  f.SetUpArea({});
  Built b = BuildOne(f,
                     "FOO.ZIP      a\x0C"
                     "b\r\n + c\x0C"
                     "d\r\n",
                     10);
  EXPECT_EQ(b.entry.Description(), std::string("a\0b", 3));
  // Record 1 is the one the entry points to. Extended lines are cleaned just for the archive
  // source, so the form feed from the listing is still there.
  EXPECT_EQ(b.extended[1].ExtLine(1),
            "c\x0C"
            "d");
}

TEST(BuildEntry, CarriesTheBbsBytesOfTheLastRecordRead) {
  ImportFixture f;
  f.SetUpArea({});
  // An existing record whose last ten bytes the BBS filled.
  FileEntryRecord old;
  old.SetFileName("OLD     .ZIP");
  for (size_t i = 0; i < 10; ++i) old.bytes()[136 + i] = static_cast<uint8_t>(0xA0 + i);
  WriteFileBytes(f.root() + "/DATA/UTIL.DIR", RecordBytes(old));
  // Set up again now that UTIL.DIR holds the old record, so that the run opens the directory with
  // it in place.
  f.SetUpArea({});
  Built b = BuildOne(f, "FOO.ZIP      x\r\n", 10);
  // WriteEntry sets its own fields in the shared Entry and leaves bytes 136 to 145 as they were,
  // so they pass into the new record.
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(b.entry.bytes()[136 + i], 0xA0 + i);
}

// WriteEntry appends the extended record first, then measures the upload, looks up the uploader
// and writes the .DIR record last. A failure in between can leave an unused extended record but no
// entry with missing data.
TEST(BuildEntry, FailureBeforeTheWriteLeavesNoEntry) {
  ImportFixture f;
  f.SetUpArea({});
  RunContext& run = ReadNewEntry(f, "FOO.ZIP      d\r\n + ext\r\n");
  WriteFileBytes(f.root() + "/DATA/USERS.DAT", "");  // too short: the look-up fails
  EXPECT_THROW(BuildEntry(run), RunError);
  EXPECT_EQ(f.state().DirFile->Size(), 0u);
  // The extended record already appended stays, with nothing pointing to it.
  EXPECT_EQ(ReadRecordsFrom<ExtendedRecord>(f.root() + "/DATA/EXTENDED.DAT").size(), 2u);
}

// The upload's existence test leaves it open for the entry's size. Changed
// before the size is taken, the entry gets what opening it by name then
// gives: its new size, or that open's failure with nothing written.
TEST(BuildEntry, UploadChangedBetweenItsExistenceTestAndItsSize) {
  namespace fs = std::filesystem;
  struct Case {
    const char* label;
    std::function<void(const std::string& path)> change;
    int code;       // the failure, 0 none
    uint32_t size;  // the entry's size when none
  } cases[] = {
      {"unchanged", [](const std::string&) {}, 0, 1234},
      {"grown in place", [](const std::string& p) { WriteFileBytes(p, std::string(1300, 'g')); }, 0,
       1300},
      {"replaced by another file",
       [](const std::string& p) {
         // The rename puts a different file under the name while the held handle stays on the old
         // one, so the handle is dropped and the name opened again.
         WriteFileBytes(p + ".new", std::string(77, 'n'));
         fs::rename(p + ".new", p);
       },
       0, 77},
      {"removed", [](const std::string& p) { fs::remove(p); }, dos::kFileNotFound, 0},
      {"replaced by a directory",
       [](const std::string& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       dos::kAccessDenied, 0},
      // Uploads are measured for reading only, so a read-only one still imports.
      {"made read-only", [](const std::string& p) { ::chmod(p.c_str(), 0444); }, 0, 1234},
  };
  for (const Case& c : cases) {
    ImportFixture f;
    f.SetUpArea({});
    RunContext& run = ReadNewEntry(f, "FOO.ZIP      d\r\n", 1234);
    ASSERT_NE(f.state().Upload, nullptr) << c.label;
    c.change(f.root() + "/FILES/FOO.ZIP");
    // Opening the upload doesn't change CurrentFileName, so after a failure it must still be what
    // the reader left.
    const std::string current = f.state().CurrentFileName;
    int code = 0;
    try {
      BuildEntry(run);
    } catch (const RunError& e) {
      code = e.code();
      EXPECT_EQ(e.subject(), "FILES\\FOO.ZIP") << c.label;
    }
    EXPECT_EQ(code, c.code) << c.label;
    // The handle is moved out of the state before it is checked, so it is gone on success and on
    // failure alike, and the next entry can't pick it up.
    EXPECT_EQ(f.state().Upload, nullptr) << c.label;
    f.CloseLog();
    const std::vector<std::string> log = f.LogEventTexts();
    if (c.code != 0) {
      // As the open by name fails: before USERS.DAT, and no entry.
      EXPECT_EQ(f.state().CurrentFileName, current) << c.label;
      EXPECT_EQ(f.state().DirFile->Size(), 0u) << c.label;
      EXPECT_TRUE(log.empty()) << c.label;
      continue;
    }
    f.state().DirFile->Close();
    const auto records = ReadRecordsFrom<FileEntryRecord>(f.root() + "/DATA/UTIL.DIR");
    ASSERT_EQ(records.size(), 1u) << c.label;
    EXPECT_EQ(records[0].Blocks() * 128u + records[0].TailBytes(), c.size) << c.label;
    EXPECT_EQ(log, std::vector<std::string>{"+|Processed FOO.ZIP       " + std::to_string(c.size) +
                                            " bytes in   Utilities"})
        << c.label;
  }
}

// USERS.DAT and EXTENDED.DAT stay open from one entry to the next, and each
// entry still sees what the BBS wrote to them in between.
TEST(BuildEntry, FilesHeldAcrossEntriesAreReadAndMeasuredAfresh) {
  ImportFixture f;
  f.SetUpArea({});
  f.AddUpload("FOO.ZIP", 10);
  f.AddUpload("BAR.ZIP", 20);
  f.WriteListing("FOO.ZIP      d\r\n + one\r\nBAR.ZIP      d\r\n + two\r\n");
  RunContext& run = f.OpenListing();
  // An ASSERT in here leaves just the lambda, not the test.
  auto build_next = [&run] {
    ASSERT_EQ(ReadListingEntry(run), ListingVerdict::kNew);
    SplitDescriptionInto(run.state);
    ReadContinuationLines(run);
    BuildEntry(run);
  };
  build_next();
  ASSERT_NE(f.state().Users, nullptr);
  ASSERT_NE(f.state().ExtendedStore, nullptr);
  // Meanwhile the BBS renames the SysOp and appends an extended record.
  const std::string users_path = f.root() + "/DATA/USERS.DAT";
  std::string users = ReadFileBytes(users_path);
  UserRecord sysop(PreLayout());
  // User records are 1567 bytes long, so record 1, the default uploader's, starts at offset 1567.
  std::copy_n(users.begin() + 1567, 1567, sysop.bytes().begin());
  sysop.SetUserName("New Name");
  std::copy(sysop.bytes().begin(), sysop.bytes().end(), users.begin() + 1567);
  WriteFileBytes(users_path, users);
  const std::string ext_path = f.root() + "/DATA/EXTENDED.DAT";
  // The first entry left records 0 and 1; this adds record 2, so the second entry must land at 3.
  // A record count remembered from the first append would overwrite the BBS's record.
  WriteFileBytes(ext_path, ReadFileBytes(ext_path) + std::string(204, 'b'));
  build_next();
  f.state().DirFile->Close();
  const auto records = ReadRecordsFrom<FileEntryRecord>(f.root() + "/DATA/UTIL.DIR");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].UploaderName(), "Sam Sysop");
  EXPECT_EQ(records[1].UploaderName(), "New Name");
  EXPECT_EQ(records[0].ExtPointer(), 1);
  EXPECT_EQ(records[1].ExtPointer(), 3);
  const auto extended = ReadRecordsFrom<ExtendedRecord>(ext_path);
  ASSERT_EQ(extended.size(), 4u);
  EXPECT_EQ(extended[3].ExtLine(1), "two");
}

}  // namespace
}  // namespace mrl
