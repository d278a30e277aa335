// Starting an outside program and waiting for it to end. Behind an
// interface so that tests of the callers can put a fake in its place.
#pragma once

#include <string>
#include <vector>

namespace mrl {

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // Starts the program at host_path with argv (argv[0] included) as its
  // separate arguments, no shell in between, and waits for it to end.
  // Returns 0 when it was started, whatever its own exit status, else the
  // errno value that kept it from starting.
  virtual int Launch(const std::string& host_path,
                     const std::vector<std::string>& argv) = 0;
};

// The real one, on posix_spawn. The program gets /dev/null as standard
// input, output and error, the default dispositions for the signals a
// terminal or a scheduler sends, an empty signal mask and no other open
// descriptors where the host allows closing them. A signal to the caller
// while it waits only interrupts the wait, which is then taken up again.
ProcessLauncher& SpawnLauncher();

}  // namespace mrl
