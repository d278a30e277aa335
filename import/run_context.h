// What the steps of an import run share: the host services, the screen,
// the log, the run state and the program runner.
#pragma once

#include "import/run_log.h"
#include "import/run_state.h"
#include "runner/program_runner.h"
#include "runtime/dos.h"
#include "screen/console.h"

namespace mrl {

struct RunContext {
  Dos& dos;
  Console& console;
  RunLog& log;
  RunState& state;
  // Starts the archivers; none where the run starts no program.
  ProgramRunner* runner = nullptr;
};

}  // namespace mrl
