// What the steps of an import run share: the host services, the screen,
// the log, the run state and the program runner.
#pragma once

#include <string>

#include "bbsfiles/layout.h"
#include "import/run_log.h"
#include "import/run_observer.h"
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
  // Told of every area and entry (the report, the check); none for a plain run.
  RunObserver* observer = nullptr;
  // The check: everything is read as a run reads it, and nothing of the BBS
  // is written (no .DIR, EXTENDED.DAT, log, listing delete, MORLEND.CFG or
  // mail); the archivers extract into work_directory instead.
  bool read_only = false;
  // Where FILE_ID.DIZ is extracted; empty for the run's own work directory.
  std::string work_directory{};
  // The BBS's record layout, decided before the run started; every record
  // the run reads or writes has its sizes and offsets.
  const Layout* layout = &PreLayout();
};

}  // namespace mrl
