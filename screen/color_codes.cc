#include "screen/color_codes.h"

#include <cctype>

namespace mrl {
namespace {

bool IsCodeChar(char c) { return c == '^' || c == '|'; }

// A text's character at 1-based position p; 0 outside it.
char CharAt(std::string_view text, size_t p) {
  return p >= 1 && p <= text.size() ? text[p - 1] : '\0';
}

// The two characters after a bar as a decimal number: leading blanks
// skipped, an optional sign, digits to the end; anything else is 0.
int BarNumber(std::string_view digits) {
  size_t i = 0;
  while (i < digits.size() && digits[i] == ' ') ++i;
  bool negative = false;
  if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) {
    negative = digits[i] == '-';
    ++i;
  }
  if (i >= digits.size()) return 0;
  int value = 0;
  for (; i < digits.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(digits[i]))) return 0;
    value = value * 10 + (digits[i] - '0');
  }
  return negative ? -value : value;
}

}  // namespace

bool IsCodePosition(std::string_view text, size_t p) {
  if (p < 1 || p > text.size()) return false;
  return IsCodeChar(CharAt(text, p)) || IsCodeChar(CharAt(text, p - 1)) ||
         (p >= 3 && CharAt(text, p - 2) == '|');
}

int VisibleLength(std::string_view text, int limit) {
  int count = 0;
  for (size_t p = 1; p <= text.size() && count < limit; ++p) {
    if (!IsCodePosition(text, p)) ++count;
  }
  return count;
}

void WriteColorCoded(Console& con, std::string_view text, int limit, const SchemeRecord& scheme) {
  if (text.empty()) return;
  // The positions up to the one where the visible count reaches the limit.
  size_t n = 0;
  int visible = 0;
  do {
    ++n;
    if (!IsCodePosition(text, n)) ++visible;
  } while (visible != limit && n < text.size());

  size_t p = 1;
  while (p <= n) {
    while (p <= n && IsCodeChar(CharAt(text, p))) {
      if (CharAt(text, p) == '^') {
        const char d = CharAt(text, p + 1);
        const int digit = d >= '0' && d <= '9' ? d - '0' : 0;
        const uint8_t color = scheme.SchemeColor(digit + 1);
        con.TextColor(color % 16);
        con.TextBackground(color / 16);
        p += 2;
      } else {
        const int number = BarNumber(text.substr(p, 2));
        if (number < 16) {
          con.TextColor(number);
        } else {
          con.TextBackground(number - 16);
        }
        p += 3;
      }
    }
    if (p <= n && !IsCodePosition(text, p)) con.WriteChar(static_cast<uint8_t>(text[p - 1]));
    ++p;
  }
}

std::string WithoutCodes(std::string_view text) {
  std::string out;
  for (size_t p = 1; p <= text.size(); ++p) {
    if (!IsCodePosition(text, p)) out += text[p - 1];
  }
  return out;
}

}  // namespace mrl
