// morlend --check: the run's own session (ImportSession) read-only, so every verdict
// and description is the one a run would reach, followed by the traps of
// the tree. Writes nothing in the BBS tree; archivers extract into a
// private directory outside it, removed again.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "import/morlend_options.h"
#include "import/run_recorder.h"
#include "runtime/dos.h"

namespace mrl {

// 0 no trap, 1 a trap (a run failure or a stop counts as one). Every
// option shapes it as it shapes the run.
int RunCheck(Dos& dos, const std::vector<std::string>& arguments, const MorlendOptions& options,
             const HostContext& host);

// The check's lines for what the run would do, area by area.
void PrintCheckAreas(const RunRecorder& recorder, std::ostream& out);

}  // namespace mrl
