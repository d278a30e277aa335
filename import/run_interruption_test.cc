// A whole run broken off at every point: a Ctrl-Break at each break check
// in turn, and a disk that fills at each point of the run's writes. The
// log holds whole lines only, every counted entry has its "+" line, and a
// rerun imports the rest with every file exactly once.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "import/morlend_app.h"
#include "runtime/ctrl_break.h"
#include "testing/faulty_file_system.h"
#include "testing/import_fixture.h"
#include "testing/run_log_check.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kAllFiles = {"FOO     .ZIP", "BAR     .ZIP", "BAZ     .ZIP",
                                            "QUX     .ZIP"};

// Two areas: the example listing (two new files, a duplicate, a missing
// one) and a second listing of two more files.
void MakeBbs(ImportFixture& f) {
  TestArea first;
  first.known = {"OLD     .ZIP"};
  TestArea second;
  second.name = "Second";
  second.file_name = "SECOND";
  second.download = "MORE\\";
  fs::create_directories(f.root() + "/MORE");
  f.WriteBbs({first, second});
  f.AddUpload("FOO.ZIP", 1234);
  f.AddUpload("BAR.ZIP", 300);
  f.WriteListing(kExampleListing);
  f.AddUpload("BAZ.ZIP", 10, "MORE");
  f.AddUpload("QUX.ZIP", 20, "MORE");
  f.WriteListing(
      "BAZ.ZIP      Third\r\nQUX.ZIP      Fourth, long enough to be split into an "
      "extended line after fifty\r\n",
      "MORE");
}

std::vector<FileEntryRecord> Entries(const ImportFixture& f) {
  std::vector<FileEntryRecord> all;
  for (const char* dir : {"/DATA/UTIL.DIR", "/DATA/SECOND.DIR"}) {
    const std::string path = f.root() + dir;
    if (!fs::exists(path)) continue;
    size_t trailing = 0;
    for (const auto& e : ReadRecordsFrom<FileEntryRecord>(path, &trailing)) all.push_back(e);
    EXPECT_EQ(trailing, 0u) << dir;
  }
  return all;
}

// Each file once, the known one kept, every extended pointer inside
// EXTENDED.DAT.
void ExpectEveryFileOnce(const ImportFixture& f, const std::string& what) {
  std::multiset<std::string> names;
  const std::string ext_path = f.root() + "/DATA/EXTENDED.DAT";
  size_t ext_trailing = 0;
  const size_t extended =
      fs::exists(ext_path) ? ReadRecordsFrom<ExtendedRecord>(ext_path, &ext_trailing).size() : 0;
  EXPECT_EQ(ext_trailing, 0u) << what;
  for (const auto& e : Entries(f)) {
    names.insert(e.FileName());
    EXPECT_LT(e.ExtPointer(), static_cast<int32_t>(extended)) << what;
  }
  std::multiset<std::string> want(kAllFiles.begin(), kAllFiles.end());
  want.insert("OLD     .ZIP");
  EXPECT_EQ(names, want) << what;
}

size_t NewEntries(const ImportFixture& f) { return Entries(f).size() - 1; }  // less the known one

class RunInterruption : public ::testing::Test {
 protected:
  void TearDown() override {
    BreakAtCheck(0);
    ClearBreak();
    SetBreakChecking(true);
  }
};

TEST_F(RunInterruption, BreakAtEveryCheck) {
  unsigned long checks = 0;
  {
    ImportFixture f;
    MakeBbs(f);
    BreakAtCheck(0);
    ASSERT_EQ(RunMorlend(f.dos(), f.console(), {}), 0);
    checks = BreakChecksMade();
    ExpectEveryFileOnce(f, "clean run");
  }
  ASSERT_GT(checks, 20u);
  RecordProperty("break_checks", static_cast<int>(checks));
  int broken = 0;
  for (unsigned long k = 1; k <= checks; ++k) {
    const std::string what = "break at check " + std::to_string(k);
    ImportFixture f;
    MakeBbs(f);
    BreakAtCheck(k);
    EXPECT_EQ(RunMorlend(f.dos(), f.console(), {}), 0) << what << ": the report completes";
    BreakAtCheck(0);
    ClearBreak();

    std::vector<LogBlock> blocks;
    std::string why;
    ASSERT_TRUE(ParseRunLog(f.LogText(), &blocks, &why)) << what << ": " << why;
    // A break before the log is open waits for it: every run has its block.
    {
      ASSERT_EQ(blocks.size(), 1u) << what;
      const LogBlock& block = blocks[0];
      EXPECT_TRUE(block.closed) << what;
      if (block.Has("X|Ctrl-Break Abort")) {
        ++broken;
        const int added = block.Count('+');
        EXPECT_EQ(static_cast<size_t>(added), NewEntries(f)) << what;
        EXPECT_EQ(block.events.back(),
                  "~|" + std::to_string(added) + " file(s) uploaded and " +
                      std::to_string(block.Has("-|Failed  OLD.ZIP      is a duplicate.") ? 1 : 0) +
                      " duplicate(s).")
            << what;
        EXPECT_EQ(block.events[block.events.size() - 2], "X|Ctrl-Break Abort") << what;
      }
    }
    // The rest comes with the next run.
    ASSERT_EQ(RunMorlend(f.dos(), f.console(), {}), 0) << what;
    ExpectEveryFileOnce(f, what);
    ASSERT_TRUE(ParseRunLog(f.LogText(), &blocks, &why)) << what << ": " << why;
    EXPECT_TRUE(blocks.back().closed) << what;
    EXPECT_FALSE(blocks.back().Has("X|Ctrl-Break Abort")) << what;
  }
  RecordProperty("runs_broken", broken);
  EXPECT_GT(broken, 10);
}

TEST_F(RunInterruption, DiskFullAtEveryPoint) {
  int64_t total = 0;
  std::string config;
  {
    ImportFixture f;
    MakeBbs(f);
    FaultyFileSystem faulty(RealFileSystem());
    Dos dos(faulty, f.clock());
    Console console;
    ASSERT_EQ(RunMorlend(dos, console, {}), 0);
    total = faulty.bytes_written();
  }
  ASSERT_GT(total, 100);
  std::vector<int64_t> budgets;
  for (int64_t b = 0; b < 40; ++b) budgets.push_back(b);
  for (int64_t i = 1; i < 60; ++i) budgets.push_back(total * i / 60 + i % 7);
  for (const int64_t budget : budgets) {
    const std::string what = "disk full after " + std::to_string(budget) + " bytes";
    ImportFixture f;
    MakeBbs(f);
    const std::string config_before = ReadFileBytes(f.root() + "/MORLEND.CFG");
    {
      FaultyFileSystem faulty(RealFileSystem());
      faulty.LimitBytesWritten(budget);
      Dos dos(faulty, f.clock());
      Console console;
      RunMorlend(dos, console, {});
    }
    std::vector<LogBlock> blocks;
    std::string why;
    ASSERT_TRUE(ParseRunLog(f.LogText(), &blocks, &why)) << what << ": " << why;
    EXPECT_EQ(ReadFileBytes(f.root() + "/MORLEND.CFG"), config_before) << what;
    EXPECT_FALSE(fs::exists(f.root() + "/MORLEND.CFG.$$$")) << what;
    for (const auto& e : Entries(f)) EXPECT_NE(e.FileName(), "") << what;

    // With room again, a rerun completes.
    ASSERT_EQ(RunMorlend(f.dos(), f.console(), {}), 0) << what;
    ExpectEveryFileOnce(f, what);
    ASSERT_TRUE(ParseRunLog(f.LogText(), &blocks, &why)) << what << ": " << why;
    ASSERT_FALSE(blocks.empty()) << what;
    EXPECT_TRUE(blocks.back().closed) << what;
  }
}

}  // namespace
}  // namespace mrl
