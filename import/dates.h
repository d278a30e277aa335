// The dates of MORLEND's records and log: two-digit fields, the entry's
// "MM/DD/YY" and its day number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bbsfiles/entry_record.h"
#include "runtime/clock.h"

namespace mrl {

// Decimal, with a leading "0" for one digit; longer forms are not cut.
std::string TwoDigits(int value);
void AppendTwoDigits(int value, std::string* text);
// "MM/DD/YY" with the year's last two digits.
std::string DateText(const LocalDateTime& now);
// Days from 01/01/85; a two-digit year below 85 counts from 2000
// (year - 1900), so the count goes on past 1999.
int16_t DateToDayNumber(std::string_view date_text);

// "MM-DD-YYYY".
std::string LongDateText(const LocalDateTime& now);
// The plain count of days since 01-01-1985 (each year divisible by 4 a leap
// year); 0 before 1985.
uint16_t DaysSince1985(int year, int month, int day);
// The day's 00:00:01 as seconds since 1970-01-01, with no time zone and
// each year divisible by 4 a leap year.
int32_t DayStartSeconds(int year, int month, int day);

// The entry's date in its layout's form: the text and day number, or the
// day in seconds.
void StampEntryDate(EntryRecord& entry, const LocalDateTime& now);

}  // namespace mrl
