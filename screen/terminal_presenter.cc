#include "screen/terminal_presenter.h"

#include <algorithm>
#include <chrono>

#include "screen/cp437.h"

namespace mrl {

namespace {

// PC colour numbers (blue is 1, red 4) to the ANSI order (red 1, blue 4).
constexpr int kAnsiColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Unchanged cells between two changed ones are sent again when that is
// shorter than moving the cursor over them.
constexpr int kMaxGap = 6;

}  // namespace

TerminalPresenter::TerminalPresenter(std::unique_ptr<OutputSink> sink, Terminfo info,
                                     Options options)
    : sink_(std::move(sink)), info_(std::move(info)), options_(std::move(options)) {
  options_.rows = std::clamp(options_.rows, 1, kScreenRows);
  options_.columns = std::clamp(options_.columns, 1, kScreenColumns);
  colors_ = info_.Number("colors");
  bool at_corner = options_.rows == kScreenRows && options_.columns == kScreenColumns;
  skip_last_cell_ = at_corner && info_.Flag("am") && !info_.Flag("xenl");
  std::string out = info_.Get("sgr0") + info_.Get("clear");
  if (!out.empty()) sink_->Write(out);
}

TerminalPresenter::~TerminalPresenter() {
  if (finished_) return;
  try {
    sink_->Write(info_.Get("sgr0") + info_.Get("cnorm"));
  } catch (...) {
    // Output is gone; nothing else can be done here.
  }
}

int64_t TerminalPresenter::Now() const {
  if (options_.now_ms) return options_.now_ms();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TerminalPresenter::RowChanged(const Console& console, int) {
  dirty_ = true;
  MaybeDraw(console);
}

void TerminalPresenter::LineEnded(const Console& console, int) { MaybeDraw(console); }

// The cells have not moved yet; they are drawn at the next chance.
void TerminalPresenter::WillScroll(const Console&, int, int) { dirty_ = true; }

void TerminalPresenter::Flush(const Console& console) { Draw(console); }

void TerminalPresenter::Finish(const Console& console) {
  Draw(console);
  std::string out = info_.Get("sgr0");
  int row = std::clamp(console.CursorRow() - (kScreenRows - options_.rows), 1, options_.rows);
  out += info_.Format("cup", row - 1, 0);
  if (console.CursorColumn() > 1) out += "\r\n";
  out += info_.Get("cnorm");
  sink_->Write(out);
  shown_attr_ = -1;
  shown_cursor_visible_ = 1;
  term_x_ = term_y_ = 0;
  finished_ = true;
}

void TerminalPresenter::MaybeDraw(const Console& console) {
  if (!drawn_once_ || Now() - last_draw_ >= options_.interval_ms) Draw(console);
}

void TerminalPresenter::AppendMove(std::string& out, int column, int row) {
  if (term_x_ == column && term_y_ == row) return;
  out += info_.Format("cup", row - 1, column - 1);
  term_x_ = column;
  term_y_ = row;
}

void TerminalPresenter::AppendAttribute(std::string& out, uint8_t attr) const {
  // The blink bit is not shown.
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  out += info_.Get("sgr0");
  if (colors_ >= 16) {
    out += info_.Format("setaf", fg < 8 ? kAnsiColor[fg] : 8 + kAnsiColor[fg - 8]);
    out += info_.Format("setab", kAnsiColor[bg]);
    return;
  }
  if (fg >= 8) out += info_.Get("bold");
  if (colors_ >= 8) {
    if (!info_.Get("setaf").empty()) {
      out += info_.Format("setaf", kAnsiColor[fg & 7]);
      out += info_.Format("setab", kAnsiColor[bg]);
    } else {
      // setf and setb count the colours in the PC's own order.
      out += info_.Format("setf", fg & 7);
      out += info_.Format("setb", bg);
    }
  }
}

void TerminalPresenter::Draw(const Console& console) {
  std::string out;
  const ScreenCells& cells = console.Cells();
  auto index = [](int x, int y) { return (y - 1) * kScreenColumns + x - 1; };
  auto differs = [&](int x, int y) {
    if (skip_last_cell_ && x == kScreenColumns && y == kScreenRows) return false;
    return !shown_valid_ || !(shown_[index(x, y)] == cells[index(x, y)]);
  };

  // A terminal shorter than the screen shows its lower rows, where the
  // newest lines of a scrolling window are.
  const int offset = kScreenRows - options_.rows;
  if (dirty_ || !shown_valid_) {
    for (int ty = 1; ty <= options_.rows; ++ty) {
      const int y = ty + offset;
      int x = 1;
      while (x <= options_.columns) {
        if (!differs(x, y)) {
          ++x;
          continue;
        }
        // A run: changed cells, joined across short unchanged gaps.
        int end = x;
        for (int probe = x + 1; probe <= options_.columns && probe - end <= kMaxGap; ++probe) {
          if (differs(probe, y)) end = probe;
        }
        AppendMove(out, x, ty);
        for (int cx = x; cx <= end; ++cx) {
          const Cell& cell = cells[index(cx, y)];
          if (cell.attr != shown_attr_) {
            AppendAttribute(out, cell.attr);
            shown_attr_ = cell.attr;
          }
          AppendUtf8(out, Cp437ToUnicode(cell.ch));
          shown_[index(cx, y)] = cell;
        }
        // After the last column the terminal's cursor place is uncertain.
        if (end >= options_.columns) {
          term_x_ = term_y_ = 0;
        } else {
          term_x_ = end + 1;
        }
        x = end + 1;
      }
    }
    shown_valid_ = true;
    dirty_ = false;
  }

  const int visible = console.CursorVisible() ? 1 : 0;
  if (visible != shown_cursor_visible_) {
    out += info_.Get(visible ? "cnorm" : "civis");
    shown_cursor_visible_ = visible;
  }
  AppendMove(out, std::clamp(console.CursorColumn(), 1, options_.columns),
             std::clamp(console.CursorRow() - offset, 1, options_.rows));

  if (!out.empty()) sink_->Write(out);
  last_draw_ = Now();
  drawn_once_ = true;
}

}  // namespace mrl
