/*
 * Writes fixed-size records to a real file in a temporary directory and reads them back through
 * the same helpers. One test covers the round trip and the file's size, the other a file too short
 * for one record, which must raise the run's own error and not return a half-filled record.
 */
#include "bbsfiles/record_io.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "bbsfiles/file_entry_record.h"
#include "runtime/clock.h"
#include "runtime/dos.h"
#include "runtime/error.h"
#include "runtime/file_system.h"
#include "testing/fixed_clock.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

class RecordIoTest : public ::testing::Test {
 protected:
  std::string Name(const char* file) const { return dir_.Join(file); }

  TempDir dir_;
  FixedClock clock_{LocalDateTime{}};
  // Built from clock_, so it has to be declared after it.
  Dos dos_{RealFileSystem(), clock_};
};

TEST_F(RecordIoTest, RecordsGoToDiskWholeAndComeBackEqual) {
  FileEntryRecord first, second;
  first.SetFileName("FOO     .ZIP");
  // Fills bytes that no named setter reaches, so the comparison after reading covers them too.
  for (auto& b : first.BbsTail()) b = 0x5C;
  second.SetFileName("BAR     .ZIP");
  second.SetExtPointer(-1);
  {
    RecordFile f(dos_, Name("AREA.DIR"), FileEntryRecord::kSize);
    f.Create();
    WriteRecord(f, first);
    WriteRecord(f, second);
    f.Close();
  }
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(dir_.path()) / "AREA.DIR"),
            2 * FileEntryRecord::kSize);

  RecordFile f(dos_, Name("AREA.DIR"), FileEntryRecord::kSize);
  f.Open();
  FileEntryRecord got;
  ReadRecord(f, got);
  EXPECT_EQ(got, first);
  ReadRecord(f, got);
  EXPECT_EQ(got, second);
  f.Close();
}

TEST_F(RecordIoTest, PartialRecordIsAReadPastTheEnd) {
  // 145 bytes are one short of the 146-byte record.
  std::ofstream(std::filesystem::path(dir_.path()) / "SHORT.DIR", std::ios::binary)
      << std::string(145, 'x');
  RecordFile f(dos_, Name("SHORT.DIR"), FileEntryRecord::kSize);
  f.Open();
  FileEntryRecord got;
  try {
    ReadRecord(f, got);
    FAIL() << "no failure raised";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), dos::kReadPastEnd);
  }
}

}  // namespace
}  // namespace mrl
