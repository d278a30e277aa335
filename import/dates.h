// The dates of MORLEND's records and log: two-digit fields, the entry's
// "MM/DD/YY" and its day number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/clock.h"

namespace mrl {

// Decimal, with a leading "0" for one digit; longer forms are not cut.
std::string TwoDigits(int value);
// "MM/DD/YY" with the year's last two digits.
std::string DateText(const LocalDateTime& now);
// Days from 01/01/85; a two-digit year below 85 counts from 2000
// (year - 1900), so the count goes on past 1999.
int16_t DateToDayNumber(std::string_view date_text);

}  // namespace mrl
