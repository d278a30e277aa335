// What a terminal was told about colour: the numbers of every SGR sequence
// (ESC [ ... m) in its output, so a test can look for colour among them.
#pragma once

#include <string>
#include <vector>

namespace mrl {

// Every parameter of every SGR sequence in `output`, in order; an empty
// parameter counts as 0 (as "ESC [ m" resets).
std::vector<int> SgrParameters(const std::string& output);

}  // namespace mrl
