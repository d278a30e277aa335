// One run at a time: real MORLEND and MRLCFG processes on one BBS tree.
// The first run is held inside an archiver that waits for the test's word,
// so the runs overlap every time without depending on timing.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "packing/zip_writer.h"
#include "testing/files.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"
#include "tools/bbs_tree.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;

// Ends with its exit status, or -1 while running.
int Poll(int pid) {
  int status = 0;
  const pid_t r = waitpid(pid, &status, WNOHANG);
  if (r != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The log's lines without their time stamps.
std::string WithoutTimes(const std::string& log) {
  std::string out;
  size_t start = 0;
  for (size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = log.substr(start, end - start);
    if (line.size() >= 12 && line[1] == ' ' && line[4] == ':') line.replace(2, 8, "hh:mm:ss");
    out += line + "\n";
  }
  return out;
}

// A tree with two areas of uploads; the archiver (for the ZIP uploads)
// marks that it runs, then waits for GO.
void MakeTree(const std::string& root) {
  BbsTree bbs(root);
  bbs.WriteGeneral("DATA\\", "MSGS\\", "TEMP\\");
  bbs.WriteScheme();
  bbs.WriteAreas({{"First", "FIRST", "ONE\\"}, {"Second", "SECOND", "TWO\\"}});
  bbs.WriteUsers({{"Sam Sysop", "Sam"}});
  fs::create_directories(root + "/TEMP1");
  bbs.WriteFile("ONE\\A.ZIP", MakeZip({{"README", "x"}}));
  bbs.WriteUpload("ONE\\B.TXT", 50);
  bbs.WriteUpload("TWO\\C.TXT", 60);
  bbs.WriteFile("ONE\\FILES.BBS",
                "A.ZIP        First\r\nB.TXT        Second\r\n"
                "             + more\r\n");
  bbs.WriteFile("TWO\\FILES.BBS", "C.TXT        Third\r\n");
  const std::string archiver = root + "/WAIT.SH";
  WriteFileBytes(archiver, "#!/bin/sh\ntouch '" + root + "/RUNNING'\nn=0\nwhile [ ! -e '" + root +
                               "/GO' ] && [ $n -lt 3000 ]; do sleep 0.01; n=$((n+1)); done\n");
  chmod(archiver.c_str(), 0755);
  ConfigRecord config = ConfigRecord::Default();
  config.SetSearchFileId(1);
  config.SetPkunzipPath(archiver);
  bbs.WriteConfig(config);
}

std::string Contents(const std::string& root) {
  std::string all;
  for (const char* file : {"/DATA/FIRST.DIR", "/DATA/SECOND.DIR", "/DATA/EXTENDED.DAT"}) {
    all += std::string(file) + ":" + ReadFileIfExists(root + file).value_or("<none>") + "\n";
  }
  return all + WithoutTimes(ReadFileIfExists(root + "/MORLEND.LOG").value_or(""));
}

// Two MORLENDs started together in roots[0] and roots[1], their output in
// out: one waits inside the archiver; the other must give up meanwhile
// with status 1. The waiting one is then let go and must end with 0.
struct Race {
  int pids[2] = {-1, -1};
  int winner = -1;
  int loser = -1;
};

void RunRace(const std::string (&roots)[2], const std::string (&out)[2], Race* race) {
  for (int k = 0; k < 2; ++k)
    race->pids[k] = StartProcess({BuiltProgram("morlend")}, roots[k], out[k]);
  int status[2] = {-1, -1};
  for (int i = 0; i < 3000 && status[0] < 0 && status[1] < 0; ++i) {
    usleep(10000);
    for (int k = 0; k < 2; ++k) status[k] = Poll(race->pids[k]);
  }
  ASSERT_TRUE(status[0] >= 0 || status[1] >= 0);
  race->loser = status[0] >= 0 ? 0 : 1;
  race->winner = 1 - race->loser;
  EXPECT_EQ(status[race->loser], 1);
  ASSERT_TRUE(WaitForFile(roots[race->winner] + "/RUNNING"));
  WriteFileBytes(roots[race->winner] + "/GO", "");
  EXPECT_EQ(WaitProcess(race->pids[race->winner]), 0);
}

TEST(RunLock, TwoMorlendsAtOnceOneRunsTheOtherTouchesNothing) {
  TempDir tmp;
  // What one run alone leaves.
  const std::string alone = tmp.path() + "/alone";
  MakeTree(alone);
  WriteFileBytes(alone + "/GO", "");
  ASSERT_EQ(RunProcess({BuiltProgram("morlend")}, alone).status, 0);
  const std::string want = Contents(alone);

  for (int round = 0; round < 5; ++round) {
    const std::string root = tmp.path() + "/bbs" + std::to_string(round);
    MakeTree(root);
    const std::string out[2] = {tmp.path() + "/out0", tmp.path() + "/out1"};
    const std::string roots[2] = {root, root};
    Race race;
    {
      SCOPED_TRACE(round);
      RunRace(roots, out, &race);
    }
    if (::testing::Test::HasFatalFailure()) return;
    const int loser = race.loser;
    const int winner = race.winner;
    const int* pids = race.pids;

    const std::string said = ReadFileBytes(out[loser]);
    EXPECT_EQ(said, "morlend: the BBS directory " + root + " is in use by morlend (process " +
                        std::to_string(pids[winner]) + "); nothing was done.\n")
        << round;
    EXPECT_EQ(Contents(root), want) << round;
    fs::remove(root + "/GO");
    fs::remove(root + "/RUNNING");
  }
}

// Two main directories over one DATA directory (a copied BBS, a second
// node), started together: one imports, the other exits 1 having written
// nothing; every entry's extended record is its own.
TEST(RunLock, TwoMainDirectoriesOverOneDataDirectoryRunOneAtATime) {
  TempDir tmp;
  const std::string data = tmp.path() + "/shared/DATA";
  const std::string roots[2] = {tmp.path() + "/node1", tmp.path() + "/node2"};
  const std::string long_text =
      "a description long enough to be split into extended lines, twice over even, so "
      "that EXTENDED.DAT is written";
  for (const std::string& root : roots) {
    MakeTree(root);
    BbsTree bbs(root);
    bbs.WriteGeneral(data + "/", "MSGS\\", "TEMP\\");
  }
  {
    BbsTree bbs(roots[0]);
    bbs.WriteScheme();
    bbs.WriteAreas({{"First", "FIRST", "ONE\\"}, {"Second", "SECOND", "TWO\\"}});
    bbs.WriteUsers({{"Sam Sysop", "Sam"}});
  }
  for (int round = 0; round < 4; ++round) {
    for (int k = 0; k < 2; ++k) {
      BbsTree bbs(roots[k]);
      const std::string tag = std::to_string(round) + std::to_string(k);
      bbs.WriteUpload("ONE\\N" + tag + ".TXT", 50);
      bbs.WriteUpload("TWO\\M" + tag + ".TXT", 60);
      // A new ZIP each round: its archiver holds the run that gets the lock.
      bbs.WriteFile("ONE\\Z" + tag + ".ZIP", MakeZip({{"README", "x"}}));
      bbs.WriteFile("ONE\\FILES.BBS",
                    "Z" + tag + ".ZIP     First\r\nN" + tag + ".TXT     " + long_text + "\r\n");
      bbs.WriteFile("TWO\\FILES.BBS", "M" + tag + ".TXT     " + long_text + "\r\n");
      fs::remove(roots[k] + "/MORLEND.LOG");
    }
    const std::string out[2] = {tmp.path() + "/out0", tmp.path() + "/out1"};
    Race race;
    {
      SCOPED_TRACE(round);
      RunRace(roots, out, &race);
    }
    if (::testing::Test::HasFatalFailure()) return;
    const int loser = race.loser;
    const int winner = race.winner;
    const int* pids = race.pids;
    EXPECT_EQ(ReadFileBytes(out[loser]),
              "morlend: the BBS directory " + data + " is in use by morlend (process " +
                  std::to_string(pids[winner]) + "); nothing was done.\n")
        << round;
    EXPECT_FALSE(fs::exists(roots[loser] + "/MORLEND.LOG")) << round;
    EXPECT_TRUE(fs::exists(roots[loser] + "/ONE/FILES.BBS")) << round;
    EXPECT_FALSE(fs::exists(roots[winner] + "/ONE/FILES.BBS")) << round;
    // The one refused runs afterwards and imports its own.
    WriteFileBytes(roots[loser] + "/GO", "");
    EXPECT_EQ(RunProcess({BuiltProgram("morlend")}, roots[loser]).status, 0) << round;
    for (const std::string& root : roots) {
      fs::remove(root + "/GO");
      fs::remove(root + "/RUNNING");
    }
  }
  // Every extended record belongs to one entry, and each exists.
  BbsTree bbs(roots[0]);
  const size_t extended = bbs.ReadExtended().size();
  std::set<int32_t> pointers;
  size_t with_extended = 0;
  for (const char* area : {"FIRST", "SECOND"}) {
    for (const FileEntryRecord& entry : bbs.ReadDir(area)) {
      if (entry.ExtPointer() == FileEntryRecord::kNoExtended) continue;
      ++with_extended;
      EXPECT_GE(entry.ExtPointer(), 0) << entry.FileName();
      EXPECT_LT(static_cast<size_t>(entry.ExtPointer()), extended) << entry.FileName();
      EXPECT_TRUE(pointers.insert(entry.ExtPointer()).second) << entry.FileName();
    }
  }
  EXPECT_EQ(with_extended, 16u);
}

TEST(RunLock, MrlcfgAndMorlendExcludeEachOther) {
  if (!HaveCommand("tmux")) GTEST_SKIP() << "tmux is not installed";
  TempDir tmp;
  const std::string root = tmp.path() + "/bbs";
  MakeTree(root);
  {
    // MRLCFG open while MORLEND starts.
    TmuxSession mrlcfg(ShellQuote(BuiltProgram("mrlcfg")), root);
    ASSERT_TRUE(mrlcfg.ok());
    ASSERT_TRUE(mrlcfg.WaitFor("Q. Quit"));
    const ProcessResult r = RunProcess({BuiltProgram("morlend")}, root);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(
        r.output.find("morlend: the BBS directory " + root + " is in use by mrlcfg (process "),
        std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << "one line: " << r.output;
    EXPECT_FALSE(fs::exists(root + "/MORLEND.LOG"));
    EXPECT_FALSE(fs::exists(root + "/DATA/FIRST.DIR"));
    mrlcfg.Keys("Q");
    EXPECT_EQ(mrlcfg.WaitForExit(), 0);
  }
  {
    // MORLEND running while MRLCFG starts.
    const std::string config_before = ReadFileBytes(root + "/MORLEND.CFG");
    const int pid = StartProcess({BuiltProgram("morlend")}, root, tmp.path() + "/out");
    ASSERT_TRUE(WaitForFile(root + "/RUNNING"));
    const std::string said = tmp.path() + "/said";
    TmuxSession mrlcfg(ShellQuote(BuiltProgram("mrlcfg")) + " 2>" + ShellQuote(said), root);
    ASSERT_TRUE(mrlcfg.ok());
    EXPECT_EQ(mrlcfg.WaitForExit(), 1);
    EXPECT_EQ(ReadFileBytes(said), "mrlcfg: the BBS directory " + root +
                                       " is in use by morlend (process " + std::to_string(pid) +
                                       "); nothing was done.\n");
    WriteFileBytes(root + "/GO", "");
    EXPECT_EQ(WaitProcess(pid), 0);
    EXPECT_EQ(ReadFileBytes(root + "/MORLEND.CFG"), config_before);
  }
}

}  // namespace
}  // namespace mrl
