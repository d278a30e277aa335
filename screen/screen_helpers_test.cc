/*
 * Checks the screen helpers against a Console in memory, reading back its cells, attributes,
 * window and cursor instead of terminal output. Each case starts from a new console, so the
 * expected values follow from the calls in that case alone. Positions are 1-based, and an
 * attribute holds the background in its high hex digit and the foreground in its low one.
 */
#include "screen/screen_helpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/clock.h"
#include "runtime/file_system.h"
#include "testing/fixed_clock.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

std::string Span(const Console& c, int row, int from, int to) {
  // Both ends are included: columns 30 to 31 become substr(29, 2).
  return c.RowText(row).substr(from - 1, to - from + 1);
}

TEST(WriteCentered, StartsAtTheCentreColumn) {
  struct Case {
    int length;
    int row;
    int start_x;  // where the text starts; the cursor was at column 7 of row 2
    int start_y;
  };
  // A length of 21 gives 59 / 2 = 29, and 78 gives column 1, the longest text that is still
  // centred.
  const Case cases[] = {
      {20, 3, 30, 3}, {21, 3, 29, 3}, {78, 4, 1, 4},
      {79, 3, 7, 2},  {80, 3, 7, 2},  {81, 3, 7, 2},  // column 0: the cursor stays
      {10, 30, 7, 2},                                 // no such row: the cursor stays
  };
  for (const Case& k : cases) {
    Console c;
    // No centred case starts at this place, so an x found here proves that the move was refused.
    c.GotoXY(7, 2);
    WriteCentered(c, std::string(k.length, 'x'), k.row);
    EXPECT_EQ(c.At(k.start_x, k.start_y).ch, 'x') << k.length << " " << k.row;
    // A text at column 1 has no cell to its left to check.
    if (k.start_x > 1) {
      EXPECT_EQ(c.At(k.start_x - 1, k.start_y).ch, ' ') << k.length;
    }
  }
  // Relative to the window.
  Console c;
  c.SetWindow(1, 3, 80, 25);
  WriteCentered(c, std::string(20, 'y'), 2);
  // Window row 2 lies on screen row 4, because the window's top is row 3.
  EXPECT_EQ(Span(c, 4, 30, 31), "yy");
}

TEST(Banner, PaintsTwoRowsAndLeavesTheWindowBelow) {
  Console c;
  ShowBanner(c, "Morlend Configuration Program version 1.01");
  const std::string title = "Morlend Configuration Program version 1.01";
  EXPECT_EQ(Span(c, 1, 19, 18 + static_cast<int>(title.size())), title);  // (80 - 42) div 2 = 19
  EXPECT_EQ(c.At(18, 1).ch, ' ');
  EXPECT_EQ(Span(c, 2, 5, 18), "Programmed by ");
  EXPECT_EQ(c.At(5, 2).attr, 0x4F);
  // "Programmed by " has 14 characters, so the yellow part starts at 5 + 14 = 19.
  EXPECT_EQ(c.At(19, 2).attr, 0x4E);
  EXPECT_EQ(c.At(80, 1).attr, 0x4F);  // the whole row is red
  const int notice = 19 + static_cast<int>(std::string("The Morlend Team  ").size());
  EXPECT_EQ(c.At(notice, 2).attr, 0x4B);
  EXPECT_EQ(c.WindowTop(), 3);
  EXPECT_EQ(c.WindowBottom(), 25);
  EXPECT_EQ(c.CursorRow(), 3);
  EXPECT_EQ(c.CursorColumn(), 1);
  EXPECT_EQ(c.TextAttr(), 0x4B);
  EXPECT_EQ(c.At(1, 3).attr, 0x07);
}

TEST(Cursor, OnAndOff) {
  Console c;
  CursorOff(c);
  EXPECT_FALSE(c.CursorVisible());
  CursorOn(c);
  EXPECT_TRUE(c.CursorVisible());
}

TEST(Frames, DarkTopAndLeftLightRightAndBottom) {
  Console c;
  // Blue is a background other than black, so dark edges are 0 on blue (10h) and light ones 9 on
  // blue (19h).
  c.TextBackground(1);
  DrawSingleFrame(c, 11, 5, 39, 19, 0);
  EXPECT_EQ(c.At(11, 5), (Cell{0xDA, 0x10}));
  EXPECT_EQ(c.At(12, 5), (Cell{0xC4, 0x10}));
  EXPECT_EQ(c.At(38, 5), (Cell{0xC4, 0x10}));
  EXPECT_EQ(c.At(39, 5), (Cell{0xBF, 0x19}));
  EXPECT_EQ(c.At(11, 12), (Cell{0xB3, 0x10}));
  EXPECT_EQ(c.At(39, 12), (Cell{0xB3, 0x19}));
  EXPECT_EQ(c.At(11, 19), (Cell{0xC0, 0x10}));
  EXPECT_EQ(c.At(12, 19), (Cell{0xC4, 0x19}));
  EXPECT_EQ(c.At(39, 19), (Cell{0xD9, 0x19}));
  EXPECT_EQ(c.At(25, 12), (Cell{' ', 0x07}));  // the inside is untouched
  EXPECT_EQ(c.At(40, 5).ch, ' ');
  // The light colour of the bottom edge was set last and stays in force.
  EXPECT_EQ(c.TextAttr(), 0x19);
}

TEST(Frames, DoubleFrameOnBlackUsesGreys) {
  std::vector<int> slept;
  Console c;
  // The recorder receives the delay, so the test can check that the frame asked for one wait of
  // 300 ms.
  c.SetSleeper([&](int ms) { slept.push_back(ms); });
  c.SetWindow(1, 3, 80, 25);
  // On black the edges are 8 and 7 whatever the foreground was, here bright white.
  c.SetTextAttr(0x0F);
  DrawDoubleFrame(c, 2, 2, 5, 4, 300);
  EXPECT_EQ(c.At(2, 4), (Cell{0xC9, 0x08}));  // window row 2 is screen row 4
  EXPECT_EQ(c.At(3, 4), (Cell{0xCD, 0x08}));
  EXPECT_EQ(c.At(5, 4), (Cell{0xBB, 0x07}));
  EXPECT_EQ(c.At(2, 5), (Cell{0xBA, 0x08}));
  EXPECT_EQ(c.At(5, 5), (Cell{0xBA, 0x07}));
  EXPECT_EQ(c.At(2, 6), (Cell{0xC8, 0x08}));
  EXPECT_EQ(c.At(4, 6), (Cell{0xCD, 0x07}));
  EXPECT_EQ(c.At(5, 6), (Cell{0xBC, 0x07}));
  EXPECT_EQ(slept, std::vector<int>{300});
}

}  // namespace
}  // namespace mrl
