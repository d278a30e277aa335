/*
 * Looks behind each ESC [ for digits and semicolons, and keeps their numbers only when an m ends
 * them.
 */
#include "testing/sgr_parameters.h"

namespace mrl {

std::vector<int> SgrParameters(const std::string& output) {
  std::vector<int> numbers;
  for (size_t at = output.find("\x1b["); at != std::string::npos;
       at = output.find("\x1b[", at + 1)) {
    const size_t end = output.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || output[end] != 'm') continue;
    // The added semicolon closes the last number too: "1;31" gives 1 and 31, "" gives 0.
    const std::string params = output.substr(at + 2, end - at - 2) + ";";
    for (size_t p = 0; p < params.size();) {
      const size_t semi = params.find(';', p);
      numbers.push_back(semi == p ? 0 : std::stoi(params.substr(p, semi - p)));
      p = semi + 1;
    }
  }
  return numbers;
}

}  // namespace mrl
