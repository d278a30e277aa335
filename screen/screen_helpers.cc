/*
 * Draws the banner, centred lines and frames by moving the console's cursor and switching colours
 * before each write, and tests for a file by trying to open it. Both public frame functions share
 * one routine and differ only in the six glyphs they pass; the banner places its title through the
 * centring helper. The banner and the frames leave their last colours in force, so a caller that
 * needs others sets them afterwards.
 */
#include "screen/screen_helpers.h"

#include "runtime/record_file.h"
#include "screen/colors.h"

namespace mrl {

namespace {

struct FrameChars {
  uint8_t top_left, horizontal, top_right, vertical, bottom_left, bottom_right;
};
constexpr FrameChars kSingle{0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};
constexpr FrameChars kDouble{0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC};

void DrawFrame(Console& con, const FrameChars& f, int x1, int y1, int x2, int y2, int delay) {
  // The attribute's high four bits are the background. On black the edges are 8 and 7; with
  // attribute 1Fh, b is 1, so dark is 0 and light is 9.
  const int b = con.TextAttr() >> 4;
  const int dark = b == 0 ? 8 : 0;
  const int light = b == 0 ? 7 : b + 8;
  // The corners take a cell each: x1 = 11 and x2 = 39 leave 27. The clamp keeps x2 = x1 from
  // giving a negative length.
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
  con.TextColor(color::kWhite);
  con.TextBackground(color::kRed);
  con.SetWindow(1, 1, 80, 2);
  con.ClearWindow();
  WriteCentered(con, title, 1);
  con.GotoXY(5, 2);
  con.Write("Programmed by ");
  con.TextColor(color::kYellow);
  con.Write("The Morlend Team  ");
  con.TextColor(color::kLightCyan);
  con.Write("(c) 1995, free software");
  con.SetWindow(1, kWorkTop, 80, 25);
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

bool FileExists(Dos& dos, const std::string& dos_name, std::unique_ptr<RecordFile>* kept) {
  auto file = std::make_unique<RecordFile>(dos, dos_name, 1);
  if (file->TryOpen() != 0) {
    // A failed open also drops a file kept by an earlier call, so the pointer is set only when the
    // result is true.
    kept->reset();
    return false;
  }
  *kept = std::move(file);
  return true;
}

void DrawSingleFrame(Console& con, int x1, int y1, int x2, int y2, int delay) {
  DrawFrame(con, kSingle, x1, y1, x2, y2, delay);
}

void DrawDoubleFrame(Console& con, int x1, int y1, int x2, int y2, int delay) {
  DrawFrame(con, kDouble, x1, y1, x2, y2, delay);
}

}  // namespace mrl
