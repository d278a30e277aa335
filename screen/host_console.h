// Connects a Console to the host: a terminal presenter when standard output
// is a terminal the database knows, else plain text on standard output;
// keys from standard input when wanted.
#pragma once

#include "screen/console.h"

namespace mrl {

void AttachHostConsole(Console& console, bool want_keyboard);

// Standard output is a terminal of at least this size. True when it is not
// a terminal (plain text has no size) or its size cannot be read.
bool TerminalAtLeast(int columns, int rows);

}  // namespace mrl
