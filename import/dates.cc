#include "import/dates.h"

namespace mrl {
namespace {

constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30};

int DigitsAt(std::string_view text, size_t pos) {
  int value = 0;
  for (size_t i = pos; i < pos + 2 && i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') break;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  if (text.size() == 1) text.insert(text.begin(), '0');
  return text;
}

std::string DateText(const LocalDateTime& now) {
  return TwoDigits(now.month) + "/" + TwoDigits(now.day) + "/" + TwoDigits(now.year % 100);
}

int16_t DateToDayNumber(std::string_view date_text) {
  const int month = DigitsAt(date_text, 0);
  const int day = DigitsAt(date_text, 3);
  int yy = DigitsAt(date_text, 6);
  if (yy < 85) yy += 100;
  const int y = yy - 85;
  long days = 365L * y;
  for (int i = 0; i <= y; ++i) {
    if ((i + 1) % 4 == 0) ++days;
  }
  for (int m = 1; m < month && m <= 11; ++m) days += kMonthDays[m - 1];
  days += day - 1;
  return static_cast<int16_t>(static_cast<uint16_t>(days & 0xFFFF));
}

}  // namespace mrl
