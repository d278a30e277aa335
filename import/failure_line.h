// The one line on stderr for a run that ended on a failure, for schedulers
// (cron's mail, systemd's journal): the host path of the file last named
// and the cause, e.g.
//   morlend: /srv/bbs/MORLEND.CFG: file not found (run-time error 2 at 0001:0012)
#pragma once

#include <string>

#include "runtime/dos.h"
#include "runtime/exit_chain.h"

namespace mrl {

// The cause of a DOS failure number in words.
std::string FailureCause(uint16_t code);

// file_name is the run's CurrentFileName (DOS form); empty when none.
std::string FailureLine(Dos& dos, const std::string& file_name, const ExitState& failure);

// The exit status --exit-status asks for: the failure number where it is
// below 256 (255 is Ctrl-Break), else 255.
int FailureStatus(uint16_t code);

}  // namespace mrl
