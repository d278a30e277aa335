#include "runtime/record_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "runtime/error.h"
#include "testing/faulty_file_system.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

class RecordFileTest : public ::testing::Test {
 protected:
  std::string Name(const std::string& relative) { return dir_.Join(relative); }

  TempDir dir_;
  FixedClock clock_{LocalDateTime{}};
  Dos dos_{RealFileSystem(), clock_};
};

uint16_t CodeOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RunError& error) {
    return error.code();
  }
  return 0;
}

TEST_F(RecordFileTest, OpenRefusals) {
  dir_.WriteFile("RO.DAT", "1234");
  dir_.Chmod("RO.DAT", 0444);
  dir_.MakeDir("DIR.DAT");
  dir_.MakeDir("Locked");
  dir_.WriteFile("Locked/IN.DAT", "1234");
  dir_.Chmod("Locked", 0555);
  const struct {
    const char* name;
    int open;
    int create;
  } cases[] = {
      {"MISSING.DAT", 2, 0},
      {"NOPE/X.DAT", 3, 3},
      {"RO.DAT", 5, 5},  // refused even for root
      {"DIR.DAT", 5, 5},
      {"Locked/IN.DAT", 0, 0},   // an existing file in a read-only directory is writable
      {"Locked/NEW.DAT", 2, 5},  // but no new entry there
  };
  for (const auto& c : cases) {
    RecordFile open(dos_, Name(c.name), 4);
    EXPECT_EQ(open.TryOpen(), c.open) << c.name;
    EXPECT_EQ(open.is_open(), c.open == 0);
    RecordFile create(dos_, Name(c.name), 4);
    EXPECT_EQ(create.TryCreate(), c.create) << c.name;
  }
  EXPECT_EQ(dir_.ReadFile("RO.DAT"), "1234");
  RecordFile missing(dos_, Name("ABSENT.DAT"), 4);
  EXPECT_EQ(CodeOf([&] { missing.Open(); }), 2);
  EXPECT_EQ(missing.TryClose(), 103);
}

TEST_F(RecordFileTest, SizeInWholeRecordsAndReadPastEnd) {
  dir_.WriteFile("R.DAT", "AAAABBBBCCCCdd");  // three records and a partial tail
  RecordFile file(dos_, Name("r.dat"), 4);
  ASSERT_EQ(file.TryOpen(), 0);
  EXPECT_EQ(file.Size(), 3u);
  std::vector<uint8_t> record(4);
  file.Seek(1);
  file.Read(record);
  EXPECT_EQ(std::string(record.begin(), record.end()), "BBBB");
  EXPECT_EQ(file.Position(), 2u);
  EXPECT_FALSE(file.Eof());
  file.Read(record);
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(CodeOf([&] { file.Read(record); }), 100);  // the partial tail
  EXPECT_EQ(file.Position(), 3u);
  file.Seek(7);
  EXPECT_EQ(CodeOf([&] { file.Read(record); }), 100);
  file.Seek(2);
  file.Read(record);
  EXPECT_EQ(std::string(record.begin(), record.end()), "CCCC");
}

TEST_F(RecordFileTest, WriteAppendTruncate) {
  RecordFile file(dos_, Name("W.DAT"), 3);
  file.Create();
  for (const char* text : {"one", "two", "six"}) {
    file.Write(std::span(reinterpret_cast<const uint8_t*>(text), 3));
  }
  EXPECT_EQ(dir_.ReadFile("W.DAT"), "onetwosix");  // written through at once
  file.Seek(1);
  file.Write(std::span(reinterpret_cast<const uint8_t*>("TWO"), 3));
  file.Truncate();
  EXPECT_EQ(file.Size(), 2u);
  file.Close();
  EXPECT_EQ(dir_.ReadFile("W.DAT"), "oneTWO");

  // Create empties an existing file.
  RecordFile again(dos_, Name("W.DAT"), 3);
  again.Create();
  EXPECT_EQ(again.Size(), 0u);
}

TEST_F(RecordFileTest, ByteFileWithRecordSizeOne) {
  dir_.WriteFile("B.BIN", "12345");
  RecordFile file(dos_, Name("B.BIN"), 1);
  file.Open();
  EXPECT_EQ(file.Size(), 5u);
}

TEST_F(RecordFileTest, FullDiskGives101AndKeepsWholeRecords) {
  FaultyFileSystem faulty(RealFileSystem());
  Dos dos(faulty, clock_);
  const uint8_t record[4] = {'a', 'b', 'c', 'd'};

  RecordFile file(dos, Name("F.DAT"), 4);
  file.Create();
  faulty.FailWritesAfter(2);
  file.Write(record);
  file.Write(record);
  const uint32_t line = SourceLocation::current().line() + 2;
  try {
    file.Write(record);
    FAIL();
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), 101);
    EXPECT_EQ(error.where().second, line);
  }
  EXPECT_EQ(faulty.write_calls(), 3);  // one host call per record
  EXPECT_EQ(file.Size(), 2u);
  EXPECT_EQ(dir_.ReadFile("F.DAT").size(), 8u);

  // A write cut short leaves no partial record behind.
  faulty.Heal();
  faulty.LimitBytesWritten(faulty.bytes_written() + 6);
  file.Write(record);
  EXPECT_EQ(CodeOf([&] { file.Write(record); }), 101);
  EXPECT_EQ(dir_.ReadFile("F.DAT").size(), 12u);
  EXPECT_EQ(file.Position(), 3u);
}

TEST_F(RecordFileTest, OpenFailuresMapToDosNumbers) {
  dir_.WriteFile("X.DAT", "");
  FaultyFileSystem faulty(RealFileSystem());
  Dos dos(faulty, clock_);
  const struct {
    int err;
    int code;
  } cases[] = {{EMFILE, 4}, {EACCES, 5}, {EIO, 162}};
  for (const auto& c : cases) {
    faulty.FailOpen("X.DAT", c.err);
    RecordFile file(dos, Name("X.DAT"), 4);
    EXPECT_EQ(file.TryOpen(), c.code) << c.err;
  }
}

}  // namespace
}  // namespace mrl
