// MORLEND as a SysOp runs it: in a terminal, in a pipe, under a signal.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "testing/files.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"
#include "tests/e2e_bbs.h"
#include "tools/bbs_tree.h"

namespace mrl::e2e {
namespace {

namespace fs = std::filesystem;

// The codes |14, ^3 and |07 take up no column, which leaves "Utilities!". The second name is
// longer than the 25 columns the area line has for it, so the pair covers both padding and
// cutting.
const std::string kTen = "|14Utilit^3ies|07!";                   // 10 visible
const std::string kThirty = "^1ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";  // 30 visible

// The first area has two listed uploads and the second none, so one run shows both endings of an
// area line, the count and "No files".
void MakeTree(BbsTree& bbs) {
  WriteBbsWithAreas(bbs, {{kTen, "TEN", "FILES\\TEN\\"}, {kThirty, "THIRTY", "FILES\\THIRTY\\"}});
  bbs.WriteConfig();
  bbs.WriteUpload("FILES\\TEN\\FOO.ZIP", 1234);
  bbs.WriteUpload("FILES\\TEN\\BAR.ZIP", 99);
  bbs.WriteFile("FILES\\TEN\\FILES.BBS", "FOO.ZIP      First file\r\nBAR.ZIP      Second\r\n");
}

TEST(MorlendTerminal, BannerAreaLinesAndSummaryAt80x25) {
  if (!HaveCommand("tmux")) GTEST_SKIP() << "tmux missing";
  TempDir t;
  BbsTree bbs(t.path());
  MakeTree(bbs);
  TmuxSession tmux(BuiltProgram("morlend"), t.path());
  ASSERT_TRUE(tmux.ok());
  // The screen is captured only once the program has ended; earlier, the count being rewritten in
  // place could be caught halfway.
  ASSERT_GE(tmux.WaitForExit(), 0);
  const auto rows = tmux.Capture();
  std::string screen;
  for (const auto& row : rows) screen += row + "\n";
  SCOPED_TRACE(screen);
  // The 20 characters of the banner are centred the way the summary is below: (80 - 20) / 2 - 1 =
  // 29.
  EXPECT_EQ(rows[0].find("Morlend version 1.01"), 29u) << rows[0];
  EXPECT_EQ(rows[1].find_first_not_of(' '), 4u) << rows[1];
  EXPECT_EQ(rows[2], "");
  EXPECT_EQ(rows[3], "Processing:                Utilities! - 2");
  // The name is right-aligned in its 25 columns: 12 for "Processing: " and 15 blanks put its first
  // letter at 27.
  EXPECT_EQ(rows[3].find("Utilities!"), 27u);
  EXPECT_EQ(rows[4], "Processing: ABCDEFGHIJKLMNOPQRSTUVWXY - No files");
  const std::string summary = "2 file(s) uploaded and 0 duplicate(s).";
  // The summary has 38 characters, so it starts at (80 - 38) / 2 - 1 = 20, counted from 0.
  EXPECT_EQ(rows[6].find(summary), (80 - summary.size()) / 2 - 1) << rows[6];
  // Colours reach the terminal.
  bool coloured = false;
  // A second capture that keeps the escape sequences; the plain one above is without them, or the
  // exact comparisons of its rows would fail.
  for (const auto& row : tmux.Capture(true)) coloured |= row.find("\x1b[") != std::string::npos;
  EXPECT_TRUE(coloured);
}

TEST(MorlendPipe, PlainLinesWithoutEscapes) {
  TempDir t;
  BbsTree bbs(t.path());
  MakeTree(bbs);
  ProcessResult r = RunProcess({BuiltProgram("morlend")}, t.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.find('\x1b'), std::string::npos);
  EXPECT_NE(r.output.find("Morlend version 1.01"), std::string::npos) << r.output;
  // The newline directly after the text proves that no padding or cursor movement follows when the
  // output is not a terminal.
  EXPECT_NE(r.output.find("Processing:                Utilities! - 2\n"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Processing: ABCDEFGHIJKLMNOPQRSTUVWXY - No files\n"), std::string::npos);
  EXPECT_NE(r.output.find("2 file(s) uploaded and 0 duplicate(s)."), std::string::npos);
  // The count rewritten in place appears once, with its final value.
  EXPECT_EQ(r.output.find("Utilities! - 1"), std::string::npos);
}

class MorlendSignals : public ::testing::TestWithParam<int> {};

// Ctrl-C from a terminal, and an end from a scheduler or a hang-up.
INSTANTIATE_TEST_SUITE_P(EverySignal, MorlendSignals, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

TEST_P(MorlendSignals, InterruptedImportLosesNothingAndResumes) {
  TempDir t;
  BbsTree bbs(t.path());
  // Enough files that the signal normally arrives while many are still to come.
  const int kFiles = 3000;
  // Each description needs a second line and has a continuation line as well, so every entry must
  // own an extended record. The pointer check below relies on that.
  WriteBigArea(
      bbs, kFiles, [](int i) { return 10 + i % 50; },
      [](int) {
        return "a description that runs long enough to need a second line, and more\r\n"
               "             + one continuation line";
      });
  const std::string dir = t.path() + "/DATA/BIG.DIR";
  const int pid = StartProcess({BuiltProgram("morlend")}, t.path(), t.path() + "/out.txt");
  // Interrupt once the import is under way.
  WaitForEntries(dir, 20);
  kill(pid, GetParam());
  // An interrupted run still ends in order, with status 0.
  EXPECT_EQ(WaitProcess(pid), 0);

  const auto size = fs::file_size(dir);
  // A .DIR record has 146 bytes and an extended record 204. A remainder would mean that the signal
  // had cut a record in two, as 20 whole entries make exactly 2920 bytes.
  ASSERT_EQ(size % 146, 0u);
  const auto imported = bbs.ReadDir("BIG");
  const auto extended = bbs.ReadExtended();
  ASSERT_EQ(fs::file_size(t.path() + "/DATA/EXTENDED.DAT") % 204, 0u);
  // An entry that points past the end of EXTENDED.DAT would have reached the disk without its
  // extended lines. The sign is tested first, since the cast would turn a negative pointer into a
  // huge number.
  for (const auto& e : imported) {
    ASSERT_GE(e.ExtPointer(), 0);
    ASSERT_LT(static_cast<size_t>(e.ExtPointer()), extended.size());
  }
  // The listing has to outlive the interruption, because the next run takes the remaining
  // descriptions from it.
  EXPECT_TRUE(bbs.Exists("FILES\\FILES.BBS"));
  const std::string log = bbs.ReadFile("MORLEND.LOG");
  RecordProperty("imported_before_signal", static_cast<int>(imported.size()));
  // The signal can also arrive after the last entry; the run is then complete and there is no
  // abort to look for in the log.
  if (imported.size() < static_cast<size_t>(kFiles)) {
    EXPECT_NE(log.find("  Ctrl-Break Abort\r\n"), std::string::npos);
    EXPECT_NE(
        log.find(std::to_string(imported.size()) + " file(s) uploaded and 0 duplicate(s).\r\n\r\n"),
        std::string::npos);
  }

  // The second run meets every upload again and counts those already imported as duplicates. With
  // 120 entries before the signal it must report 2880 uploaded and 120 duplicates, and the area
  // must hold 3000.
  ProcessResult again = RunProcess({BuiltProgram("morlend")}, t.path());
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(bbs.ReadDir("BIG").size(), static_cast<size_t>(kFiles));
  EXPECT_NE(again.output.find(std::to_string(kFiles - imported.size()) + " file(s) uploaded and " +
                              std::to_string(imported.size()) + " duplicate(s)."),
            std::string::npos)
      << again.output;
}

// The whole run takes its date from the local clock through the C library,
// so faketime can fix it.
TEST(MorlendClock, FakedDateReachesRecordsAndLog) {
  if (!HaveCommand("faketime")) GTEST_SKIP() << "faketime missing";
  TempDir t;
  BbsTree bbs(t.path());
  MakeTree(bbs);
  // faketime preloads its library; a sanitizer build must let it go first.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Options already set are kept in front, joined by a colon. The variable is passed through env,
  // so only the child process sees the change.
  const std::string asan_options = std::string("ASAN_OPTIONS=") +
                                   (asan ? std::string(asan) + ":" : "") +
                                   "verify_asan_link_order=0";
  ProcessResult r = RunProcess(
      {"/usr/bin/env", asan_options, "faketime", "1994-06-15 09:05:03", BuiltProgram("morlend")},
      t.path());
  ASSERT_EQ(r.status, 0) << r.output;
  const auto entries = bbs.ReadDir("TEN");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].DateText(), "06/15/94");
  // The number counts days from 1 January 1985: nine years with two leap days make 3287, and 15
  // June lies 165 days into 1994.
  EXPECT_EQ(entries[0].DayNumber(), 3452);
  const std::string log = bbs.ReadFile("MORLEND.LOG");
  // rfind with position 0 matches only at the very start of the log. The last digit of the seconds
  // is left open, because the faked clock runs on from 09:05:03 while the program starts.
  EXPECT_EQ(log.rfind("\r\n----------  Wed  Jun 15 1994\r\n+ 09:05:0", 0), 0u) << log;
}

// Runs the three programs one after the other on one tree: each needs what the one before it left
// in the sample directory.
TEST(SampleBbs, MakesImportsAndLists) {
  TempDir t;
  const std::string sample = t.path() + "/sample";
  ASSERT_EQ(RunProcess({BuiltProgram("make-sample-bbs"), sample}, t.path()).status, 0);
  ProcessResult run = RunProcess({BuiltProgram("morlend")}, sample);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("file(s) uploaded and"), std::string::npos) << run.output;
  ProcessResult list = RunProcess({BuiltProgram("mrllist")}, sample);
  EXPECT_EQ(list.status, 0) << list.output;
  EXPECT_FALSE(list.output.empty());
}

}  // namespace
}  // namespace mrl::e2e
