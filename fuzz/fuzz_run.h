// One run's host for a fuzz target: a fixed clock, a file system that
// reaches only the scratch tree (paths read from hostile input name any
// place on the host), and a run context that starts no program.
#pragma once

#include <string>

#include "import/run_context.h"
#include "testing/confined_file_system.h"
#include "testing/fixed_clock.h"

namespace mrl {

struct FuzzRun {
  explicit FuzzRun(const std::string& root) : confined(RealFileSystem(), root) {}

  FixedClock clock{LocalDateTime{}};
  ConfinedFileSystem confined;
  Dos dos{confined, clock};
  Console console;
  RunState state;
  RunLog log{dos, clock};
  RunContext run{dos, console, log, state, nullptr};
};

}  // namespace mrl
