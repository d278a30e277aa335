// What the Parts of an import run share: the host services, the screen,
// the log and the run state.
#pragma once

#include <functional>

#include "import/run_log.h"
#include "import/run_state.h"
#include "runtime/dos.h"
#include "screen/console.h"

namespace mrl {

struct RunContext {
  Dos& dos;
  Console& console;
  RunLog& log;
  RunState& state;
  // The archive-description step, the first step of every new entry.
  std::function<void(RunContext&)> archive_step;
};

}  // namespace mrl
