// No archiver holds the run: MORLEND as a process, with archivers that
// sleep or ignore SIGTERM, ended on their time bound or by a signal to
// MORLEND; and the archivers get absolute host paths (a TempPath of ./).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "packing/zip_writer.h"
#include "testing/files.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "tests/e2e_bbs.h"
#include "tools/bbs_tree.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Column(std::string name) {
  name.resize(13, ' ');
  return name;
}

// One area with two ZIP uploads; every archiver is the script given.
class ArchiverBound : public ::testing::Test {
 protected:
  // A fresh tree each time (the tests go through it more than once).
  void SetUp() override {
    root_ = tmp_.path() + "/bbs";
    fs::remove_all(root_);
    bbs_ = std::make_unique<BbsTree>(root_);
    WriteBbsWithAreas(*bbs_, {{"Uploads", "UPLOADS", "FILES\\"}});
    fs::create_directories(root_ + "/TEMP1");
    const std::string zip = MakeZip({{"FILE_ID.DIZ", "From the archive\r\n"}});
    bbs_->WriteFile("FILES\\A.ZIP", zip);
    bbs_->WriteFile("FILES\\B.ZIP", zip);
    bbs_->WriteFile("FILES\\FILES.BBS",
                    Column("A.ZIP") + "First upload\r\n" + Column("B.ZIP") + "Second upload\r\n");
  }

  // The archiver notes its own pid and its child's in PIDS, and STARTED
  // once it runs.
  void UseArchiver(const std::string& body) {
    const std::string path = root_ + "/ARCHIVER.SH";
    WriteFileBytes(path, "#!/bin/sh\n" + body + "\n");
    chmod(path.c_str(), 0755);
    ConfigRecord config = ConfigRecord::Default();
    config.SetSearchFileId(1);
    config.SetArjPath(path);
    config.SetPkunzipPath(path);
    config.SetLhaPath(path);
    bbs_->WriteConfig(config);
  }
  std::string Pids() const { return root_ + "/PIDS"; }
  std::vector<int> PidsWritten() const { return PidsIn(ReadFileIfExists(Pids()).value_or("")); }
  std::string Started() const { return root_ + "/STARTED"; }
  std::string Sleeper(bool ignore_term) const {
    return std::string(ignore_term ? "trap '' TERM\n" : "") + "echo $$ >> '" + Pids() +
           "'\nsleep 600 &\necho $! >> '" + Pids() + "'\ntouch '" + Started() + "'\nwait\nwait\n";
  }

  void ExpectNoArchiverLeft() {
    for (const int pid : PidsWritten())
      EXPECT_TRUE(ProcessGone(pid)) << "process " << pid << " left";
  }

  TempDir tmp_;
  std::string root_;
  std::unique_ptr<BbsTree> bbs_;
};

TEST_F(ArchiverBound, AnArchiverPastItsBoundFailsAndTheListingDescriptionStands) {
  for (const bool ignore_term : {false, true}) {
    SetUp();
    UseArchiver(Sleeper(ignore_term));
    const auto start = Clock::now();
    const ProcessResult r = RunProcess({BuiltProgram("morlend"), "--archiver-timeout", "1"}, root_);
    const auto took = Clock::now() - start;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_LT(took, std::chrono::seconds(30)) << "both runs ended on their 1 s bound";
    const auto entries = bbs_->ReadDir("UPLOADS");
    ASSERT_EQ(entries.size(), 2u) << ignore_term;
    EXPECT_EQ(entries[0].Description(), "First upload");
    EXPECT_EQ(entries[1].Description(), "Second upload");
    EXPECT_EQ(PidsWritten().size(), 4u);
    ExpectNoArchiverLeft();
    EXPECT_NE(r.output.find("2 file(s) uploaded and 0 duplicate(s)."), std::string::npos);
  }
}

// Ctrl-C, a scheduler's SIGTERM, a hang-up: each ends the archiver with its
// group and the run at once, through the Ctrl-Break report; nothing of the
// entry is written, and the next run imports it.
TEST_F(ArchiverBound, SignalsDuringAnArchiverRunEndTheRunAtOnce) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SetUp();
    UseArchiver(Sleeper(true));
    const int pid = StartProcess({BuiltProgram("morlend")}, root_, tmp_.path() + "/out.txt");
    ASSERT_TRUE(WaitForFile(Started())) << sig;
    const auto start = Clock::now();
    kill(pid, sig);
    const int status = WaitProcess(pid);
    const auto took = Clock::now() - start;
    EXPECT_EQ(status, 0) << sig;  // the report completed
    // Far below the 60 s bound: a second with room for a loaded machine.
    EXPECT_LT(took, std::chrono::seconds(5)) << sig;
    RecordProperty(
        "signal_" + std::to_string(sig) + "_ms",
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    ExpectNoArchiverLeft();
    const std::string out = ReadFileBytes(tmp_.path() + "/out.txt");
    EXPECT_NE(out.find("Morlend detected run-time error 255 at 0000:0000."), std::string::npos)
        << out;
    const std::string log = bbs_->ReadFile("MORLEND.LOG");
    EXPECT_NE(log.find("  Ctrl-Break Abort\r\n~ "), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("  0 file(s) uploaded and 0 duplicate(s).\r\n\r\n")) << log;
    EXPECT_TRUE(bbs_->ReadDir("UPLOADS").empty());
    EXPECT_TRUE(bbs_->Exists("FILES\\FILES.BBS"));

    UseArchiver("exit 0");
    const ProcessResult again = RunProcess({BuiltProgram("morlend")}, root_);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(bbs_->ReadDir("UPLOADS").size(), 2u) << again.output;
  }
}

// A TempPath of ./ gives the work directory .1\, relative to the BBS; the
// archiver is handed it (and the upload) as absolute host paths.
TEST_F(ArchiverBound, TempPathDotSlashGivesAnAbsoluteWorkDirectory) {
  bbs_->WriteGeneral("DATA\\", "MSGS\\", ".\\");
  fs::create_directories(root_ + "/.1");
  UseArchiver("printf '%s|' \"$@\" >> '" + root_ + "/RUNS.TXT'\necho >> '" + root_ +
              "/RUNS.TXT'\n"
              "printf 'Spy description\\r\\n' > \"$4FILE_ID.DIZ\"");
  const ProcessResult r = RunProcess({BuiltProgram("morlend")}, root_);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(bbs_->ReadFile("RUNS.TXT"), "-e|-o|" + root_ + "/FILES/A.ZIP|" + root_ +
                                            "/.1/|FILE_ID.DIZ|\n"
                                            "-e|-o|" +
                                            root_ + "/FILES/B.ZIP|" + root_ +
                                            "/.1/|FILE_ID.DIZ|\n");
  const auto entries = bbs_->ReadDir("UPLOADS");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Description(), "Spy description");

  // And the real front-end extracts there.
  SetUp();
  bbs_->WriteGeneral("DATA\\", "MSGS\\", ".\\");
  fs::create_directories(root_ + "/.1");
  ConfigRecord config = ConfigRecord::Default();
  config.SetSearchFileId(1);
  config.SetPkunzipPath(BuiltFrontEnd("PKUNZIP.EXE"));
  bbs_->WriteConfig(config);
  const ProcessResult real = RunProcess({BuiltProgram("morlend")}, root_);
  EXPECT_EQ(real.status, 0) << real.output;
  const auto imported = bbs_->ReadDir("UPLOADS");
  ASSERT_EQ(imported.size(), 2u);
  EXPECT_EQ(imported[0].Description(), "From the archive");
  EXPECT_EQ(imported[1].Description(), "From the archive");
}

}  // namespace
}  // namespace mrl
