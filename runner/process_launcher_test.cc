/*
 * Runs real shell scripts through the launcher and checks what they see of the caller's process
 * state and which errno comes back. Scripts are written into a temporary directory and report by
 * writing files there, because their output never reaches the test. Tests that alter descriptors,
 * signal dispositions or the break state of this process put them back before their expectations,
 * so a failed expectation doesn't disturb the tests that follow.
 */
#include "runner/process_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/ctrl_break.h"
#include "testing/process.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

class SpawnLauncherTest : public ::testing::Test {
 protected:
  // The #! line lets the kernel start the file itself; without it exec would refuse the text with
  // ENOEXEC. A mode such as 0644 gives a file that exists but can't be started.
  std::string Script(const std::string& name, const std::string& body, mode_t mode = 0755) {
    dir_.WriteFile(name, "#!/bin/sh\n" + body + "\n");
    dir_.Chmod(name, mode);
    return Path(name);
  }
  std::string Path(const std::string& name) const { return dir_.Join(name); }
  bool Exists(const std::string& name) const { return dir_.Exists(name); }
  std::string Read(const std::string& name) const { return dir_.ReadFile(name); }

  TempDir dir_;
};

TEST_F(SpawnLauncherTest, OutputOfTheProgramReachesNeitherStdoutNorStderr) {
  std::string program = Script("noisy.sh", "echo to-out; echo to-err >&2; printf done > \"$1\"");
  std::string marker = Path("marker");
  std::string capture = Path("capture");

  // Text still buffered in stdio would otherwise be written once descriptor 1 points at the
  // capture file, and the capture would not be empty.
  fflush(stdout);
  fflush(stderr);
  int saved_out = dup(STDOUT_FILENO);
  int saved_err = dup(STDERR_FILENO);
  int sink = open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(sink, 0);
  dup2(sink, STDOUT_FILENO);
  dup2(sink, STDERR_FILENO);
  int rc = SpawnLauncher().Launch(program, {program, marker});
  // Flushed before the descriptors go back, so that anything buffered in this process during
  // Launch lands in the capture too.
  fflush(stdout);
  fflush(stderr);
  dup2(saved_out, STDOUT_FILENO);
  dup2(saved_err, STDERR_FILENO);
  close(saved_out);
  close(saved_err);
  close(sink);

  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Read("marker"), "done");  // the program did run
  EXPECT_EQ(Read("capture"), "");
}

TEST_F(SpawnLauncherTest, ProgramReadsAnEmptyStandardInput) {
  std::string program = Script("reader.sh", "cat > \"$1\"; printf end >> \"$1\"");
  std::string got = Path("got");
  // Our own standard input has something waiting that must not reach it.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "leak", 4), 4);
  // With the write end closed, a program that did inherit this pipe would read four bytes and then
  // end of file. The file would hold "leakend" and the test would fail instead of hanging.
  close(fds[1]);
  int saved_in = dup(STDIN_FILENO);
  dup2(fds[0], STDIN_FILENO);
  close(fds[0]);
  int rc = SpawnLauncher().Launch(program, {program, got});
  dup2(saved_in, STDIN_FILENO);
  close(saved_in);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Read("got"), "end");
}

TEST_F(SpawnLauncherTest, ArgumentsArriveAsSeparateUnchangedWords) {
  // The first argument names the output file and is shifted away; printf then reuses its format
  // for $0 and each remaining word. For a #! script the kernel passes on the executed path, so $0
  // shows that path and not argv[0].
  std::string program =
      Script("args.sh", "out=$1; shift; printf '[%s]\\n' \"$0\" \"$@\" > \"$out\"");
  std::string out = Path("args");
  // A shell in between would expand "*" and "$HOME", act on "> nul" and split "A B.ZIP". The empty
  // word must survive as "[]".
  ASSERT_EQ(SpawnLauncher().Launch(program, {program, out, "C:\\FILES\\NEW\\A B.ZIP", "", "> nul",
                                             "*", "$HOME", "./-o"}),
            0);
  EXPECT_EQ(Read("args"), "[" + program +
                              "]\n[C:\\FILES\\NEW\\A B.ZIP]\n[]\n[> nul]\n[*]\n"
                              "[$HOME]\n[./-o]\n");
}

TEST_F(SpawnLauncherTest, ReportsWhyAProgramCouldNotStart) {
  // With no execute bit set at all, exec gives EACCES even to root, so the case doesn't depend on
  // who runs the test.
  Script("plain.txt", "exit 0", 0644);
  dir_.MakeDir("subdir");
  struct Case {
    const char* name;
    int err;
  } cases[] = {
      {"missing.sh", ENOENT},
      {"nodir/missing.sh", ENOENT},
      {"plain.txt", EACCES},
      {"subdir", EACCES},
  };
  for (const Case& c : cases) {
    std::string path = Path(c.name);
    EXPECT_EQ(SpawnLauncher().Launch(path, {path}), c.err) << c.name;
  }
}

// Launch returns an errno, so an exit status of 3 passed through would look like a failure to
// start with errno 3.
TEST_F(SpawnLauncherTest, ExitStatusOfTheProgramIsNotAFailureToStart) {
  std::string program = Script("fails.sh", "exit 3");
  EXPECT_EQ(SpawnLauncher().Launch(program, {program}), 0);
}

// The program dies of the signal it sends itself only when its disposition
// is the default and the signal is not blocked.
class SignalStateTest : public SpawnLauncherTest,
                        public ::testing::WithParamInterface<const char*> {};

// Counts nothing: it only serves as a disposition that is neither default nor ignore. Exec resets
// handlers by itself, but ignored signals and the blocked mask are inherited.
void CountSignal(int) {}

TEST_P(SignalStateTest, ProgramGetsDefaultSignalsWhateverTheCallerDid) {
  std::string how = GetParam();
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old_action {};
    sigset_t old_mask;
    // A null new set only reads the mask, so the restore after the launch is right for all three
    // states.
    sigprocmask(SIG_SETMASK, nullptr, &old_mask);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    if (how == "ignored") {
      action.sa_handler = SIG_IGN;
      sigaction(sig, &action, &old_action);
    } else if (how == "handled") {
      action.sa_handler = CountSignal;
      sigaction(sig, &action, &old_action);
    } else {
      sigaction(sig, nullptr, &old_action);
      sigset_t block;
      sigemptyset(&block);
      sigaddset(&block, sig);
      sigprocmask(SIG_BLOCK, &block, nullptr);
    }

    // For SIGTERM the script runs "kill -15 $$" and would write survived15 only if the signal had
    // no effect. The number in the name keeps one signal's marker from being taken for another's.
    std::string program =
        Script("self_kill.sh", "kill -" + std::to_string(sig) + " $$; printf survived > \"$1\"");
    std::string survived = "survived" + std::to_string(sig);
    std::string marker = Path(survived);
    int rc = SpawnLauncher().Launch(program, {program, marker});

    sigaction(sig, &old_action, nullptr);
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);

    // Death by a signal is an end like any other: the program did start, so the result is 0.
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(Exists(survived)) << how << " signal " << sig;
  }
}

INSTANTIATE_TEST_SUITE_P(CallerStates, SignalStateTest,
                         ::testing::Values("ignored", "handled", "blocked"));

#if defined(__GLIBC__) && defined(__GLIBC_PREREQ)
#if __GLIBC_PREREQ(2, 34)
// Built only from glibc 2.34 on, the release that added posix_spawn_file_actions_addclosefrom_np.
TEST_F(SpawnLauncherTest, CallersOpenFilesAreClosedForTheProgram) {
  int fd = open(Path("ours").c_str(), O_WRONLY | O_CREAT, 0644);  // no close-on-exec
  ASSERT_GE(fd, 0);
  // The script has to name the descriptor, so it gets a fixed number, of one digit because shells
  // need not accept more in a redirection. dup2 leaves close-on-exec off on the copy.
  ASSERT_EQ(dup2(fd, 9), 9);
  // The subshell is needed because a failed redirection on the special builtin ":" may end the
  // shell that runs it.
  std::string program =
      Script("probe_fd.sh", "if (: >&9) 2>/dev/null; then printf open > \"$1\"; fi");
  std::string marker = Path("fd_open");
  int rc = SpawnLauncher().Launch(program, {program, marker});
  close(9);
  close(fd);
  EXPECT_EQ(rc, 0);
  EXPECT_FALSE(Exists("fd_open"));
}
#endif
#endif

// No program holds the caller: on its bound the program and everything in
// its group are ended, SIGTERM ignored or not.
TEST_F(SpawnLauncherTest, TimeBoundEndsTheWholeGroup) {
  // Each script records two pids, its own and its child's. In the second case both ignore SIGTERM;
  // in the third the script dies of it but its child doesn't, so the group must still be killed
  // after its leader has gone.
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"sleeps", "echo $$ > \"$1\"; sleep 30 & echo $! >> \"$1\"; wait"},
      {"ignores SIGTERM",
       "trap '' TERM; echo $$ > \"$1\"; sleep 30 & echo $! >> \"$1\"; wait; wait"},
      {"leaves a child behind",
       "echo $$ > \"$1\"; (trap '' TERM HUP; exec sleep 30) & echo $! >> \"$1\"; sleep 30"},
  };
  const auto launcher = NewSpawnLauncher(1);
  for (const Case& c : cases) {
    const std::string program = Script("hang.sh", c.body);
    const std::string pids_file = Path("pids");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(launcher->Launch(program, {program, pids_file}), ETIMEDOUT) << c.what;
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(10)) << c.what;  // not the 30 s it wanted
    const std::vector<int> pids = PidsIn(Read("pids"));
    // The script's first echo truncates the file, so pids of an earlier case can't be counted
    // here.
    ASSERT_EQ(pids.size(), 2u) << c.what;
    for (const int pid : pids) EXPECT_TRUE(ProcessGone(pid)) << c.what << " " << pid;
  }
}

TEST_F(SpawnLauncherTest, WhatAProgramLeavesInItsGroupEndsWithIt) {
  // The script ends at once without waiting for its sleep, so Launch returns 0 and the leftover
  // process must be gone by then.
  const std::string program = Script("fork.sh", "sleep 30 & echo $! > \"$1\"");
  EXPECT_EQ(SpawnLauncher().Launch(program, {program, Path("pids")}), 0);
  const std::vector<int> pids = PidsIn(Read("pids"));
  ASSERT_EQ(pids.size(), 1u);
  EXPECT_TRUE(ProcessGone(pids[0]));
}

TEST_F(SpawnLauncherTest, BreakEndsTheProgram) {
  const std::string program = Script("stubborn.sh", "trap '' TERM; kill -TERM $PPID; sleep 30");
  ClearBreak();
  // The script sends SIGTERM to its parent, this test process, which would die of it if the
  // handlers weren't in place.
  InstallBreakHandlers();
  const auto start = std::chrono::steady_clock::now();
  const int rc = SpawnLauncher().Launch(program, {program});
  const auto took = std::chrono::steady_clock::now() - start;
  // Read before ClearBreak, which would wipe the answer.
  const bool requested = BreakRequested();
  ClearBreak();
  RestoreDefaultBreakSignals();
  EXPECT_EQ(rc, EINTR);
  EXPECT_TRUE(requested);
  EXPECT_LT(took, std::chrono::seconds(10));
}

}  // namespace
}  // namespace mrl
