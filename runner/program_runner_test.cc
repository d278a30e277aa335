#include "runner/program_runner.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/clock.h"
#include "runtime/ctrl_break.h"
#include "runtime/error.h"
#include "runtime/file_system.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

class FakeLauncher : public ProcessLauncher {
 public:
  int Launch(const std::string& host_path, const std::vector<std::string>& argv) override {
    ++calls;
    last_path = host_path;
    last_argv = argv;
    return result;
  }
  int result = 0;
  int calls = 0;
  std::string last_path;
  std::vector<std::string> last_argv;
};

class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.MakeDir("bin");
    drives_.Map('C', root_);
  }
  void TearDown() override {
    ShutdownRunner();
    SetProcessLauncher(nullptr);
  }

  // A script in bin/; by default it writes "ran" to its first argument.
  std::string Script(const std::string& name, const std::string& body = "printf ran > \"$1\"",
                     mode_t mode = 0755) {
    tmp_.WriteFile("bin/" + name, "#!/bin/sh\n" + body + "\n");
    tmp_.Chmod("bin/" + name, mode);
    return tmp_.Join("bin/" + name);
  }
  std::string Host(const std::string& name) const { return tmp_.Join(name); }
  std::string Read(const std::string& name) const { return tmp_.ReadFile(name); }
  bool Exists(const std::string& name) const { return tmp_.Exists(name); }

  TempDir tmp_;
  const std::string root_ = tmp_.path();
  DriveMap drives_;
  FixedClock clock_{LocalDateTime{}};
  ExitChain exits_;
};

TEST_F(RunnerTest, NothingRunsBeforeInitRunner) {
  Script("RUN.SH");
  EXPECT_FALSE(RunnerReady());
  EXPECT_EQ(RunProgram("C:\\BIN\\RUN.SH", {Host("marker")}), 1);
  EXPECT_FALSE(Exists("marker"));
}

TEST_F(RunnerTest, ResultsForProgramsThatCannotStart) {
  Dos dos(RealFileSystem(), clock_, drives_);
  ASSERT_TRUE(InitRunner(dos, exits_, "MRLSWAP.$$$"));
  Script("PLAIN.TXT", "exit 0", 0644);
  Script("RUN.SH");
  struct Case {
    const char* program;
    uint16_t result;
  } cases[] = {
      {"C:\\BIN\\MISSING.EXE", 2},
      {"C:\\NODIR\\ARJ.EXE", 2},
      {"Q:\\ARJ.EXE", 2},  // a drive that does not exist
      {"", 2},             // an archiver path left empty
      {"C:\\BIN", 5},
      {"C:\\BIN\\", 5},
      {"C:\\BIN\\PLAIN.TXT", 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunProgram(c.program, {Host("marker")}), c.result) << c.program;
    // Still usable afterwards.
    EXPECT_EQ(RunProgram("C:\\BIN\\RUN.SH", {Host("marker")}), 0) << c.program;
    EXPECT_EQ(Read("marker"), "ran") << c.program;
    ASSERT_EQ(unlink(Host("marker").c_str()), 0);
  }
}

TEST_F(RunnerTest, NoSwapFileIsCreated) {
  Dos dos(RealFileSystem(), clock_, drives_);
  CurrentDirectoryGuard keep_cwd;
  ASSERT_EQ(chdir(root_.c_str()), 0);
  EXPECT_TRUE(InitRunner(dos, exits_, "MRLSWAP.$$$"));
  EXPECT_FALSE(Exists("MRLSWAP.$$$"));
}

TEST_F(RunnerTest, ProgramNameIsResolvedAsADosName) {
  Dos dos(RealFileSystem(), clock_, drives_);
  ASSERT_TRUE(InitRunner(dos, exits_, "MRLSWAP.$$$"));
  std::string host = Script("show.sh", "out=$1; shift; printf '[%s]\\n' \"$0\" \"$@\" > \"$out\"");
  ASSERT_EQ(RunProgram("c:/Bin\\SHOW.SH", {Host("args"), "two words", "-x"}), 0);
  EXPECT_EQ(Read("args"), "[" + host + "]\n[two words]\n[-x]\n");
}

TEST_F(RunnerTest, ProgramsExitStatusIsNotLookedAt) {
  Dos dos(RealFileSystem(), clock_, drives_);
  ASSERT_TRUE(InitRunner(dos, exits_, "MRLSWAP.$$$"));
  Script("FAIL.SH", "exit 7");
  EXPECT_EQ(RunProgram("C:\\BIN\\FAIL.SH", {}), 0);
}

TEST_F(RunnerTest, LauncherErrorsBecomeDosResults) {
  Dos dos(RealFileSystem(), clock_, drives_);
  ASSERT_TRUE(InitRunner(dos, exits_, "MRLSWAP.$$$"));
  Script("RUN.SH");
  FakeLauncher fake;
  SetProcessLauncher(&fake);
  struct Case {
    int err;
    uint16_t result;
  } cases[] = {{0, 0}, {ENOMEM, 8}, {EAGAIN, 8}, {ENOENT, 2}, {EACCES, 5}, {ENOEXEC, 5}};
  for (const Case& c : cases) {
    fake.result = c.err;
    EXPECT_EQ(RunProgram("C:\\BIN\\RUN.SH", {"a b"}), c.result) << c.err;
  }
  EXPECT_EQ(fake.last_path, root_ + "/bin/RUN.SH");
  EXPECT_EQ(fake.last_argv, (std::vector<std::string>{root_ + "/bin/RUN.SH", "a b"}));
}

TEST_F(RunnerTest, SecondInitRunnerChangesNothing) {
  Dos dos(RealFileSystem(), clock_, drives_);
  ASSERT_TRUE(InitRunner(dos, exits_, "MRLSWAP.$$$"));
  Script("RUN.SH");

  DriveMap elsewhere;
  elsewhere.Map('C', "/nonexistent-morlend-drive");
  Dos other(RealFileSystem(), clock_, elsewhere);
  ExitChain other_exits;
  EXPECT_FALSE(InitRunner(other, other_exits, "OTHER.$$$"));
  other_exits.Run(ExitState{});  // nothing of the runner's was installed there

  EXPECT_TRUE(RunnerReady());
  EXPECT_EQ(RunProgram("C:\\BIN\\RUN.SH", {Host("marker")}), 0);  // still the first Dos
  EXPECT_EQ(Read("marker"), "ran");
}

TEST_F(RunnerTest, ShutdownTwiceIsHarmlessAndInitWorksAgain) {
  Dos dos(RealFileSystem(), clock_, drives_);
  ShutdownRunner();  // before any InitRunner
  ASSERT_TRUE(InitRunner(dos, exits_, "MRLSWAP.$$$"));
  ShutdownRunner();
  ShutdownRunner();
  EXPECT_FALSE(RunnerReady());
  Script("RUN.SH");
  EXPECT_EQ(RunProgram("C:\\BIN\\RUN.SH", {Host("marker")}), 1);
  EXPECT_TRUE(InitRunner(dos, exits_, "MRLSWAP.$$$"));
  EXPECT_EQ(RunProgram("C:\\BIN\\RUN.SH", {Host("marker")}), 0);
}

TEST_F(RunnerTest, ExitProcedureInstalledAfterInitRunnerRunsFirst) {
  Dos dos(RealFileSystem(), clock_, drives_);
  ASSERT_TRUE(InitRunner(dos, exits_, "MRLSWAP.$$$"));
  bool ready_in_report = false;
  exits_.Install([&](ExitState&) { ready_in_report = RunnerReady(); });
  exits_.Run(ExitState{});
  EXPECT_TRUE(ready_in_report);
  EXPECT_FALSE(RunnerReady());
}

TEST_F(RunnerTest, AnOldExitProcedureLeavesALaterRunnerAlone) {
  Dos dos(RealFileSystem(), clock_, drives_);
  ASSERT_TRUE(InitRunner(dos, exits_, "MRLSWAP.$$$"));
  ShutdownRunner();
  ExitChain later;
  ASSERT_TRUE(InitRunner(dos, later, "MRLSWAP.$$$"));
  exits_.Run(ExitState{});
  EXPECT_TRUE(RunnerReady());
}

TEST_F(RunnerTest, CtrlBreakDuringTheRunOnlySetsTheFlag) {
  Dos dos(RealFileSystem(), clock_, drives_);
  ASSERT_TRUE(InitRunner(dos, exits_, "MRLSWAP.$$$"));
  Script("BREAK.SH", "kill -INT $PPID; sleep 0.2; printf ran > \"$1\"");
  ClearBreak();
  InstallBreakHandlers();
  uint16_t result = RunProgram("C:\\BIN\\BREAK.SH", {Host("marker")});
  bool requested = BreakRequested();
  ClearBreak();
  RestoreDefaultBreakSignals();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Read("marker"), "ran");  // waited for its end
  EXPECT_TRUE(requested);
}

TEST_F(RunnerTest, PendingCtrlBreakStopsBeforeStarting) {
  Dos dos(RealFileSystem(), clock_, drives_);
  ASSERT_TRUE(InitRunner(dos, exits_, "MRLSWAP.$$$"));
  Script("RUN.SH");
  SetBreakChecking(true);
  RequestBreak();
  try {
    RunProgram("C:\\BIN\\RUN.SH", {Host("marker")});
    ADD_FAILURE() << "no failure raised";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), 255);
  }
  ClearBreak();
  EXPECT_FALSE(Exists("marker"));
}

}  // namespace
}  // namespace mrl
