// Starting an outside program and waiting for it to end. Behind an
// interface so that tests of the callers can put a fake in its place.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace mrl {

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // Starts the program at host_path with argv (argv[0] included) as its
  // separate arguments, no shell in between, and waits for it to end.
  // Returns 0 when it ran and ended, whatever its own exit status;
  // ETIMEDOUT or EINTR when it was started but ended by the launcher on
  // its time bound or on a break; else the errno value that kept it from
  // starting.
  virtual int Launch(const std::string& host_path, const std::vector<std::string>& argv) = 0;
  // The wait status (as waitpid gives it) of the program the last Launch
  // started; 0 when none was started.
  virtual int LastWaitStatus() const { return 0; }
};

inline constexpr int kDefaultTimeLimitSeconds = 60;

// The real one, on posix_spawn. The program gets /dev/null as standard
// input, output and error, the default dispositions for the signals a
// terminal or a scheduler sends, an empty signal mask, no other open
// descriptors where the host allows closing them, and a process group of
// its own. No program can hold the caller: when its time bound passes, or
// a Ctrl-Break, SIGTERM or SIGHUP reaches the caller while it runs, its
// whole group gets SIGTERM and, after a short grace, SIGKILL. Whatever it
// left running in its group is killed when it ends.
ProcessLauncher& SpawnLauncher();  // the default bound, 60 s
std::unique_ptr<ProcessLauncher> NewSpawnLauncher(int time_limit_seconds);

}  // namespace mrl
