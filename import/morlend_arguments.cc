/*
 * Turns the positional words into a listing name and an uploader number. ApplyCommandLine stores
 * the first word unparsed, and UploaderNumberFrom reads it later, so a lone listing name passes
 * through both and gives uploader 1.
 */
#include "import/morlend_arguments.h"

namespace mrl {

void ApplyCommandLine(const std::vector<std::string>& arguments, RunState& state) {
  state.ListingName = kDefaultListingName;
  state.UploaderArgument = arguments.empty() ? std::string() : arguments[0];
  if (arguments.size() == 1 && !IsWholeNumber(arguments[0])) state.ListingName = arguments[0];
  if (arguments.size() == 2) state.ListingName = arguments[1];
}

bool IsWholeNumber(std::string_view text, int16_t* value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  long number = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (text[i] - '0');
    // Stopping past 32768 keeps a long string of digits from overflowing, yet lets -32768 through
    // to the range test below.
    if (number > 32768) return false;
  }
  if (negative) number = -number;
  if (number < -32768 || number > 32767) return false;
  if (value) *value = static_cast<int16_t>(number);
  return true;
}

int16_t UploaderNumberFrom(std::string_view argument) {
  int16_t n = 1;
  return IsWholeNumber(argument, &n) ? n : 1;
}

}  // namespace mrl
