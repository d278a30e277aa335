/*
 * Puts a PlainPresenter on a real Console with a string as its sink, and checks both what is
 * written and when. Comparing out_ before and after a line end, scroll or Finish shows which event
 * released a row. A last line without a line end stays pending until Finish.
 */
#include "screen/plain_presenter.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "screen/screen_helpers.h"

namespace mrl {
namespace {

class PlainPresenterTest : public testing::Test {
 protected:
  PlainPresenterTest() {
    console_.SetPresenter(std::make_unique<PlainPresenter>(std::make_unique<StringSink>(&out_)));
  }
  // The sink holds a pointer to this string, so it is declared before the console and outlives it.
  std::string out_;
  Console console_;
};

TEST_F(PlainPresenterTest, ALineRewrittenInPlaceAppearsOnceWithItsFinalText) {
  console_.Write("Processing: ");
  console_.Write("Utilities - ");
  for (int count = 1; count <= 12; ++count) {
    console_.GotoXY(41, 1);
    console_.SetTextAttr(static_cast<uint8_t>(count));  // colours alone are no change
    console_.WriteNumber(count);
  }
  EXPECT_EQ(out_, "");
  console_.WriteLn();
  console_.Write("3 file(s) uploaded and 0 duplicate(s).");
  // The two texts fill 24 columns with a trailing blank, so 23 visible characters and 17 spaces
  // lead to the number at column 41. The second line is still pending.
  EXPECT_EQ(out_, "Processing: Utilities -" + std::string(17, ' ') + "12\n");
  console_.Finish();
  EXPECT_EQ(out_, "Processing: Utilities -" + std::string(17, ' ') +
                      "12\n3 file(s) uploaded and 0 duplicate(s).\n");
}

TEST_F(PlainPresenterTest, BannerLinesAppearWhenTheWindowChanges) {
  // Finish is not called, so the banner must be out by the time ShowBanner returns.
  ShowBanner(console_, "Morlend version 1.01");
  EXPECT_EQ(out_, std::string(29, ' ') + "Morlend version 1.01\n" +
                      "    Programmed by The Morlend Team  (c) 1995, free software\n");
}

TEST_F(PlainPresenterTest, RestoredRowsAreNotRepeated) {
  console_.WriteLn("first line");
  ScreenCells saved = console_.SaveCells();
  console_.GotoXY(1, 1);
  console_.Write("scribbled over");
  console_.GotoXY(1, 5);
  console_.Write("more scribbling");
  // Row 1 again matches what was written for it and row 5 is blank again, so neither is pending at
  // Finish.
  console_.RestoreCells(saved);
  console_.Finish();
  EXPECT_EQ(out_, "first line\n");
}

TEST_F(PlainPresenterTest, ScrolledLinesAreWrittenOnceAndInOrder) {
  // Three rows take six lines, so the line ends after 3, 4 and 5 scroll the window; the presenter
  // must shift its record of written rows along with them.
  console_.SetWindow(1, 4, 80, 6);
  for (int i = 1; i <= 6; ++i) {
    console_.Write("area ");
    console_.WriteNumber(i);
    if (i < 6) console_.WriteLn();
  }
  console_.Finish();
  EXPECT_EQ(out_, "area 1\narea 2\narea 3\narea 4\narea 5\narea 6\n");
}

TEST_F(PlainPresenterTest, NoEscapeBytesAndTheCodePageAsUtf8) {
  // The console stores 1Bh as a character cell, which comes out as the code page's left arrow.
  console_.Write("\x1b[2J");
  console_.WriteChar(0xC9);
  console_.WriteChar(0xB0);
  console_.Write("  ");
  console_.WriteLn();
  console_.ClearWindow();  // a cleared line is not written
  console_.Finish();
  EXPECT_EQ(out_.find('\x1b'), std::string::npos);
  EXPECT_EQ(out_, "\u2190[2J\u2554\u2591\n");
}

}  // namespace
}  // namespace mrl
