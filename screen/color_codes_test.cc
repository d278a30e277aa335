/*
 * Checks how text with embedded colour codes is measured, written and stripped. Most cases write
 * to a console without a presenter and read the cells back, so the visible characters and the
 * attribute under each can both be compared. A fixed scheme with a different byte for each colour
 * lets an expected attribute tell which code took effect. The last test sends stripped text
 * through a real log file.
 */
#include "screen/color_codes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/clock.h"
#include "runtime/dos.h"
#include "runtime/file_system.h"
#include "runtime/text_file.h"
#include "testing/files.h"
#include "testing/fixed_clock.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

SchemeRecord TestScheme() {
  SchemeRecord scheme;
  // Colour k gets background k mod 8 and low nibble k: colour 1 is 0x11, 8 is 0x08 and 10 is 0x2A.
  for (int k = 1; k <= 10; ++k) scheme.SetSchemeColor(k, static_cast<uint8_t>(0x10 * (k % 8) + k));
  scheme.SetSchemeColor(4, 0x9E);  // ^3: yellow on blue, with the blink bit
  return scheme;
}

// The characters written on row 1 and the attribute of each.
struct Written {
  std::string text;
  std::vector<uint8_t> attrs;
};

// end_attr, when given, receives the attribute left behind; a code after the last character shows
// only there, not in attrs.
Written WriteCoded(std::string_view text, int limit, uint8_t start_attr = 0x07,
                   uint8_t* end_attr = nullptr) {
  Console c;
  c.SetTextAttr(start_attr);
  WriteColorCoded(c, text, limit, TestScheme());
  Written w;
  // Works only while the text stays on row 1: a wrap would put the cursor back at column 1 and the
  // loop would find nothing.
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
  // Position 10 is a caret itself, so the d at 11 counts as code and does not show; A, b and c are
  // the three visible positions.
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
  // The caret code replaces the whole attribute, so background 4 from |20 is gone.
  EXPECT_EQ(w.attrs[0], 0x1E);
  w = WriteCoded("^3|20x", 25, 0x07, &end);
  EXPECT_EQ(w.text, "x");
  EXPECT_EQ(w.attrs[0], 0x4E);  // background 20 - 16 = 4 over the scheme colour
  w = WriteCoded("|04|17y", 25, 0x07, &end);
  // Each bar code changes its own half: |04 the foreground, |17 the background to 17 - 16 = 1.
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
  // Each case starts from 0x07. For |99 the background is 83 mod 8 = 3 and foreground 7 stays,
  // giving 0x37.
  const Case cases[] = {
      {"^xab", "ab", 0x11},   // a non-digit after a caret is digit 0
      {"| 9ab", "ab", 0x09},  // a leading blank is skipped
      {"|9 ab", "ab", 0x00},  // a trailing blank makes no number: 0
      {"|x1ab", "ab", 0x00}, {"", "", 0x07}, {"|99ab", "ab", 0x37},  // background (99 - 16) mod 8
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
  // A caret at the very end is a code position even with no digit after it.
  EXPECT_EQ(WithoutCodes("a^"), "a");
}

TEST(ColorCodes, WithoutCodesWritesTheLog) {
  const TempDir scratch;
  const std::string dir = scratch.path();
  FixedClock clock({});
  Dos dos(RealFileSystem(), clock);
  {
    TextWriter log(dos, dir + "/MORLEND.LOG");
    log.Append();
    log.Write(WithoutCodes("^3New |12uploads"));
    log.Close();
  }
  // Write adds no line end, so the file holds just the eleven visible characters.
  EXPECT_EQ(ReadFileBytes(dir + "/MORLEND.LOG"), "New uploads");
}

}  // namespace
}  // namespace mrl
