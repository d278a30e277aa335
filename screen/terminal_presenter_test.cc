#include "screen/terminal_presenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "screen/screen_helpers.h"

namespace mrl {
namespace {

class TerminalPresenterTest : public testing::Test {
 protected:
  void Attach(const char* term, int rows = kScreenRows) {
    auto info = Terminfo::Load(term);
    ASSERT_TRUE(info.has_value()) << term;
    info_ = *info;
    TerminalPresenter::Options options;
    options.rows = rows;
    options.now_ms = [this] { return now_; };
    console_.SetPresenter(
        std::make_unique<TerminalPresenter>(std::make_unique<StringSink>(&out_), *info, options));
  }
  // What was written since the last call.
  std::string Take() {
    std::string taken;
    taken.swap(out_);
    return taken;
  }
  bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  int64_t now_ = 1000;
  std::string out_;
  Terminfo info_;
  Console console_;
};

TEST_F(TerminalPresenterTest, ClearsOnceDrawsEverythingThenOnlyDifferences) {
  Attach("xterm");
  EXPECT_EQ(Take(), info_.Get("sgr0") + info_.Get("clear"));
  console_.Flush();
  const std::string first = Take();
  EXPECT_GE(first.size(), 2000u);  // every cell once
  console_.Flush();
  EXPECT_EQ(Take(), "");  // a second identical frame sends nothing

  console_.GotoXY(10, 5);
  console_.Write("Hi");
  console_.Flush();
  const std::string change = Take();
  EXPECT_TRUE(Contains(change, info_.Format("cup", 4, 9) + "Hi")) << change;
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
  EXPECT_EQ(Take(), info_.Get("civis"));
  console_.GotoXY(1, 7);
  console_.Write("last line");
  console_.Finish();
  const std::string end = Take();
  EXPECT_TRUE(Contains(end, "last line"));
  const std::string tail = info_.Get("sgr0") + info_.Format("cup", 6, 0) + "\r\n" + info_.Get("cnorm");
  ASSERT_GE(end.size(), tail.size());
  EXPECT_EQ(end.substr(end.size() - tail.size()), tail) << testing::PrintToString(end);
}

TEST_F(TerminalPresenterTest, ScrollingRedrawsTheMovedRows) {
  Attach("xterm");
  console_.SetWindow(1, 24, 80, 25);
  console_.Write("top");
  console_.WriteLn();
  console_.Write("bottom");
  console_.Flush();
  Take();
  console_.WriteLn();  // "top" leaves, "bottom" moves up
  console_.Flush();
  const std::string drawn = Take();
  EXPECT_TRUE(Contains(drawn, info_.Format("cup", 23, 0) + "bot")) << testing::PrintToString(drawn);
  EXPECT_EQ(console_.RowText(24).substr(0, 6), "bottom");
}

}  // namespace
}  // namespace mrl
