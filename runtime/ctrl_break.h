// Ctrl-Break: SIGINT, SIGTERM and SIGHUP only set a flag; the next file,
// directory or console operation raises failure 255 at 0000:0000.
#pragma once

namespace mrl {

void InstallBreakHandlers();
// The dispositions a started program gets (default for all three signals).
void RestoreDefaultBreakSignals();

void RequestBreak();  // what the signal handler does; tests call it too
bool BreakRequested();
void ClearBreak();

// Raises 255 at 0000:0000 when a break is pending and checks are on; the
// flag is cleared as it is raised.
void CheckBreak();
void SetBreakChecking(bool on);
bool BreakChecking();

}  // namespace mrl
