/*
 * Turns a calendar date into the texts and numbers an entry record stores. StampEntryDate picks
 * the form by the entry's layout and calls the others. There are two ways of counting days, which
 * differ in leap years, so one cannot replace the other.
 */
#include "import/dates.h"

namespace mrl {
namespace {

constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30};

// Reads up to two digits and stops at another character or at the end of the text, so a missing
// field gives 0 and nothing is thrown.
int DigitsAt(std::string_view text, size_t pos) {
  int value = 0;
  for (size_t i = pos; i < pos + 2 && i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') break;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

void AppendTwoDigits(int value, std::string* text) {
  if (value >= 0 && value < 100) {
    text->push_back(static_cast<char>('0' + value / 10));
    text->push_back(static_cast<char>('0' + value % 10));
  } else {
    text->append(std::to_string(value));
  }
}

std::string TwoDigits(int value) {
  std::string text;
  AppendTwoDigits(value, &text);
  return text;
}

std::string DateText(const LocalDateTime& now) {
  std::string text;
  AppendTwoDigits(now.month, &text);
  text += '/';
  AppendTwoDigits(now.day, &text);
  text += '/';
  AppendTwoDigits(now.year % 100, &text);
  return text;
}

// The leap day is added from 1 January of a leap year, not from March. For "01/01/88" y is 3,
// which gives 1095 + 4 / 4 = 1096, and February still counts 28 days, so 02/29/88 and 03/01/88
// both give 1155.
int16_t DateToDayNumber(std::string_view date_text) {
  const int month = DigitsAt(date_text, 0);
  const int day = DigitsAt(date_text, 3);
  int yy = DigitsAt(date_text, 6);
  if (yy < 85) yy += 100;
  const int y = yy - 85;
  // A leap day for each i in 0..y with (i + 1) divisible by 4.
  long days = 365L * y + (y + 1) / 4;
  // The bound of 11 keeps the index inside the table, as two digits can name a month up to 99.
  for (int m = 1; m < month && m <= 11; ++m) days += kMonthDays[m - 1];
  days += day - 1;
  // Keeps the low 16 bits: counts above 32767, reached in 2074, come out negative.
  return static_cast<int16_t>(static_cast<uint16_t>(days & 0xFFFF));
}

std::string LongDateText(const LocalDateTime& now) {
  std::string year = std::to_string(now.year);
  if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
  return TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + year;
}

namespace {

bool LeapByFour(int year) { return year % 4 == 0; }

// Days from 1 January of `from` to the given date.
long DaysFrom(int from, int year, int month, int day) {
  long days = 0;
  for (int y = from; y < year; ++y) days += LeapByFour(y) ? 366 : 365;
  for (int m = 1; m < month && m <= 12; ++m)
    days += (m == 2 && LeapByFour(year)) ? 29 : kMonthDays[m - 1];
  return days + day - 1;
}

}  // namespace

uint16_t DaysSince1985(int year, int month, int day) {
  if (year < 1985) return 0;
  return static_cast<uint16_t>(DaysFrom(1985, year, month, day) & 0xFFFF);
}

int32_t DayStartSeconds(int year, int month, int day) {
  return static_cast<int32_t>(DaysFrom(1970, year, month, day) * 86400 + 1);
}

void StampEntryDate(EntryRecord& entry, const LocalDateTime& now) {
  switch (entry.layout().entry.date_form) {
    case DateForm::kShortText: {
      // The number is worked out from the text just stored, so the two agree; in the long form it
      // comes from the full year.
      const std::string date = DateText(now);
      entry.SetDateText(date);
      entry.SetDayNumber(DateToDayNumber(date));
      break;
    }
    case DateForm::kLongText:
      entry.SetDateText(LongDateText(now));
      entry.SetDayNumber(static_cast<int16_t>(DaysSince1985(now.year, now.month, now.day)));
      break;
    case DateForm::kSeconds:
      entry.SetFileDate(DayStartSeconds(now.year, now.month, now.day));
      break;
  }
}

}  // namespace mrl
