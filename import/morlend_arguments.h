// MORLEND's own arguments, the host options already taken out: [USER]
// [LISTING].
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/run_state.h"

namespace mrl {

// ListingName and the first argument (UploaderArgument) from the arguments.
void ApplyCommandLine(const std::vector<std::string>& arguments, RunState& state);

// The first command-line argument as a 16-bit whole number, else 1.
int16_t UploaderNumberFrom(std::string_view argument);
// True when the text is a whole number that fits 16 bits.
bool IsWholeNumber(std::string_view text, int16_t* value = nullptr);

}  // namespace mrl
