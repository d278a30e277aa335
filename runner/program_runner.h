// Runs an outside program (the archivers) and waits for it. On the host
// the program's memory stays in place, so there is nothing to swap: the
// runner only resolves the program's DOS name, starts it with its
// arguments as separate words and waits for its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/dos.h"
#include "runtime/exit_chain.h"
#include "runner/process_launcher.h"

namespace mrl {

// Kept for the callers that set it before InitRunner; no meaning here.
extern bool UseExpandedMemory;

// Readies the runner: program names are resolved through dos from now on,
// and the runner's exit procedure (ShutdownRunner) joins exit_chain, so an
// exit procedure installed after this call runs before it. The swap file
// name names nothing to create on the host. False when already ready, and
// then nothing changes.
bool InitRunner(Dos& dos, ExitChain& exit_chain, const std::string& swap_file_name);

// Starts the program (a DOS name) with argv[0] its host path and then the
// arguments unchanged, and waits for it to end. Results: 0 started
// (whatever its exit status), 1 runner not ready, 2 program or a directory
// on its way not found, 5 not executable (no execute permission, or a
// directory), 8 out of memory. The caller's current directory, signal
// handlers and terminal mode are as before. Like every file operation it
// raises failure 255 first when a Ctrl-Break is pending.
uint16_t RunProgram(const std::string& program_path,
                    const std::vector<std::string>& arguments);

// Back to not ready; a second call does nothing.
void ShutdownRunner();

bool RunnerReady();

// The launcher RunProgram uses; nullptr puts the real one back.
void SetProcessLauncher(ProcessLauncher* launcher);

// A launcher's errno to the runner's result.
uint16_t RunResultFromErrno(int err);

}  // namespace mrl
