// The text console: an 80 x 25 screen of cells (a code page 437 character
// and an attribute byte) that every console operation works on. What is
// shown on the host (a terminal, plain text, nothing) is a Presenter's job;
// keys come from a KeySource. Tests read cells and script keys.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace mrl {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
using ScreenCells = std::array<Cell, kScreenColumns * kScreenRows>;

class Console;

// Told of every change; decides when and how the host sees the screen.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // Cells of these absolute rows (1-based) changed content.
  virtual void RowChanged(const Console& console, int row) = 0;
  // A line end left this absolute row (line end, wrap or scroll).
  virtual void LineEnded(const Console& console, int row) = 0;
  // The rows top..bottom (absolute) scroll up by one inside the window's
  // columns; called before the cells move. Afterwards every one of those
  // rows is reported as changed.
  virtual void WillScroll(const Console& console, int top, int bottom) = 0;
  // Window changed, a key is awaited, a delay, or the program ends: bring
  // the host up to date.
  virtual void Flush(const Console& console) = 0;
  virtual void Finish(const Console& console) = 0;
  // Another program is about to run for a while: show the screen as it
  // stands, where showing it early changes nothing the host keeps.
  virtual void ShowBeforeWait(const Console& console) { Flush(console); }
};

// 16-bit BIOS key codes, scan code high, character low; 0 = no key.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual uint16_t Poll() = 0;    // never blocks
  virtual uint16_t Wait() = 0;    // blocks until a key; 0: no key will ever come
  virtual bool KeyWaiting() = 0;  // never blocks, consumes nothing
};

class Console {
 public:
  Console();
  ~Console();

  void SetPresenter(std::unique_ptr<Presenter> presenter);
  void SetKeySource(std::unique_ptr<KeySource> keys);

  // Window: 1-based inclusive screen corners; invalid corners are ignored;
  // the cursor goes to its top-left corner.
  void SetWindow(int x1, int y1, int x2, int y2);
  int WindowLeft() const { return win_x1_; }
  int WindowTop() const { return win_y1_; }
  int WindowRight() const { return win_x2_; }
  int WindowBottom() const { return win_y2_; }

  // Cursor, window-relative and 1-based; a place outside the window is ignored.
  void GotoXY(int column, int row);
  int WhereX() const;
  int WhereY() const;

  void ClearWindow();       // blanks in the current attribute, cursor to 1,1
  void ClearToEndOfLine();  // from the cursor to the window's right edge

  uint8_t TextAttr() const { return attr_; }
  void SetTextAttr(uint8_t attr);
  // 0-15 sets the foreground and clears blink; 16 and up sets blink and c mod 16.
  void TextColor(int color);
  // Bits 4-6 := c mod 8, the rest kept.
  void TextBackground(int color);

  // Writes at the cursor in the current attribute; wraps at the window's
  // right edge and scrolls at its bottom. CR and LF are not interpreted:
  // use WriteLn for a line end.
  void Write(std::string_view text);
  void WriteChar(uint8_t ch);
  void WriteNumber(long value);
  void WriteLn();  // cursor to column 1 of the next row, scrolling at the bottom
  void WriteLn(std::string_view text) {
    Write(text);
    WriteLn();
  }

  // Cursor shape through the BIOS service: 6,7 underline; 20h,20h hidden.
  void SetCursorShape(uint8_t start, uint8_t end);
  bool CursorVisible() const { return cursor_visible_; }

  // Keyboard, as the BIOS offers it. Without a key source no key waits,
  // and a wait for a key (or a key source that says no key will come, as
  // at the end of its input) ends the program as Ctrl-Break does.
  bool KeyPressed();
  uint16_t PollKey();  // 0 when none waits (the presenter is brought up to date then)
  uint16_t WaitKey();  // blocks; flushes the presenter first. Use it, not a
                       // PollKey loop, where a loop would only spin
  // DOS ReadKey: the character, or 0 and then the scan code on the next call.
  uint8_t ReadKey();

  void Delay(int milliseconds);  // flushes the presenter first
  // How Delay sleeps; tests replace it. The default sleeps and wakes early
  // on Ctrl-Break.
  void SetSleeper(std::function<void(int milliseconds)> sleeper);

  // The video memory, copied whole.
  const ScreenCells& Cells() const { return cells_; }
  ScreenCells SaveCells() const { return cells_; }
  // Writes all cells back at once; the presenter sees only rows that differ.
  void RestoreCells(const ScreenCells& cells);
  const Cell& At(int column, int row) const;  // absolute, 1-based
  std::string RowText(int row) const;         // absolute row, 80 characters

  void Flush();           // presenter up to date now
  void ShowBeforeWait();  // the screen as it stands, before another program runs
  void Finish();          // program end: presenter's last update (also run by the
                          // destructor when nobody called it)

  // Absolute cursor position, for presenters.
  int CursorColumn() const { return cur_x_; }
  int CursorRow() const { return cur_y_; }

 private:
  Cell& CellAt(int column, int row) { return cells_[(row - 1) * kScreenColumns + column - 1]; }
  bool PutCell(int column, int row, Cell cell);  // true when the cell changed
  void NotifyRow(int row);
  void NewLine();
  void ScrollUp();
  void FlushPresenter();
  ScreenCells cells_{};
  int win_x1_ = 1, win_y1_ = 1, win_x2_ = kScreenColumns, win_y2_ = kScreenRows;
  int cur_x_ = 1, cur_y_ = 1;  // absolute
  uint8_t attr_ = 0x07;
  bool cursor_visible_ = true;
  int pending_scan_ = -1;  // ReadKey's second half
  std::unique_ptr<Presenter> presenter_;
  std::unique_ptr<KeySource> keys_;
  std::function<void(int)> sleeper_;
  bool finished_ = false;
};

}  // namespace mrl
