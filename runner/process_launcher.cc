#include "runner/process_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace mrl {
namespace {

// Signals whose ignored disposition would otherwise pass through exec.
constexpr int kDefaultedSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,
                                     SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU,
                                     SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2};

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
    if (int rc = posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null",
                                                  O_RDONLY, 0)) {
      return rc;
    }
    if (int rc = posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null",
                                                  O_WRONLY, 0)) {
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
    return posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_{};
  bool ok_ = false;
};

class PosixSpawnLauncher : public ProcessLauncher {
 public:
  int Launch(const std::string& host_path, const std::vector<std::string>& argv) override {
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
    pid_t pid = -1;
    int rc = posix_spawn(&pid, host_path.c_str(), actions.get(), attributes.get(),
                         args.data(), environ);
    if (rc != 0) return rc;

    // A Ctrl-Break meanwhile only sets its flag; the caller acts on it
    // once the program has ended.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
  }
};

}  // namespace

ProcessLauncher& SpawnLauncher() {
  static PosixSpawnLauncher launcher;
  return launcher;
}

}  // namespace mrl
