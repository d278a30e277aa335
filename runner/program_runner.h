// Runs an outside program (the archivers) and waits for it. On the host
// the program's memory stays in place, so there is nothing to swap: the
// runner only resolves the program's DOS name, starts it with its
// arguments as separate words and waits for its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/process_launcher.h"
#include "runtime/dos.h"
#include "runtime/exit_chain.h"

namespace mrl {

// RunProgram's result for a program that was started and then ended by the
// runner (its time bound passed, or a break came): it counts as failed.
inline constexpr uint16_t kProgramEnded = 0x100;

class ProgramRunner {
 public:
  // Program names are resolved through dos; programs start through launcher.
  ProgramRunner(Dos& dos, ProcessLauncher& launcher) : dos_(dos), launcher_(launcher) {}
  ProgramRunner(const ProgramRunner&) = delete;
  ProgramRunner& operator=(const ProgramRunner&) = delete;

  // Readies the runner; its exit procedure (ShutdownRunner) joins
  // exit_chain, so an exit procedure installed after this call runs before
  // it. The swap file name names nothing to create on the host. False when
  // already ready, and then nothing changes.
  bool InitRunner(ExitChain& exit_chain, const std::string& swap_file_name);

  // Starts the program (a DOS name) with argv[0] its host path and then the
  // arguments unchanged, and waits for it to end. Results: 0 started and
  // ended (whatever its exit status), kProgramEnded started and ended by
  // the launcher (time bound, break), 1 runner not ready, 2 program or a directory
  // on its way not found, 5 not executable (no execute permission, or a
  // directory), 8 out of memory. The caller's current directory, signal
  // handlers and terminal mode are as before. Like every file operation it
  // raises failure 255 first when a Ctrl-Break is pending.
  uint16_t RunProgram(const std::string& program_path, const std::vector<std::string>& arguments);

  // How the program of the last RunProgram ended, for the report.
  struct ProgramEnd {
    int launch_error = 0;  // the launcher's errno (ETIMEDOUT: its time bound)
    int wait_status = 0;   // as waitpid gives it, once started
  };
  ProgramEnd LastEnd() const { return last_end_; }

  // Back to not ready; a second call does nothing.
  void ShutdownRunner() { ready_ = false; }

  bool RunnerReady() const { return ready_; }

 private:
  Dos& dos_;
  ProcessLauncher& launcher_;
  bool ready_ = false;
  ProgramEnd last_end_;
  unsigned generation_ = 0;  // tells an old exit procedure from the current one
};

// A launcher's errno to the runner's result.
uint16_t RunResultFromErrno(int err);

}  // namespace mrl
