#include "screen/screen_helpers.h"

#include <cctype>

#include "runtime/record_file.h"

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

struct FrameChars {
  uint8_t top_left, horizontal, top_right, vertical, bottom_left, bottom_right;
};
constexpr FrameChars kSingle{0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};
constexpr FrameChars kDouble{0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC};

void DrawFrame(Console& con, const FrameChars& f, int x1, int y1, int x2, int y2, int delay) {
  const int b = con.TextAttr() >> 4;
  const int dark = b == 0 ? 8 : 0;
  const int light = b == 0 ? 7 : b + 8;
  const std::string line(x2 - x1 - 1 > 0 ? x2 - x1 - 1 : 0, static_cast<char>(f.horizontal));

  con.TextColor(dark);
  con.GotoXY(x1, y1);
  con.WriteChar(f.top_left);
  con.Write(line);
  con.TextColor(light);
  con.WriteChar(f.top_right);
  con.WriteLn();
  for (int y = y1 + 1; y <= y2 - 1; ++y) {
    con.GotoXY(x1, y);
    con.TextColor(dark);
    con.WriteChar(f.vertical);
    con.GotoXY(x2, y);
    con.TextColor(light);
    con.WriteChar(f.vertical);
    con.WriteLn();
  }
  con.TextColor(dark);
  con.GotoXY(x1, y2);
  con.WriteChar(f.bottom_left);
  con.TextColor(light);
  con.Write(line);
  con.WriteChar(f.bottom_right);
  if (delay != 0) con.Delay(delay);
}

}  // namespace

void ShowBanner(Console& con, std::string_view title) {
  con.TextColor(15);
  con.TextBackground(4);
  con.SetWindow(1, 1, 80, 2);
  con.ClearWindow();
  WriteCentered(con, title, 1);
  con.GotoXY(5, 2);
  con.Write("Programmed by ");
  con.TextColor(14);
  con.Write("The Morlend Team  ");
  con.TextColor(11);
  con.Write("(c) 1995, free software");
  con.SetWindow(1, 3, 80, 25);
}

void WriteCentered(Console& con, std::string_view text, int row) {
  // Truncating division, as DOS's div: a text of 81 still gives column 0.
  const int column = (80 - static_cast<int>(text.size())) / 2;
  con.GotoXY(column, row);
  con.Write(text);
}

void CursorOn(Console& con) { con.SetCursorShape(6, 7); }
void CursorOff(Console& con) { con.SetCursorShape(0x20, 0x20); }

bool FileExists(Dos& dos, const std::string& dos_name) {
  RecordFile file(dos, dos_name, 1);
  if (file.TryOpen() != 0) return false;
  file.TryClose();
  return true;
}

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

void WriteColorCoded(Console& con, std::string_view text, int limit,
                     const SchemeRecord& scheme) {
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

void WriteWithoutCodes(TextWriter& log, std::string_view text) {
  log.Write(WithoutCodes(text));
}

void DrawSingleFrame(Console& con, int x1, int y1, int x2, int y2, int delay) {
  DrawFrame(con, kSingle, x1, y1, x2, y2, delay);
}

void DrawDoubleFrame(Console& con, int x1, int y1, int x2, int y2, int delay) {
  DrawFrame(con, kDouble, x1, y1, x2, y2, delay);
}

}  // namespace mrl
