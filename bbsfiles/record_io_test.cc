#include "bbsfiles/record_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bbsfiles/file_entry_record.h"
#include "runtime/clock.h"
#include "runtime/dos.h"
#include "runtime/error.h"
#include "runtime/file_system.h"

namespace mrl {
namespace {

class RecordIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("mrl_record_io_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Name(const char* file) const { return (dir_ / file).string(); }

  std::filesystem::path dir_;
  FixedClock clock_{LocalDateTime{}};
  Dos dos_{RealFileSystem(), clock_};
};

TEST_F(RecordIoTest, RecordsGoToDiskWholeAndComeBackEqual) {
  FileEntryRecord first, second;
  first.SetFileName("FOO     .ZIP");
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
  EXPECT_EQ(std::filesystem::file_size(dir_ / "AREA.DIR"), 2 * FileEntryRecord::kSize);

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
  std::ofstream(dir_ / "SHORT.DIR", std::ios::binary) << std::string(145, 'x');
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
