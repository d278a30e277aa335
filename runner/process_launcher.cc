#include "runner/process_launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/ctrl_break.h"

extern char** environ;

namespace mrl {
namespace {

// Signals whose ignored disposition would otherwise pass through exec.
constexpr int kDefaultedSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE, SIGTSTP,
                                     SIGTTIN, SIGTTOU, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2};

// The terminal's mode before the run, put back only when the program
// changed it (a needless set from a background job would stop us).
class TerminalModeGuard {
 public:
  TerminalModeGuard() {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
      if (isatty(fd) && tcgetattr(fd, &saved_) == 0) {
        fd_ = fd;
        break;
      }
    }
  }
  ~TerminalModeGuard() {
    if (fd_ < 0) return;
    termios now{};
    if (tcgetattr(fd_, &now) == 0 && std::memcmp(&now, &saved_, sizeof now) != 0) {
      tcsetattr(fd_, TCSANOW, &saved_);
    }
  }
  TerminalModeGuard(const TerminalModeGuard&) = delete;
  TerminalModeGuard& operator=(const TerminalModeGuard&) = delete;

 private:
  int fd_ = -1;
  termios saved_{};
};

class SpawnActions {
 public:
  SpawnActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~SpawnActions() {
    if (ok_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  int Prepare() {
    if (!ok_) return ENOMEM;
    if (int rc =
            posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0)) {
      return rc;
    }
    if (int rc =
            posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0)) {
      return rc;
    }
    if (int rc = posix_spawn_file_actions_adddup2(&actions_, STDOUT_FILENO, STDERR_FILENO)) {
      return rc;
    }
#if defined(__GLIBC__) && defined(__GLIBC_PREREQ)
#if __GLIBC_PREREQ(2, 34)
    // Our own files (the log, the .DIR file) are none of its business.
    if (int rc = posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1)) {
      return rc;
    }
#endif
#endif
    return 0;
  }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { ok_ = posix_spawnattr_init(&attr_) == 0; }
  ~SpawnAttributes() {
    if (ok_) posix_spawnattr_destroy(&attr_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  int Prepare() {
    if (!ok_) return ENOMEM;
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : kDefaultedSignals) sigaddset(&defaults, sig);
    sigset_t empty;
    sigemptyset(&empty);
    if (int rc = posix_spawnattr_setsigdefault(&attr_, &defaults)) return rc;
    if (int rc = posix_spawnattr_setsigmask(&attr_, &empty)) return rc;
    // A group of its own, so that it and whatever it starts end together.
    if (int rc = posix_spawnattr_setpgroup(&attr_, 0)) return rc;
    return posix_spawnattr_setflags(
        &attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  }
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_{};
  bool ok_ = false;
};

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The break signals stay blocked while the runner waits, except inside the
// wait itself, so that one arriving between the flag's test and the wait
// still ends the wait at once.
class BreakSignalsBlocked {
 public:
  BreakSignalsBlocked() {
    sigset_t block;
    sigemptyset(&block);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&block, sig);
    sigprocmask(SIG_BLOCK, &block, &saved_);
    sigprocmask(SIG_BLOCK, nullptr, &blocked_);
    waiting_ = saved_;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&waiting_, sig);
  }
  ~BreakSignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  BreakSignalsBlocked(const BreakSignalsBlocked&) = delete;
  BreakSignalsBlocked& operator=(const BreakSignalsBlocked&) = delete;
  const sigset_t* waiting() const { return &waiting_; }
  const sigset_t* blocked() const { return &blocked_; }

 private:
  sigset_t saved_{};
  sigset_t blocked_{};
  sigset_t waiting_{};
};

// A started program and its process group, waited for with a bound.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {
#ifdef SYS_pidfd_open
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
  }
  ~Child() {
    if (pidfd_ >= 0) close(pidfd_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Waits until the program ends (true), the time passes or a break is
  // requested (false). The program is not reaped.
  bool WaitUntil(int64_t deadline_ms, bool stop_on_break, const BreakSignalsBlocked& signals) {
    for (;;) {
      if (Ended()) return true;
      if (stop_on_break && BreakRequested()) return false;
      const int64_t left = deadline_ms - NowMs();
      if (left <= 0) return false;
      if (pidfd_ >= 0) {
        pollfd fd{pidfd_, POLLIN, 0};
        const timespec wait{static_cast<time_t>(left / 1000),
                            static_cast<long>(left % 1000) * 1000000L};
        ppoll(&fd, 1, &wait, signals.waiting());
      } else {
        // No process descriptor on this host: look again every few ms.
        const timespec slice{0, 5 * 1000000L};
        sigprocmask(SIG_SETMASK, signals.waiting(), nullptr);
        nanosleep(&slice, nullptr);
        sigprocmask(SIG_SETMASK, signals.blocked(), nullptr);
      }
    }
  }

  // Ends the group: SIGTERM, a short grace, then SIGKILL.
  void EndGroup(const BreakSignalsBlocked& signals) {
    kill(-pid_, SIGTERM);
    WaitUntil(NowMs() + kGraceMs, false, signals);
    kill(-pid_, SIGKILL);
  }

  // Anything left in its group goes with it; then the program is reaped
  // (its unreaped entry keeps the group's number from being reused).
  // Returns its wait status.
  int Reap() {
    kill(-pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
  }

 private:
  static constexpr int64_t kGraceMs = 200;

  bool Ended() {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      return errno != EINTR;
    }
    return info.si_pid == pid_;
  }

  pid_t pid_;
  int pidfd_ = -1;
};

class PosixSpawnLauncher : public ProcessLauncher {
 public:
  explicit PosixSpawnLauncher(int time_limit_ms) : time_limit_ms_(time_limit_ms) {}

  int Launch(const std::string& host_path, const std::vector<std::string>& argv) override {
    last_wait_status_ = 0;
    // Some hosts report a failed exec only through the child's status.
    if (access(host_path.c_str(), X_OK) != 0) return errno;

    SpawnActions actions;
    if (int rc = actions.Prepare()) return rc;
    SpawnAttributes attributes;
    if (int rc = attributes.Prepare()) return rc;

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    TerminalModeGuard terminal;
    BreakSignalsBlocked signals;
    pid_t pid = -1;
    int rc =
        posix_spawn(&pid, host_path.c_str(), actions.get(), attributes.get(), args.data(), environ);
    if (rc != 0) return rc;

    Child child(pid);
    int result = 0;
    if (!child.WaitUntil(NowMs() + time_limit_ms_, true, signals)) {
      result = BreakRequested() ? EINTR : ETIMEDOUT;
      child.EndGroup(signals);
    }
    last_wait_status_ = child.Reap();
    return result;
  }

  int LastWaitStatus() const override { return last_wait_status_; }

 private:
  int time_limit_ms_;
  int last_wait_status_ = 0;
};

}  // namespace

ProcessLauncher& SpawnLauncher() {
  static PosixSpawnLauncher launcher(kDefaultTimeLimitSeconds * 1000);
  return launcher;
}

std::unique_ptr<ProcessLauncher> NewSpawnLauncher(int time_limit_seconds) {
  return std::make_unique<PosixSpawnLauncher>(time_limit_seconds * 1000);
}

}  // namespace mrl
