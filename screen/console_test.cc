/*
 * Exercises the console through its cells, cursor, attributes and keys, without a real terminal. A
 * recording presenter turns the calls it receives into a list of short strings, so tests can check
 * their order as well as their number. Prepared key sources and a replaced sleeper take the place
 * of keyboard and time. The break flag lives outside the console, so a test that requests a break
 * must not leave it set for the next one.
 */
#include "screen/console.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/ctrl_break.h"
#include "runtime/error.h"
#include "testing/scripted_keys.h"

namespace mrl {
namespace {

// Records the presenter calls as short strings: "C3" row 3 changed, "L3"
// line end left row 3, "S2-5" rows 2 to 5 scroll, "F" flush, "E" finish.
class RecordingPresenter : public Presenter {
 public:
  // The list belongs to the test and must outlive the console, whose destructor can still add an
  // "E".
  explicit RecordingPresenter(std::vector<std::string>* log) : log_(log) {}
  void RowChanged(const Console&, int row) override { log_->push_back("C" + std::to_string(row)); }
  void LineEnded(const Console&, int row) override { log_->push_back("L" + std::to_string(row)); }
  void WillScroll(const Console&, int top, int bottom) override {
    log_->push_back("S" + std::to_string(top) + "-" + std::to_string(bottom));
  }
  void Flush(const Console&) override { log_->push_back("F"); }
  void Finish(const Console&) override { log_->push_back("E"); }

 private:
  std::vector<std::string>* log_;
};

// Both columns are 1-based and inclusive: 4 to 11 takes 8 characters from index 3.
std::string Span(const Console& c, int row, int from, int to) {
  return c.RowText(row).substr(from - 1, to - from + 1);
}

TEST(ConsoleWindow, InvalidCornersAreIgnored) {
  struct Case {
    int x1, y1, x2, y2;
    bool valid;
  };
  // A window of a single cell is valid; the rejected ones pass an edge or have their corners the
  // wrong way round.
  const Case cases[] = {
      {1, 1, 80, 25, true},  {5, 3, 5, 3, true},    {0, 1, 80, 25, false},
      {1, 0, 80, 25, false}, {1, 1, 81, 25, false}, {1, 1, 80, 26, false},
      {10, 1, 9, 25, false}, {1, 10, 80, 9, false}, {-3, -3, 4, 4, false},
  };
  for (const Case& k : cases) {
    Console c;
    // Starts from a known window and cursor, since an ignored call must leave both as they were.
    c.SetWindow(2, 2, 20, 10);
    c.GotoXY(3, 4);
    c.SetWindow(k.x1, k.y1, k.x2, k.y2);
    if (k.valid) {
      EXPECT_EQ(c.WindowLeft(), k.x1);
      EXPECT_EQ(c.WindowBottom(), k.y2);
      EXPECT_EQ(c.CursorColumn(), k.x1);
      EXPECT_EQ(c.CursorRow(), k.y1);
    } else {
      EXPECT_EQ(c.WindowLeft(), 2) << k.x1 << "," << k.y1 << "," << k.x2 << "," << k.y2;
      EXPECT_EQ(c.WindowRight(), 20);
      EXPECT_EQ(c.WhereX(), 3);
      EXPECT_EQ(c.WhereY(), 4);
    }
  }
}

TEST(ConsoleWindow, GotoXYIsRelativeAndIgnoresPlacesOutside) {
  struct Case {
    int x, y;
    int want_x, want_y;  // window-relative after the move
  };
  // In this window 11,5 is the last place accepted, and 12,5 and 11,6 lie just outside. A rejected
  // move leaves the cursor at 2,3.
  const Case cases[] = {
      {1, 1, 1, 1}, {11, 5, 11, 5}, {12, 5, 2, 3}, {11, 6, 2, 3},
      {0, 1, 2, 3}, {1, 0, 2, 3},   {-1, 2, 2, 3},
  };
  for (const Case& k : cases) {
    Console c;
    c.SetWindow(10, 4, 20, 8);  // 11 columns, 5 rows
    c.GotoXY(2, 3);
    c.GotoXY(k.x, k.y);
    EXPECT_EQ(c.WhereX(), k.want_x) << k.x << "," << k.y;
    EXPECT_EQ(c.WhereY(), k.want_y) << k.x << "," << k.y;
  }
  Console c;
  c.SetWindow(10, 4, 20, 8);
  c.GotoXY(11, 5);
  EXPECT_EQ(c.CursorColumn(), 20);
  EXPECT_EQ(c.CursorRow(), 8);
}

TEST(ConsoleWrite, WrapsAtTheWindowsRightEdge) {
  Console c;
  c.SetWindow(5, 3, 10, 6);
  // Columns 5 to 10 hold six letters and the other two go to the next row. The slices take one
  // more column on each side to show that nothing spills out.
  c.Write("abcdefgh");
  EXPECT_EQ(Span(c, 3, 4, 11), " abcdef ");
  EXPECT_EQ(Span(c, 4, 4, 11), " gh     ");
  EXPECT_EQ(c.WhereX(), 3);
  EXPECT_EQ(c.WhereY(), 2);
  // Filling the last column moves the cursor on at once.
  c.GotoXY(1, 3);
  c.Write("123456");
  EXPECT_EQ(c.WhereX(), 1);
  EXPECT_EQ(c.WhereY(), 4);
}

TEST(ConsoleWrite, ScrollsOnlyTheWindowAtItsBottom) {
  Console c;
  // Rows 1 to 5 become twelve As, Bs, Cs, Ds and Es, so a cell moved from the wrong row or column
  // shows up.
  for (int row = 1; row <= 5; ++row) {
    c.GotoXY(1, row);
    c.Write(std::string(12, static_cast<char>('A' + row - 1)));
  }
  c.SetWindow(3, 2, 8, 4);
  c.TextBackground(1);
  c.GotoXY(1, 3);
  c.Write("xy");
  c.WriteLn();  // at the bottom: rows 2-4 move up inside columns 3-8
  EXPECT_EQ(Span(c, 1, 1, 12), "AAAAAAAAAAAA");
  // Columns 3 to 8 take the content of the row below: row 2 gets the Cs, row 3 gets xyDDDD from
  // row 4. Columns 1-2 and 9-12 stay.
  EXPECT_EQ(Span(c, 2, 1, 12), "BBCCCCCCBBBB");
  EXPECT_EQ(Span(c, 3, 1, 12), "CCxyDDDDCCCC");
  EXPECT_EQ(Span(c, 4, 1, 12), "DD      DDDD");
  EXPECT_EQ(Span(c, 5, 1, 12), "EEEEEEEEEEEE");
  EXPECT_EQ(c.At(3, 4).attr, 0x17);  // the new row is blank in the current attribute
  EXPECT_EQ(c.At(9, 4).attr, 0x07);
  EXPECT_EQ(c.WhereX(), 1);
  EXPECT_EQ(c.WhereY(), 3);
  // A write past the bottom-right corner scrolls too.
  c.Write("123456");
  // The sixth character fills the corner and scrolls at once, so the text already stands one row
  // higher.
  EXPECT_EQ(Span(c, 3, 3, 8), "123456");
  EXPECT_EQ(Span(c, 2, 3, 8), "xyDDDD");
}

TEST(ConsoleWrite, LineEndAndScrollAreReportedInOrder) {
  std::vector<std::string> log;
  Console c;
  c.SetPresenter(std::make_unique<RecordingPresenter>(&log));
  c.SetWindow(1, 20, 80, 21);
  // Drops the flush that SetWindow caused.
  log.clear();
  c.WriteLn("one");
  c.Write("two");
  c.WriteLn();
  // A row's change is reported before its line end. The second line end falls on the window's
  // bottom row, so the scroll is announced next and then both rows are reported, changed or not.
  EXPECT_EQ(log, (std::vector<std::string>{"C20", "L20", "C21", "L21", "S20-21", "C20", "C21"}));
}

TEST(ConsoleClear, WindowAndEndOfLineStayInsideTheWindow) {
  Console c;
  for (int row = 1; row <= 4; ++row) {
    c.GotoXY(1, row);
    c.Write("0123456789");
  }
  c.SetWindow(3, 2, 7, 3);
  c.TextBackground(2);
  c.GotoXY(3, 2);
  // Window column 3 is screen column 5, so the digits 4, 5 and 6 in columns 5 to 7 go blank.
  c.ClearToEndOfLine();
  EXPECT_EQ(Span(c, 3, 1, 10), "0123   789");
  EXPECT_EQ(c.At(5, 3).attr, 0x27);
  EXPECT_EQ(c.WhereX(), 3);  // the cursor stays
  c.ClearWindow();
  EXPECT_EQ(Span(c, 1, 1, 10), "0123456789");
  EXPECT_EQ(Span(c, 2, 1, 10), "01     789");
  EXPECT_EQ(Span(c, 3, 1, 10), "01     789");
  EXPECT_EQ(Span(c, 4, 1, 10), "0123456789");
  EXPECT_EQ(c.At(3, 2).attr, 0x27);
  EXPECT_EQ(c.WhereX(), 1);
  EXPECT_EQ(c.WhereY(), 1);
}

TEST(ConsoleAttribute, TextColorAndTextBackgroundBits) {
  struct Case {
    uint8_t before;
    bool foreground;  // TextColor, else TextBackground
    int color;
    uint8_t after;
  };
  // 0x9F with foreground 3 loses blink but keeps background 1, giving 0x13. 128 + 2 sets blink and
  // keeps only the 2. 0x8E with background 1 keeps its blink bit, giving 0x9E.
  const Case cases[] = {
      {0x07, true, 14, 0x0E}, {0x9F, true, 3, 0x13},       {0x47, true, 16 + 4, 0xC4},
      {0x47, true, 31, 0xCF}, {0x07, true, 128 + 2, 0x82}, {0x07, false, 4, 0x47},
      {0x8E, false, 1, 0x9E}, {0x7F, false, 9, 0x1F},      {0x70, false, 0, 0x00},
  };
  for (const Case& k : cases) {
    Console c;
    c.SetTextAttr(k.before);
    if (k.foreground) {
      c.TextColor(k.color);
    } else {
      c.TextBackground(k.color);
    }
    EXPECT_EQ(c.TextAttr(), k.after) << int(k.before) << " " << k.foreground << " " << k.color;
  }
}

TEST(ConsoleAttribute, WritesUseTheCurrentAttribute) {
  Console c;
  c.TextColor(14);
  c.TextBackground(1);
  c.Write("A");
  c.SetTextAttr(0x4F);
  c.WriteNumber(-42);
  // The later SetTextAttr does not touch a cell already written.
  EXPECT_EQ(c.At(1, 1), (Cell{'A', 0x1E}));
  EXPECT_EQ(Span(c, 1, 2, 4), "-42");
  EXPECT_EQ(c.At(4, 1).attr, 0x4F);
}

TEST(ConsoleCursor, ShapeShowsOrHides) {
  Console c;
  c.SetCursorShape(0x20, 0x20);
  EXPECT_FALSE(c.CursorVisible());
  c.SetCursorShape(6, 7);
  EXPECT_TRUE(c.CursorVisible());
}

TEST(ConsoleKeys, ReadKeyGivesZeroThenTheScanCodeOfAnExtendedKey) {
  Console c;
  // Two extended keys, whose character byte is 0, stand around an ordinary one with scan code 0x1E
  // and character 'a'.
  c.SetKeySource(std::make_unique<ScriptedKeys>(ScriptedKeys{0x4800, 0x1E61, 0x3B00}));
  EXPECT_TRUE(c.KeyPressed());
  EXPECT_EQ(c.ReadKey(), 0);
  EXPECT_TRUE(c.KeyPressed());  // the scan code is still to come
  EXPECT_EQ(c.ReadKey(), 0x48);
  EXPECT_EQ(c.ReadKey(), 'a');
  // PollKey returns the whole code, so here an extended key arrives in one piece.
  EXPECT_EQ(c.PollKey(), 0x3B00);
  EXPECT_EQ(c.PollKey(), 0);
  EXPECT_FALSE(c.KeyPressed());
}

// Remembers how many flushes the presenter had seen when the key was taken.
class FlushCheckingKeys : public KeySource {
 public:
  explicit FlushCheckingKeys(const std::vector<std::string>* log) : log_(log) {}
  uint16_t Poll() override { return 0; }
  uint16_t Wait() override {
    // The flush must be the last entry: a row change after it would mean the host still shows an
    // older screen.
    flushed_before_wait = !log_->empty() && log_->back() == "F";
    // Any code but 0 will do, since WaitKey takes 0 to mean that no key will ever come.
    return 0x1C0D;
  }
  bool KeyWaiting() override { return false; }
  bool flushed_before_wait = false;

 private:
  const std::vector<std::string>* log_;
};

TEST(ConsoleKeys, WaitKeyBringsThePresenterUpToDateFirst) {
  std::vector<std::string> log;
  Console c;
  c.SetPresenter(std::make_unique<RecordingPresenter>(&log));
  auto keys = std::make_unique<FlushCheckingKeys>(&log);
  // The console takes ownership; this pointer stays valid only while the console keeps the source.
  FlushCheckingKeys* probe = keys.get();
  c.SetKeySource(std::move(keys));
  // Puts a row change at the end of the list, so only a flush made by WaitKey itself can satisfy
  // the probe.
  c.Write("prompt");
  EXPECT_EQ(c.WaitKey(), 0x1C0D);
  EXPECT_TRUE(probe->flushed_before_wait);
}

TEST(ConsoleKeys, WaitingWithoutAKeyboardEndsAsCtrlBreak) {
  Console c;
  // A poll without a key source just finds no key; it is the wait that ends the program.
  EXPECT_EQ(c.PollKey(), 0);
  try {
    c.WaitKey();
    FAIL() << "no failure raised";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), 255);
  }
  // Makes sure that no break request is left for the tests that follow.
  ClearBreak();
}

TEST(ConsoleBreak, APendingBreakRaisesAtTheNextConsoleOperation) {
  Console c;
  RequestBreak();
  try {
    c.Write("x");
    FAIL() << "no failure raised";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), 255);
    EXPECT_EQ(e.where(), (ErrorLocation{0, 0}));
  }
  EXPECT_EQ(c.At(1, 1).ch, ' ');  // nothing was written
  // Raising the break used up the request, so the same write now goes through.
  EXPECT_NO_THROW(c.Write("x"));
}

TEST(ConsoleDelay, FlushesAndSleepsThroughTheSleeper) {
  std::vector<std::string> log;
  std::vector<int> slept;
  Console c;
  c.SetPresenter(std::make_unique<RecordingPresenter>(&log));
  c.SetSleeper([&](int ms) { slept.push_back(ms); });
  c.Delay(250);
  c.Delay(0);
  // A delay of 0 still flushes, as the two entries below show, but never reaches the sleeper.
  EXPECT_EQ(slept, std::vector<int>{250});
  EXPECT_EQ(log, (std::vector<std::string>{"F", "F"}));
}

TEST(ConsoleCells, RestoreReportsOnlyTheRowsThatDiffer) {
  std::vector<std::string> log;
  Console c;
  c.SetPresenter(std::make_unique<RecordingPresenter>(&log));
  c.GotoXY(1, 4);
  c.Write("kept");
  ScreenCells saved = c.SaveCells();
  c.GotoXY(1, 7);
  c.Write("scribble");
  c.GotoXY(1, 4);
  c.SetTextAttr(0x1F);
  c.Write("kept");  // same characters, other colours
  log.clear();
  c.RestoreCells(saved);
  // Row 4 differs only in its attributes and row 7 in its characters; both count, and each is
  // reported once.
  EXPECT_EQ(log, (std::vector<std::string>{"C4", "C7"}));
  EXPECT_EQ(c.Cells(), saved);
  log.clear();
  // The screen already equals the saved cells, so nothing is reported.
  c.RestoreCells(saved);
  EXPECT_TRUE(log.empty());
}

TEST(ConsoleFinish, RunsOnceAndTheDestructorCoversAForgottenOne) {
  std::vector<std::string> log;
  {
    Console c;
    c.SetPresenter(std::make_unique<RecordingPresenter>(&log));
    // The destructor runs at the end of this block and must not add a second "E".
    c.Finish();
  }
  EXPECT_EQ(log, std::vector<std::string>{"E"});
  log.clear();
  {
    Console c;
    // The missing "E" comes from the destructor, which is why the list is checked after the block.
    c.SetPresenter(std::make_unique<RecordingPresenter>(&log));
  }
  EXPECT_EQ(log, std::vector<std::string>{"E"});
}

}  // namespace
}  // namespace mrl
