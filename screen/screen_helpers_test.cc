#include "screen/screen_helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/file_system.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

std::string Span(const Console& c, int row, int from, int to) {
  return c.RowText(row).substr(from - 1, to - from + 1);
}

SchemeRecord TestScheme() {
  SchemeRecord scheme;
  for (int k = 1; k <= 10; ++k) scheme.SetSchemeColor(k, static_cast<uint8_t>(0x10 * (k % 8) + k));
  scheme.SetSchemeColor(4, 0x9E);  // ^3: yellow on blue, with the blink bit
  return scheme;
}

// The characters written on row 1 and the attribute of each.
struct Written {
  std::string text;
  std::vector<uint8_t> attrs;
};

Written WriteCoded(std::string_view text, int limit, uint8_t start_attr = 0x07,
                   uint8_t* end_attr = nullptr) {
  Console c;
  c.SetTextAttr(start_attr);
  WriteColorCoded(c, text, limit, TestScheme());
  Written w;
  for (int x = 1; x < c.CursorColumn(); ++x) {
    w.text += static_cast<char>(c.At(x, 1).ch);
    w.attrs.push_back(c.At(x, 1).attr);
  }
  if (end_attr) *end_attr = c.TextAttr();
  return w;
}

TEST(ColorCodes, CodePositionsFollowThePositionalRule) {
  const std::string text = "|14Ab^3c^^d";
  //                        1234567891011
  const bool code[] = {true, true, true, false, false, true, true, false, true, true, true};
  for (size_t p = 1; p <= text.size(); ++p) {
    EXPECT_EQ(IsCodePosition(text, p), code[p - 1]) << p;
  }
  EXPECT_FALSE(IsCodePosition(text, 0));
  EXPECT_FALSE(IsCodePosition(text, 12));
  EXPECT_EQ(VisibleLength(text, 25), 3);
  EXPECT_EQ(VisibleLength(text, 2), 2);
  EXPECT_EQ(VisibleLength("|07", 25), 0);
}

TEST(ColorCodes, BarCodesAroundAWordLeaveTheLastColour) {
  uint8_t end = 0;
  Written w = WriteCoded("|14Utilities|07", 25, 0x07, &end);
  EXPECT_EQ(w.text, "Utilities");
  EXPECT_EQ(w.attrs, std::vector<uint8_t>(9, 0x0E));
  EXPECT_EQ(end & 0x0F, 7);
}

TEST(ColorCodes, CodeAtTheEndIsAppliedAndNothingMoreIsWritten) {
  uint8_t end = 0;
  Written w = WriteCoded("New^3", 25, 0x07, &end);
  EXPECT_EQ(w.text, "New");
  EXPECT_EQ(end, 0x1E);  // the scheme byte without its blink bit
  w = WriteCoded("Old|1", 25, 0x07, &end);
  EXPECT_EQ(w.text, "Old");
  EXPECT_EQ(end, 0x01);  // "1" alone is the number 1
}

TEST(ColorCodes, CaretAfterBarAndBarAfterCaretAreBothApplied) {
  uint8_t end = 0;
  Written w = WriteCoded("|20^3x", 25, 0x07, &end);
  EXPECT_EQ(w.text, "x");
  EXPECT_EQ(w.attrs[0], 0x1E);
  w = WriteCoded("^3|20x", 25, 0x07, &end);
  EXPECT_EQ(w.text, "x");
  EXPECT_EQ(w.attrs[0], 0x4E);  // background 20 - 16 = 4 over the scheme colour
  w = WriteCoded("|04|17y", 25, 0x07, &end);
  EXPECT_EQ(w.attrs[0], 0x14);
}

TEST(ColorCodes, LimitStopsAtTheLastVisibleCharacter) {
  // 30 visible characters with codes spread through them.
  const std::string name = "|12ABCDEFGHIJ^1KLMNOPQRSTUVWXY|14Z1234";
  uint8_t end = 0;
  Written w = WriteCoded(name, 25, 0x07, &end);
  EXPECT_EQ(w.text, "ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_EQ(w.attrs[0], 0x0C);
  EXPECT_EQ(w.attrs[10], TestScheme().SchemeColor(2) & 0x7F);
  EXPECT_EQ(end, TestScheme().SchemeColor(2) & 0x7F);  // |14 after the 25th is not applied
  EXPECT_EQ(VisibleLength(name, 25), 25);
  EXPECT_EQ(VisibleLength(name, 100), 30);
}

TEST(ColorCodes, OddCodes) {
  struct Case {
    std::string text;
    std::string written;
    uint8_t end;
  };
  const Case cases[] = {
      {"^xab", "ab", 0x11},      // a non-digit after a caret is digit 0
      {"| 9ab", "ab", 0x09},     // a leading blank is skipped
      {"|9 ab", "ab", 0x00},     // a trailing blank makes no number: 0
      {"|x1ab", "ab", 0x00},
      {"", "", 0x07},
      {"|99ab", "ab", 0x37},     // background (99 - 16) mod 8
  };
  for (const Case& k : cases) {
    uint8_t end = 0;
    Written w = WriteCoded(k.text, 25, 0x07, &end);
    EXPECT_EQ(w.text, k.written) << k.text;
    EXPECT_EQ(end, k.end) << k.text;
  }
}

TEST(ColorCodes, WithoutCodesKeepsTheVisiblePositions) {
  EXPECT_EQ(WithoutCodes("^3New |12uploads"), "New uploads");
  EXPECT_EQ(WithoutCodes("|14Utilities|07"), "Utilities");
  EXPECT_EQ(WithoutCodes("a^"), "a");
}

TEST(ColorCodes, WriteWithoutCodesWritesTheLog) {
  const TempDir scratch;
  const std::string dir = scratch.path();
  FixedClock clock({});
  Dos dos(RealFileSystem(), clock);
  {
    TextWriter log(dos, dir + "/MORLEND.LOG");
    log.Append();
    WriteWithoutCodes(log, "^3New |12uploads");
    log.Close();
  }
  std::ifstream in(dir + "/MORLEND.LOG", std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "New uploads");
}

TEST(WriteCentered, StartsAtTheCentreColumn) {
  struct Case {
    int length;
    int row;
    int start_x;  // where the text starts; the cursor was at column 7 of row 2
    int start_y;
  };
  const Case cases[] = {
      {20, 3, 30, 3}, {21, 3, 29, 3}, {78, 4, 1, 4},
      {79, 3, 7, 2}, {80, 3, 7, 2}, {81, 3, 7, 2},  // column 0: the cursor stays
      {10, 30, 7, 2}, // no such row: the cursor stays
  };
  for (const Case& k : cases) {
    Console c;
    c.GotoXY(7, 2);
    WriteCentered(c, std::string(k.length, 'x'), k.row);
    EXPECT_EQ(c.At(k.start_x, k.start_y).ch, 'x') << k.length << " " << k.row;
    if (k.start_x > 1) {
      EXPECT_EQ(c.At(k.start_x - 1, k.start_y).ch, ' ') << k.length;
    }
  }
  // Relative to the window.
  Console c;
  c.SetWindow(1, 3, 80, 25);
  WriteCentered(c, std::string(20, 'y'), 2);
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
  EXPECT_EQ(c.TextAttr(), 0x19);
}

TEST(Frames, DoubleFrameOnBlackUsesGreys) {
  std::vector<int> slept;
  Console c;
  c.SetSleeper([&](int ms) { slept.push_back(ms); });
  c.SetWindow(1, 3, 80, 25);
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

class FileExistsTest : public testing::Test {
 protected:
  void MakeFile(const std::string& name, mode_t mode) {
    std::ofstream(dir_ + "/" + name) << "x";
    chmod((dir_ + "/" + name).c_str(), mode);
  }
  const TempDir scratch_;
  const std::string dir_ = scratch_.path();
  FixedClock clock_{{}};
  Dos dos_{RealFileSystem(), clock_};
};

TEST_F(FileExistsTest, OnlyAFileThatOpensReadWriteExists) {
  MakeFile("FOO.ZIP", 0644);
  MakeFile("RO.ZIP", 0444);
  mkdir((dir_ + "/SUB").c_str(), 0755);
  EXPECT_TRUE(FileExists(dos_, dir_ + "/FOO.ZIP"));
  EXPECT_TRUE(FileExists(dos_, dir_ + "/foo.zip"));  // DOS names ignore case
  EXPECT_FALSE(FileExists(dos_, dir_ + "/RO.ZIP"));
  EXPECT_FALSE(FileExists(dos_, dir_ + "/SUB"));
  EXPECT_FALSE(FileExists(dos_, dir_ + "/MISSING.ZIP"));
  EXPECT_FALSE(FileExists(dos_, dir_ + "/NODIR/FOO.ZIP"));
  EXPECT_TRUE(FileExists(dos_, dir_ + "/FOO.ZIP"));  // nothing left pending or open
}

}  // namespace
}  // namespace mrl
