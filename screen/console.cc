/*
 * Keeps a grid of cells with a window, a cursor and a current attribute, and applies the screen
 * operations to it. Changed rows are reported to the presenter, which is flushed before waits and
 * delays. Operations on the screen or keyboard begin with the break check, so a pending Ctrl-Break
 * is raised before they alter anything. Keys come from the key source, and ReadKey splits an
 * extended key over two calls through pending_scan_.
 */
#include "screen/console.h"

#include <cerrno>
#include <ctime>
#include <string>

#include "runtime/ctrl_break.h"
#include "runtime/error.h"
#include "screen/bios_keys.h"

namespace mrl {

namespace {

// Sleeps in slices so that a Ctrl-Break ends a long delay early.
void SleepMilliseconds(int milliseconds) {
  // The break flag is looked at between slices: 120 ms is slept as 50, 50 and 20.
  while (milliseconds > 0 && !BreakRequested()) {
    int slice = milliseconds < 50 ? milliseconds : 50;
    timespec ts{slice / 1000, static_cast<long>(slice % 1000) * 1000000L};
    // An interrupted nanosleep leaves the unslept rest in ts, so the retry does not start the
    // slice over.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR && !BreakRequested()) {
    }
    milliseconds -= slice;
  }
}

}  // namespace

Console::Console() : sleeper_(SleepMilliseconds) {}

Console::~Console() {
  if (!finished_ && presenter_) {
    // An exception leaving a destructor would end the process through std::terminate.
    try {
      presenter_->Finish(*this);
    } catch (...) {
      // The program is gone already; nothing is left to report to.
    }
  }
}

void Console::SetPresenter(std::unique_ptr<Presenter> presenter) {
  presenter_ = std::move(presenter);
  // The new presenter still needs its own Finish, even if an earlier one had it.
  finished_ = false;
}

void Console::SetKeySource(std::unique_ptr<KeySource> keys) {
  keys_ = std::move(keys);
  // Otherwise the next ReadKey would return half of a key from the old source.
  pending_scan_ = -1;
}

void Console::SetSleeper(std::function<void(int)> sleeper) {
  // An empty function selects the default, since calling an empty std::function throws.
  sleeper_ = sleeper ? std::move(sleeper) : std::function<void(int)>(SleepMilliseconds);
}

bool Console::PutCell(int column, int row, Cell cell) {
  Cell& target = CellAt(column, row);
  if (target == cell) return false;
  target = cell;
  return true;
}

void Console::NotifyRow(int row) {
  if (presenter_) presenter_->RowChanged(*this, row);
}

void Console::FlushPresenter() {
  if (presenter_) presenter_->Flush(*this);
}

void Console::SetWindow(int x1, int y1, int x2, int y2) {
  CheckBreak();
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows || x1 > x2 || y1 > y2) {
    return;
  }
  win_x1_ = x1;
  win_y1_ = y1;
  win_x2_ = x2;
  win_y2_ = y2;
  cur_x_ = x1;
  cur_y_ = y1;
  FlushPresenter();
}

void Console::GotoXY(int column, int row) {
  CheckBreak();
  if (column < 1 || row < 1) return;
  // In a window from column 10 to 20, column 11 becomes 10 + 11 - 1 = 20, the last one accepted.
  int x = win_x1_ + column - 1;
  int y = win_y1_ + row - 1;
  if (x > win_x2_ || y > win_y2_) return;
  cur_x_ = x;
  cur_y_ = y;
}

int Console::WhereX() const { return cur_x_ - win_x1_ + 1; }
int Console::WhereY() const { return cur_y_ - win_y1_ + 1; }

void Console::ClearWindow() {
  CheckBreak();
  const Cell blank{' ', attr_};
  for (int y = win_y1_; y <= win_y2_; ++y) {
    bool changed = false;
    // With || in place of |= the first change would stop further PutCell calls and leave cells
    // unblanked.
    for (int x = win_x1_; x <= win_x2_; ++x) changed |= PutCell(x, y, blank);
    if (changed) NotifyRow(y);
  }
  cur_x_ = win_x1_;
  cur_y_ = win_y1_;
}

void Console::ClearToEndOfLine() {
  CheckBreak();
  const Cell blank{' ', attr_};
  bool changed = false;
  for (int x = cur_x_; x <= win_x2_; ++x) changed |= PutCell(x, cur_y_, blank);
  if (changed) NotifyRow(cur_y_);
}

void Console::SetTextAttr(uint8_t attr) {
  CheckBreak();
  attr_ = attr;
}

void Console::TextColor(int color) {
  CheckBreak();
  if (color >= 0 && color <= 15) {
    attr_ = static_cast<uint8_t>((attr_ & 0x70) | color);
  } else {
    // Negative colours come here too. Colour 20 on 0x47 keeps background 4 and gives 0xC4.
    attr_ = static_cast<uint8_t>((attr_ & 0x70) | 0x80 | (color & 0x0F));
  }
}

void Console::TextBackground(int color) {
  CheckBreak();
  // The mask 0x8F keeps blink and foreground; colour 9 counts as 1 and turns 0x7F into 0x1F.
  attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((color & 0x07) << 4));
}

void Console::Write(std::string_view text) {
  CheckBreak();
  bool changed = false;
  for (char c : text) {
    changed |= PutCell(cur_x_, cur_y_, Cell{static_cast<uint8_t>(c), attr_});
    if (cur_x_ < win_x2_) {
      ++cur_x_;
    } else {
      // The cursor leaves the right edge at once, as the PC console does.
      if (changed) NotifyRow(cur_y_);
      // The row is reported before NewLine because that moves cur_y_ or scrolls; the next row
      // starts with no change of its own.
      changed = false;
      NewLine();
    }
  }
  if (changed) NotifyRow(cur_y_);
}

void Console::WriteChar(uint8_t ch) {
  char c = static_cast<char>(ch);
  Write(std::string_view(&c, 1));
}

void Console::WriteNumber(long value) { Write(std::to_string(value)); }

void Console::WriteLn() {
  CheckBreak();
  NewLine();
}

void Console::NewLine() {
  // Told before the cursor moves or the window scrolls, while the row still holds its finished
  // content.
  if (presenter_) presenter_->LineEnded(*this, cur_y_);
  cur_x_ = win_x1_;
  if (cur_y_ < win_y2_) {
    ++cur_y_;
  } else {
    ScrollUp();
  }
}

void Console::ScrollUp() {
  if (presenter_) presenter_->WillScroll(*this, win_y1_, win_y2_);
  // Top to bottom, so each row is copied before it is overwritten; the other direction would
  // spread the bottom row over the window.
  for (int y = win_y1_; y < win_y2_; ++y) {
    for (int x = win_x1_; x <= win_x2_; ++x) CellAt(x, y) = CellAt(x, y + 1);
  }
  for (int x = win_x1_; x <= win_x2_; ++x) CellAt(x, win_y2_) = Cell{' ', attr_};
  for (int y = win_y1_; y <= win_y2_; ++y) NotifyRow(y);
}

void Console::SetCursorShape(uint8_t start, uint8_t end) {
  CheckBreak();
  (void)end;
  // The BIOS hides the cursor when bit 5 of the start line is set.
  cursor_visible_ = (start & 0x20) == 0;
}

bool Console::KeyPressed() {
  CheckBreak();
  // The scan code held for ReadKey counts as a waiting key, though the source has already handed
  // it over.
  if (pending_scan_ >= 0) return true;
  return keys_ && keys_->KeyWaiting();
}

uint16_t Console::PollKey() {
  CheckBreak();
  // Takes whole codes from the source; a scan code held for ReadKey stays held.
  uint16_t key = keys_ ? keys_->Poll() : 0;
  if (key == 0) FlushPresenter();
  return key;
}

uint16_t Console::WaitKey() {
  CheckBreak();
  FlushPresenter();
  uint16_t key = keys_ ? keys_->Wait() : 0;
  // A break may have arrived while Wait was blocking.
  CheckBreak();
  if (key == 0) {
    // No key will ever come (no keyboard, or its input ended): end the
    // program in order, as a hang-up of the terminal would.
    RequestBreak();
    CheckBreak();
    // Reached only if the check returns; ReadKey would take a 0 for an extended key.
    key = key::kEnter;
  }
  return key;
}

uint8_t Console::ReadKey() {
  CheckBreak();
  if (pending_scan_ >= 0) {
    uint8_t scan = static_cast<uint8_t>(pending_scan_);
    pending_scan_ = -1;
    return scan;
  }
  uint16_t key = WaitKey();
  uint8_t ch = static_cast<uint8_t>(key & 0xFF);
  // 0x4800 returns 0 now and 0x48 on the next call; 0x1E61 returns 'a' and its scan code is
  // dropped.
  if (ch == 0) pending_scan_ = key >> 8;
  return ch;
}

void Console::Delay(int milliseconds) {
  CheckBreak();
  FlushPresenter();
  if (milliseconds > 0) sleeper_(milliseconds);
  // A sleep cut short by a break raises it here, not at some later operation.
  CheckBreak();
}

void Console::RestoreCells(const ScreenCells& cells) {
  CheckBreak();
  // Compared before the copy, which destroys the old content. Index 0 is unused because rows count
  // from 1.
  bool differs[kScreenRows + 1] = {};
  for (int y = 1; y <= kScreenRows; ++y) {
    for (int x = 1; x <= kScreenColumns && !differs[y]; ++x) {
      differs[y] = !(CellAt(x, y) == cells[(y - 1) * kScreenColumns + x - 1]);
    }
  }
  cells_ = cells;
  // Reported once all cells are in place, so a presenter that reads other rows sees the restored
  // screen.
  for (int y = 1; y <= kScreenRows; ++y) {
    if (differs[y]) NotifyRow(y);
  }
}

const Cell& Console::At(int column, int row) const {
  return cells_[(row - 1) * kScreenColumns + column - 1];
}

std::string Console::RowText(int row) const {
  std::string text(kScreenColumns, ' ');
  for (int x = 1; x <= kScreenColumns; ++x) text[x - 1] = static_cast<char>(At(x, row).ch);
  return text;
}

void Console::Flush() {
  CheckBreak();
  FlushPresenter();
}

void Console::ShowBeforeWait() {
  CheckBreak();
  if (presenter_) presenter_->ShowBeforeWait(*this);
}

void Console::Finish() {
  // Set before the call, so a Finish that throws is not repeated by the destructor.
  finished_ = true;
  if (!presenter_) return;
  try {
    presenter_->Finish(*this);
  } catch (const RunError&) {
    // The program's end: the report is done, and there is nothing left to
    // tell a screen that cannot be written.
  }
}

}  // namespace mrl
