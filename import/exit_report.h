// The one exit procedure of MORLEND: reports how the run ended on screen
// and in the log, closes the run's files and mails the SysOp on failure.
#pragma once

#include <cstdint>
#include <string>

#include "import/run_context.h"
#include "runtime/exit_chain.h"

namespace mrl {

// "Morlend detected run-time error N at SSSS:OOOO.", on screen, in the
// log and in the report.
std::string ErrorLine(uint16_t code, const ErrorLocation& where);
inline constexpr char kCdRomMessage[] = "is a CD-ROM directory, but the CD-ROM flag is not on.";

// Runs at every end; leaves state.code 0 after a completed report.
void ExitReport(RunContext& run, ExitState& state);

}  // namespace mrl
