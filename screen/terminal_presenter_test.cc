/*
 * Runs a Console with a TerminalPresenter attached and compares the bytes it writes with strings
 * built from the same terminfo entry, so the expectations hold for whatever that entry contains.
 * The fixture replaces the clock and the window-size query with plain members that a test changes
 * between writes. Output gathers in one string that Take empties, so a test usually flushes, takes
 * the first full frame away, makes a change and then looks only at what that change sent.
 */
#include "screen/terminal_presenter.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "screen/screen_helpers.h"
#include "testing/sgr_parameters.h"

namespace mrl {
namespace {

class TerminalPresenterTest : public testing::Test {
 protected:
  // A test calls this before it draws. An unknown terminal type fails the assertion and leaves the
  // console without a presenter.
  void Attach(const char* term, int rows = kScreenRows,
              const std::function<void(TerminalPresenter::Options&)>& adjust = {}) {
    auto info = Terminfo::Load(term);
    ASSERT_TRUE(info.has_value()) << term;
    info_ = *info;
    TerminalPresenter::Options options;
    options.rows = rows;
    // Time moves only when a test changes now_, so which writes fall within the drawing interval
    // does not depend on the machine's speed.
    options.now_ms = [this] { return now_; };
    options.resized = [this](int* columns, int* new_rows) {
      if (resize_to_ == 0) return false;
      *columns = 80;
      *new_rows = resize_to_;
      // The new size is reported once. Left set, it would make every later draw clear and repaint
      // the terminal.
      resize_to_ = 0;
      return true;
    };
    // This runs after the defaults are filled in, so a test can override any of them.
    if (adjust) adjust(options);
    console_.SetPresenter(
        std::make_unique<TerminalPresenter>(std::make_unique<StringSink>(&out_), *info, options));
  }
  // What was written since the last call.
  std::string Take() {
    std::string taken;
    // The swap leaves out_ empty, ready for the next step.
    taken.swap(out_);
    return taken;
  }
  bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  // Frames of boxes and text in every colour, with a selection bar.
  static void DrawFramesAndColours(Console& console) {
    DrawDoubleFrame(console, 2, 2, 40, 10, 0);
    DrawSingleFrame(console, 42, 2, 78, 10, 0);
    // Steps of 7 from 1 to 127 give 19 attributes that reach all 16 foregrounds and all 8
    // backgrounds; staying below 80h keeps the blink bit clear.
    for (int attr = 1; attr < 0x80; attr += 7) {
      console.SetTextAttr(static_cast<uint8_t>(attr));
      // In code page 437, 82h is an e with an acute accent, B0h a light shade and DBh a full
      // block, so letters, accents and graphics are all tried.
      console.Write("Caf\x82 \xB0\xDB");
    }
    console.SetTextAttr(0x70);
    console.Write(" picked ");
  }

  int resize_to_ = 0;
  int64_t now_ = 1000;
  // Declared before console_ and so destroyed after it: the presenter's destructor may still write
  // its closing strings here.
  std::string out_;
  Terminfo info_;
  Console console_;
};

TEST_F(TerminalPresenterTest, ClearsOnceDrawsEverythingThenOnlyDifferences) {
  Attach("xterm");
  EXPECT_EQ(Take(), info_.Get("sgr0") + info_.Get("clear"));
  console_.Flush();
  const std::string first = Take();
  // 80 x 25 is 2000 cells, and each takes at least one byte.
  EXPECT_GE(first.size(), 2000u);  // every cell once
  console_.Flush();
  EXPECT_EQ(Take(), "");  // a second identical frame sends nothing

  console_.GotoXY(10, 5);
  console_.Write("Hi");
  console_.Flush();
  const std::string change = Take();
  // cup counts from 0, so column 10 of row 5 is asked for as row 4, column 9.
  EXPECT_TRUE(Contains(change, info_.Format("cup", 4, 9) + "Hi")) << change;
  // The bound leaves room for one cursor move and two letters: the attribute has not changed, and
  // the terminal's cursor already stands behind the text.
  EXPECT_LT(change.size(), 30u);
  EXPECT_FALSE(Contains(change, info_.Get("clear")));
}

// On an 80 x 24 terminal the bottom row, where a scrolling window writes,
// stays in sight; the top row is the one given up.
TEST_F(TerminalPresenterTest, AShorterTerminalShowsTheLowerRows) {
  Attach("xterm", 24);
  Take();
  console_.GotoXY(1, 25);
  console_.Write("bottom");
  console_.GotoXY(1, 1);
  console_.Write("top");
  console_.GotoXY(1, 25);
  console_.Flush();
  const std::string drawn = Take();
  // With 24 rows the offset is 25 - 24 = 1, so screen row 25 is the terminal's row 24, which cup
  // counts as 23.
  EXPECT_TRUE(Contains(drawn, info_.Format("cup", 23, 0) + "bottom")) << drawn;
  EXPECT_FALSE(Contains(drawn, "top"));
  EXPECT_TRUE(drawn.ends_with(info_.Format("cup", 23, 0))) << drawn;
}

TEST_F(TerminalPresenterTest, DrawsAtABoundedRateButAlwaysAtFlush) {
  Attach("xterm");
  console_.Flush();
  Take();
  now_ += 100;
  console_.Write("a");  // the first change after a quiet spell is drawn at once
  EXPECT_TRUE(Contains(Take(), "a"));
  now_ += 5;
  console_.Write("b");  // within the interval: held back
  EXPECT_EQ(Take(), "");
  // 45 ms have now passed since "a" was drawn, more than the interval of 30.
  now_ += 40;
  console_.Write("c");  // the next chance draws both
  const std::string both = Take();
  EXPECT_TRUE(Contains(both, "bc")) << both;
  now_ += 1;
  console_.Write("d");
  EXPECT_EQ(Take(), "");
  console_.Flush();
  EXPECT_TRUE(Contains(Take(), "d"));
}

TEST_F(TerminalPresenterTest, CodePageAndColours) {
  Attach("xterm");  // 8 colours: bright foregrounds through bold
  console_.Flush();
  Take();
  console_.SetTextAttr(0x1E);  // yellow on blue
  console_.WriteChar(0xC9);
  console_.Flush();
  const std::string drawn = Take();
  // Foreground 14 is bright, so it becomes bold plus 14 & 7 = 6, which is 3 in ANSI order;
  // background 1 becomes 4.
  const std::string expected = info_.Get("sgr0") + info_.Get("bold") + info_.Format("setaf", 3) +
                               info_.Format("setab", 4) + "\u2554";
  EXPECT_TRUE(Contains(drawn, expected)) << testing::PrintToString(drawn);
}

TEST_F(TerminalPresenterTest, SixteenColourTerminalsGetBrightForegrounds) {
  if (!Terminfo::Load("xterm-256color")) GTEST_SKIP() << "no xterm-256color entry";
  Attach("xterm-256color");
  console_.Flush();
  Take();
  console_.SetTextAttr(0x4B);  // light cyan on red
  console_.Write("x");
  console_.Flush();
  const std::string drawn = Take();
  // With 16 colours or more, foreground 11 becomes 8 + 6 = 14 and background 4 becomes 1, with no
  // need for bold.
  EXPECT_TRUE(Contains(drawn, info_.Format("setaf", 14) + info_.Format("setab", 1) + "x"))
      << testing::PrintToString(drawn);
  EXPECT_FALSE(Contains(drawn, info_.Get("bold")));
}

TEST_F(TerminalPresenterTest, CursorShapeAndTheEnd) {
  Attach("xterm");
  console_.Flush();
  Take();
  CursorOff(console_);
  console_.Flush();
  // No cell changed and the cursor did not move, so hiding it is all that is sent.
  EXPECT_EQ(Take(), info_.Get("civis"));
  console_.GotoXY(1, 7);
  console_.Write("last line");
  console_.Finish();
  const std::string end = Take();
  EXPECT_TRUE(Contains(end, "last line"));
  // The cursor stands behind the text on row 7, so the end goes to the start of that row and then
  // down one line, where later output cannot overwrite the text.
  const std::string tail =
      info_.Get("sgr0") + info_.Format("cup", 6, 0) + "\r\n" + info_.Get("cnorm");
  // Without this check a shorter output would make the subtraction below wrap around and substr
  // throw.
  ASSERT_GE(end.size(), tail.size());
  EXPECT_EQ(end.substr(end.size() - tail.size()), tail) << testing::PrintToString(end);
}

TEST_F(TerminalPresenterTest, ScrollingRedrawsTheMovedRows) {
  Attach("xterm");
  // In a window of two rows the second line end already scrolls.
  console_.SetWindow(1, 24, 80, 25);
  console_.Write("top");
  console_.WriteLn();
  console_.Write("bottom");
  console_.Flush();
  Take();
  console_.WriteLn();  // "top" leaves, "bottom" moves up
  console_.Flush();
  const std::string drawn = Take();
  // Between "top" and "bottom" the o in column 2 is unchanged, but a gap of one cell is sent again
  // rather than skipped, so the letters arrive in one run.
  EXPECT_TRUE(Contains(drawn, info_.Format("cup", 23, 0) + "bot")) << testing::PrintToString(drawn);
  EXPECT_EQ(console_.RowText(24).substr(0, 6), "bottom");
}

TEST_F(TerminalPresenterTest, NoColourKeepsBoldAndReverseOnly) {
  // The entry itself offers colours, so their absence can only come from the option.
  Attach("xterm-256color", kScreenRows, [](TerminalPresenter::Options& o) { o.colour = false; });
  DrawFramesAndColours(console_);
  console_.Flush();
  const std::string drawn = Take();
  // No colour sequence (30-49, 90-107, 38;5 and 48;5) at all.
  for (const int n : SgrParameters(drawn)) {
    EXPECT_FALSE((n >= 30 && n <= 49) || (n >= 90 && n <= 107)) << testing::PrintToString(drawn);
  }
  // Attribute 70h has a background other than black and a foreground that is not bright, so
  // reverse stands directly before the text with no bold between.
  EXPECT_TRUE(Contains(drawn, info_.Get("rev") + " picked ")) << testing::PrintToString(drawn);
}

TEST_F(TerminalPresenterTest, OutsideUtf8FramesUseTheAlternateSetAndNoHighByte) {
  // xterm and tmux's own entry have the alternate set; ansi.sys has one
  // only above 7Fh, adm3a none: ASCII frames there.
  for (const char* term : {"xterm", "tmux-256color", "ansi.sys", "adm3a"}) {
    SCOPED_TRACE(term);
    const std::optional<Terminfo> info = Terminfo::Load(term);
    // A terminal type that is not installed is passed over without failing the test.
    if (!info) continue;
    std::string out;  // outlives the console, whose end writes into it
    Console console;
    TerminalPresenter::Options options;
    options.utf8 = false;
    console.SetPresenter(
        std::make_unique<TerminalPresenter>(std::make_unique<StringSink>(&out), *info, options));
    DrawFramesAndColours(console);
    console.Flush();
    for (char c : out)
      ASSERT_LT(static_cast<unsigned char>(c), 0x80) << testing::PrintToString(out);
    // The accented letter falls back to a plain e.
    EXPECT_TRUE(Contains(out, "Cafe")) << testing::PrintToString(out);
    if (std::string(term) == "xterm" || std::string(term) == "tmux-256color") {
      ASSERT_FALSE(info->Get("smacs").empty());
      // The double frame's corner C9h is sent as l, the alternate set's single-line corner.
      EXPECT_TRUE(Contains(out, info->Get("smacs") + "l")) << testing::PrintToString(out);
      EXPECT_FALSE(Contains(out, "+-----")) << testing::PrintToString(out);
    } else {
      EXPECT_TRUE(Contains(out, "+-----")) << testing::PrintToString(out);
    }
  }
}

TEST_F(TerminalPresenterTest, TheEditorsViewFollowsTheCursorOn24Rows) {
  Attach("xterm", 24, [](TerminalPresenter::Options& o) { o.follow_cursor = true; });
  Take();
  console_.GotoXY(1, 1);
  console_.Write("top");
  console_.GotoXY(1, 25);
  // The clock stands still after the first draw, so this row is not sent before the view is
  // settled by the flush.
  console_.Write("bottom");
  console_.GotoXY(5, 3);
  console_.Flush();
  std::string drawn = Take();
  // Rows 1 to 24: "top" on the terminal's first row.
  EXPECT_LT(drawn.find("top"), drawn.find(info_.Format("cup", 1, 0)))
      << testing::PrintToString(drawn);
  EXPECT_FALSE(Contains(drawn, "bottom"));
  // Row 25 is past the 24 rows shown, so the offset goes from 0 to 1 and the whole view is sent
  // again.
  console_.GotoXY(1, 25);
  console_.Flush();
  drawn = Take();
  // Rows 2 to 25 now: "bottom" on the terminal's last row.
  EXPECT_GT(drawn.find("bottom"), drawn.find(info_.Format("cup", 23, 0)))
      << testing::PrintToString(drawn);
  // A missing text is found at npos, the largest value, which would pass the comparison above;
  // this check rules that out.
  EXPECT_NE(drawn.find("bottom"), std::string::npos);
  EXPECT_FALSE(Contains(drawn, "top"));
  EXPECT_TRUE(drawn.ends_with(info_.Format("cup", 23, 0)));
}

TEST_F(TerminalPresenterTest, AWindowChangeClearsAndRedrawsAtTheNewSize) {
  Attach("xterm", 24);
  console_.GotoXY(1, 25);
  console_.Write("bottom");
  console_.Flush();
  Take();
  // The next draw learns of the 25th row. The offset drops from 1 to 0, so "bottom" moves from cup
  // row 23 to 24.
  resize_to_ = 25;
  console_.Flush();
  const std::string drawn = Take();
  // The clear has to come before any cell, or it would wipe what was just drawn.
  EXPECT_TRUE(drawn.starts_with(info_.Get("sgr0") + info_.Get("clear")))
      << testing::PrintToString(drawn);
  EXPECT_TRUE(Contains(drawn, info_.Format("cup", 24, 0) + "bottom"))
      << testing::PrintToString(drawn);
}

}  // namespace
}  // namespace mrl
