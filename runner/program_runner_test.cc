/*
 * Tests the runner at two levels: real scripts started through SpawnLauncher, and a fake launcher
 * where the exact path, arguments or errno matter. Drive C is mapped to a temporary directory, so
 * "C:\BIN\RUN.SH" stands for bin/RUN.SH there. InitRunner hooks the runner into an exit chain, and
 * the later tests check how repeated inits, shutdowns and chain runs affect its readiness.
 */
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
#include "runtime/dos.h"
#include "runtime/error.h"
#include "runtime/file_system.h"
#include "testing/fixed_clock.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

// Starts nothing: it hands back the errno set in result and keeps the path and arguments of the
// latest call.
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
  // Lower case on disk while the tests say BIN, so each such run also depends on the lookup
  // ignoring case.
  void SetUp() override { tmp_.MakeDir("bin"); }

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

  static DriveMap DriveCAt(const std::string& dir) {
    DriveMap drives;
    drives.Map('C', dir);
    return drives;
  }

  // The order of these members matters: each is built from those above it, and destruction goes
  // the other way, so exits_ goes before the runner its procedures point to.
  TempDir tmp_;
  const std::string root_ = tmp_.path();
  FixedClock clock_{LocalDateTime{}};
  Dos dos_{RealFileSystem(), clock_, DriveCAt(root_)};
  ProgramRunner runner_{dos_, SpawnLauncher()};
  ExitChain exits_;
};

TEST_F(RunnerTest, NothingRunsBeforeInitRunner) {
  Script("RUN.SH");
  EXPECT_FALSE(runner_.RunnerReady());
  EXPECT_EQ(runner_.RunProgram("C:\\BIN\\RUN.SH", {Host("marker")}), 1);
  EXPECT_FALSE(Exists("marker"));
}

TEST_F(RunnerTest, ResultsForProgramsThatCannotStart) {
  ASSERT_TRUE(runner_.InitRunner(exits_, "MRLSWAP.$$$"));
  Script("PLAIN.TXT", "exit 0", 0644);
  Script("RUN.SH");
  // A missing directory gives 2 just as a missing file does, because RunProgram folds
  // kPathNotFound into kFileNotFound. A directory or a file without execute permission gives 5.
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
    EXPECT_EQ(runner_.RunProgram(c.program, {Host("marker")}), c.result) << c.program;
    // Still usable afterwards.
    EXPECT_EQ(runner_.RunProgram("C:\\BIN\\RUN.SH", {Host("marker")}), 0) << c.program;
    EXPECT_EQ(Read("marker"), "ran") << c.program;
    // Removed so that "ran" in the next round proves that round's own run.
    ASSERT_EQ(unlink(Host("marker").c_str()), 0);
  }
}

TEST_F(RunnerTest, NoSwapFileIsCreated) {
  CurrentDirectoryGuard keep_cwd;
  // The swap file name is relative, so a file created under it would land in the directory where
  // Exists looks.
  ASSERT_EQ(chdir(root_.c_str()), 0);
  EXPECT_TRUE(runner_.InitRunner(exits_, "MRLSWAP.$$$"));
  EXPECT_FALSE(Exists("MRLSWAP.$$$"));
}

TEST_F(RunnerTest, ProgramNameIsResolvedAsADosName) {
  ASSERT_TRUE(runner_.InitRunner(exits_, "MRLSWAP.$$$"));
  std::string host = Script("show.sh", "out=$1; shift; printf '[%s]\\n' \"$0\" \"$@\" > \"$out\"");
  // Mixed case and both kinds of slash must still find bin/show.sh, and $0 must show the spelling
  // on disk, not the one asked for.
  ASSERT_EQ(runner_.RunProgram("c:/Bin\\SHOW.SH", {Host("args"), "two words", "-x"}), 0);
  EXPECT_EQ(Read("args"), "[" + host + "]\n[two words]\n[-x]\n");
}

TEST_F(RunnerTest, ProgramsExitStatusIsNotLookedAt) {
  ASSERT_TRUE(runner_.InitRunner(exits_, "MRLSWAP.$$$"));
  // RunProgram maps only the launcher's errno, which is 0 once the script has started, so the 7
  // can't show in the result.
  Script("FAIL.SH", "exit 7");
  EXPECT_EQ(runner_.RunProgram("C:\\BIN\\FAIL.SH", {}), 0);
}

TEST_F(RunnerTest, LauncherErrorsBecomeDosResults) {
  // The file must really exist although the fake never starts it, because RunProgram resolves and
  // checks the name before it calls the launcher.
  Script("RUN.SH");
  FakeLauncher fake;
  ProgramRunner runner(dos_, fake);
  ASSERT_TRUE(runner.InitRunner(exits_, "MRLSWAP.$$$"));
  struct Case {
    int err;
    uint16_t result;
  } cases[] = {{0, 0},
               {ENOMEM, 8},
               {EAGAIN, 8},
               {ENOENT, 2},
               {EACCES, 5},
               {ENOEXEC, 5},
               // Started, then ended on its bound or by a break: failed.
               {ETIMEDOUT, kProgramEnded},
               {EINTR, kProgramEnded}};
  for (const Case& c : cases) {
    fake.result = c.err;
    EXPECT_EQ(runner.RunProgram("C:\\BIN\\RUN.SH", {"a b"}), c.result) << c.err;
  }
  // These look at the last round's call. "a b" is still one word, after the host path as argv[0].
  EXPECT_EQ(fake.last_path, root_ + "/bin/RUN.SH");
  EXPECT_EQ(fake.last_argv, (std::vector<std::string>{root_ + "/bin/RUN.SH", "a b"}));
}

TEST_F(RunnerTest, ARelativeProgramNameIsStartedByItsAbsolutePath) {
  Script("RUN.SH");
  FakeLauncher fake;
  ProgramRunner runner(dos_, fake);
  ASSERT_TRUE(runner.InitRunner(exits_, "MRLSWAP.$$$"));
  CurrentDirectoryGuard keep_cwd;
  ASSERT_EQ(chdir(root_.c_str()), 0);
  // The launcher must get the full path with the on-disk name RUN.SH, not a path that depends on
  // the current directory.
  EXPECT_EQ(runner.RunProgram("bin\\run.sh", {}), 0);
  EXPECT_EQ(fake.last_path, root_ + "/bin/RUN.SH");
  EXPECT_EQ(fake.last_argv[0], root_ + "/bin/RUN.SH");
}

TEST_F(RunnerTest, SecondInitRunnerChangesNothing) {
  ASSERT_TRUE(runner_.InitRunner(exits_, "MRLSWAP.$$$"));
  Script("RUN.SH");

  ExitChain other_exits;
  // The refused call returns before it counts up the generation, so the procedure already in
  // exits_ remains the valid one.
  EXPECT_FALSE(runner_.InitRunner(other_exits, "OTHER.$$$"));
  other_exits.Run(ExitState{});  // nothing of the runner's was installed there

  EXPECT_TRUE(runner_.RunnerReady());
  EXPECT_EQ(runner_.RunProgram("C:\\BIN\\RUN.SH", {Host("marker")}), 0);  // still ready
  EXPECT_EQ(Read("marker"), "ran");
}

TEST_F(RunnerTest, ShutdownTwiceIsHarmlessAndInitWorksAgain) {
  runner_.ShutdownRunner();  // before any InitRunner
  ASSERT_TRUE(runner_.InitRunner(exits_, "MRLSWAP.$$$"));
  runner_.ShutdownRunner();
  runner_.ShutdownRunner();
  EXPECT_FALSE(runner_.RunnerReady());
  Script("RUN.SH");
  EXPECT_EQ(runner_.RunProgram("C:\\BIN\\RUN.SH", {Host("marker")}), 1);
  // The chain now holds two procedures, for generations 1 and 2; only the second can still shut
  // the runner down.
  EXPECT_TRUE(runner_.InitRunner(exits_, "MRLSWAP.$$$"));
  EXPECT_EQ(runner_.RunProgram("C:\\BIN\\RUN.SH", {Host("marker")}), 0);
}

TEST_F(RunnerTest, ExitProcedureInstalledAfterInitRunnerRunsFirst) {
  ASSERT_TRUE(runner_.InitRunner(exits_, "MRLSWAP.$$$"));
  bool ready_in_report = false;
  // Installed later, so it runs first and must still see the runner ready; the runner's own
  // procedure then shuts it down.
  exits_.Install([&](ExitState&) { ready_in_report = runner_.RunnerReady(); });
  exits_.Run(ExitState{});
  EXPECT_TRUE(ready_in_report);
  EXPECT_FALSE(runner_.RunnerReady());
}

TEST_F(RunnerTest, AnOldExitProcedureLeavesALaterRunnerAlone) {
  ASSERT_TRUE(runner_.InitRunner(exits_, "MRLSWAP.$$$"));
  runner_.ShutdownRunner();
  ExitChain later;
  ASSERT_TRUE(runner_.InitRunner(later, "MRLSWAP.$$$"));
  // The procedure in exits_ belongs to generation 1 while the runner is at 2, so running it must
  // not shut the runner down.
  exits_.Run(ExitState{});
  EXPECT_TRUE(runner_.RunnerReady());
}

TEST_F(RunnerTest, CtrlBreakDuringTheRunEndsTheProgram) {
  ASSERT_TRUE(runner_.InitRunner(exits_, "MRLSWAP.$$$"));
  // $PPID is this test process, so the break arrives while RunProgram is waiting. The marker would
  // appear only if the script were left to sleep out its 30 seconds.
  Script("BREAK.SH", "kill -INT $PPID; sleep 30; printf ran > \"$1\"");
  ClearBreak();
  InstallBreakHandlers();
  uint16_t result = runner_.RunProgram("C:\\BIN\\BREAK.SH", {Host("marker")});
  bool requested = BreakRequested();
  ClearBreak();
  RestoreDefaultBreakSignals();
  EXPECT_EQ(result, kProgramEnded);
  EXPECT_FALSE(Exists("marker"));
  EXPECT_TRUE(requested);  // left for the caller's next check
}

TEST_F(RunnerTest, PendingCtrlBreakStopsBeforeStarting) {
  ASSERT_TRUE(runner_.InitRunner(exits_, "MRLSWAP.$$$"));
  Script("RUN.SH");
  // The break is requested before the call, so RunProgram must leave by a RunError with code 255
  // and never reach the launch.
  SetBreakChecking(true);
  RequestBreak();
  try {
    runner_.RunProgram("C:\\BIN\\RUN.SH", {Host("marker")});
    ADD_FAILURE() << "no failure raised";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), 255);
  }
  // A break left pending would make file operations in later tests fail.
  ClearBreak();
  EXPECT_FALSE(Exists("marker"));
}

}  // namespace
}  // namespace mrl
