// Shows the screen on a terminal through its terminfo strings: code page
// 437 as UTF-8 (outside a UTF-8 locale the line drawing through the
// terminal's alternate character set, or ASCII), the 16 PC colours (none
// under NO_COLOR: bright as bold, a coloured background as reverse), the
// cursor's shape and place. It keeps a
// copy of what the terminal shows and sends only the runs of cells that
// differ, at most once per interval; a flush (before a key is awaited, a
// window change, a delay) and the end always draw. There is no alternate
// screen: after the program ends its last screen stays in the terminal.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "screen/console.h"
#include "screen/output_sink.h"
#include "screen/terminfo.h"

namespace mrl {

class TerminalPresenter : public Presenter {
 public:
  struct Options {
    // The terminal's size; cells beyond it are not drawn.
    int rows = kScreenRows;
    int columns = kScreenColumns;
    int interval_ms = 30;
    bool colour = true;  // false: no colour attributes
    bool utf8 = true;    // false: alternate character set or ASCII
    // On a terminal shorter than the screen, the rows shown follow the
    // cursor (the top rows first); otherwise the lower rows are shown.
    bool follow_cursor = false;
    // Asked at every draw: true with the new size after a window change,
    // which redraws everything.
    std::function<bool(int* columns, int* rows)> resized;
    // A monotonic clock in milliseconds; the steady clock when empty.
    std::function<int64_t()> now_ms;
  };

  // Clears the terminal once.
  TerminalPresenter(std::unique_ptr<OutputSink> sink, Terminfo info, Options options);
  TerminalPresenter(std::unique_ptr<OutputSink> sink, Terminfo info)
      : TerminalPresenter(std::move(sink), std::move(info), Options()) {}
  // Without a Finish, at least the cursor and the colours are given back.
  ~TerminalPresenter() override;

  void RowChanged(const Console& console, int row) override;
  void LineEnded(const Console& console, int row) override;
  void WillScroll(const Console& console, int top, int bottom) override;
  void Flush(const Console& console) override;
  // Draws everything, leaves the terminal's cursor at the start of the
  // console's cursor row (the next row when that row has text before the
  // cursor), shown, with the attributes reset.
  void Finish(const Console& console) override;

 private:
  void MaybeDraw(const Console& console);
  void Draw(const Console& console);
  void AppendAttribute(std::string& out, uint8_t attr);
  void AppendMove(std::string& out, int column, int row);
  void AppendChar(std::string& out, uint8_t ch);
  void ApplySize(int columns, int rows);
  int RowOffset(const Console& console);
  int64_t Now() const;

  std::unique_ptr<OutputSink> sink_;
  Terminfo info_;
  Options options_;
  int colors_ = 0;
  bool skip_last_cell_ = false;  // writing it would scroll the terminal
  int offset_ = 0;               // screen rows above the terminal's first
  std::string acs_map_;          // the terminal's character for each line-drawing one
  bool in_acs_ = false;
  ScreenCells shown_{};
  bool shown_valid_ = false;
  int shown_attr_ = -1;  // -1: unknown
  int shown_cursor_visible_ = -1;
  int term_x_ = 0, term_y_ = 0;  // the terminal's cursor; 0: unknown
  bool dirty_ = true;
  bool finished_ = false;
  int64_t last_draw_ = 0;
  bool drawn_once_ = false;
};

}  // namespace mrl
