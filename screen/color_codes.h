// Area names with the BBS's colour codes: on screen in the scheme's
// colours, and without the codes in the log.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "bbsfiles/scheme_record.h"
#include "screen/console.h"

namespace mrl {

// Colour codes: a caret and one digit d picks the scheme's colour d + 1; a
// bar and two digits nn picks colour nn (0-15 foreground, 16 and up
// background nn - 16). Position p (1-based) is a code position when the
// character at p is a caret or a bar, the one before it is a caret or a
// bar, or the one two before it is a bar.
bool IsCodePosition(std::string_view text, size_t p);
// The number of visible positions, at most limit.
int VisibleLength(std::string_view text, int limit);
// Writes up to limit visible characters, applying the codes that stand
// before the last of them; the attribute is left as the last code set it.
void WriteColorCoded(Console& console, std::string_view text, int limit,
                     const SchemeRecord& scheme);
// The visible positions of the text, in order.
std::string WithoutCodes(std::string_view text);

}  // namespace mrl
