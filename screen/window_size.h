// The terminal's size and its changes: SIGWINCH only sets a flag, which the
// terminal presenter takes at its next draw (and a key wait looks at, so an
// idle screen is redrawn too).
#pragma once

namespace mrl {

// The size of the terminal on fd; false when it is none or has no size.
bool ReadTerminalSize(int fd, int* columns, int* rows);

void InstallWindowSizeHandler();
// A change came since the last take.
bool WindowSizeChangePending();
// Clears the flag; true when it was set.
bool TakeWindowSizeChange();

}  // namespace mrl
