#include "screen/terminal_presenter.h"

#include <algorithm>
#include <chrono>

#include "screen/cp437.h"
#include "screen/text_encoding.h"

namespace mrl {

namespace {

// PC colour numbers (blue is 1, red 4) to the ANSI order (red 1, blue 4).
constexpr int kAnsiColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Unchanged cells between two changed ones are sent again when that is
// shorter than moving the cursor over them.
constexpr int kMaxGap = 6;

// The alternate character set's line-drawing character (VT100's names) for
// a code page 437 byte; 0 where it has none. Double lines become single.
char AcsFor(uint8_t ch) {
  switch (ch) {
    case 0xB3:
    case 0xBA: return 'x';
    case 0xC4:
    case 0xCD: return 'q';
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6: return 'l';
    case 0xBF:
    case 0xBB:
    case 0xB7:
    case 0xB8: return 'k';
    case 0xC0:
    case 0xC8:
    case 0xD3:
    case 0xD4: return 'm';
    case 0xD9:
    case 0xBC:
    case 0xBD:
    case 0xBE: return 'j';
    case 0xC3:
    case 0xCC:
    case 0xC6:
    case 0xC7: return 't';
    case 0xB4:
    case 0xB9:
    case 0xB5:
    case 0xB6: return 'u';
    case 0xC2:
    case 0xCB:
    case 0xD1:
    case 0xD2: return 'w';
    case 0xC1:
    case 0xCA:
    case 0xCF:
    case 0xD0: return 'v';
    case 0xC5:
    case 0xCE:
    case 0xD7:
    case 0xD8: return 'n';
    case 0xB0:
    case 0xB1:
    case 0xB2: return 'a';
    case 0xDB: return '0';
    case 0xF8: return 'f';
    case 0xF1: return 'g';
    default: return 0;
  }
}

}  // namespace

TerminalPresenter::TerminalPresenter(std::unique_ptr<OutputSink> sink, Terminfo info,
                                     Options options)
    : sink_(std::move(sink)), info_(std::move(info)), options_(std::move(options)) {
  ApplySize(options_.columns, options_.rows);
  colors_ = options_.colour ? info_.Number("colors") : 0;
  if (!options_.utf8 && !info_.Get("smacs").empty()) {
    // acsc pairs each VT100 name with the terminal's character; only ASCII
    // ones are used, so no byte above 7Fh is sent.
    acs_map_.assign(128, '\0');
    const std::string pairs = info_.Get("acsc");
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
      const auto name = static_cast<unsigned char>(pairs[i]);
      const auto shown = static_cast<unsigned char>(pairs[i + 1]);
      if (name < 128 && shown >= 0x20 && shown < 0x7F) acs_map_[name] = static_cast<char>(shown);
    }
  }
  std::string out = info_.Get("sgr0") + info_.Get("clear");
  if (!acs_map_.empty()) out += info_.Get("enacs");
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

void TerminalPresenter::ApplySize(int columns, int rows) {
  options_.rows = std::clamp(rows, 1, kScreenRows);
  options_.columns = std::clamp(columns, 1, kScreenColumns);
  const bool at_corner = options_.rows == kScreenRows && options_.columns == kScreenColumns;
  skip_last_cell_ = at_corner && info_.Flag("am") && !info_.Flag("xenl");
  offset_ = options_.follow_cursor ? 0 : kScreenRows - options_.rows;
}

int TerminalPresenter::RowOffset(const Console& console) {
  if (!options_.follow_cursor) return offset_;  // fixed by the size
  const int row = console.CursorRow();
  if (row - offset_ > options_.rows) offset_ = row - options_.rows;
  if (row - offset_ < 1) offset_ = row - 1;
  offset_ = std::clamp(offset_, 0, kScreenRows - options_.rows);
  return offset_;
}

void TerminalPresenter::AppendChar(std::string& out, uint8_t ch) {
  if (options_.utf8) {
    AppendUtf8(out, Cp437ToUnicode(ch));
    return;
  }
  const char acs = AcsFor(ch);
  const char shown = acs && !acs_map_.empty() ? acs_map_[static_cast<unsigned char>(acs)] : '\0';
  if (shown != '\0') {
    if (!in_acs_) out += info_.Get("smacs");
    in_acs_ = true;
    out += shown;
    return;
  }
  if (in_acs_) out += info_.Get("rmacs");
  in_acs_ = false;
  out += AsciiFor(ch);
}

void TerminalPresenter::Finish(const Console& console) {
  Draw(console);
  std::string out = info_.Get("sgr0");
  int row = std::clamp(console.CursorRow() - offset_, 1, options_.rows);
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

void TerminalPresenter::AppendAttribute(std::string& out, uint8_t attr) {
  // The blink bit is not shown.
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  out += info_.Get("sgr0");
  in_acs_ = false;  // sgr0 may end the alternate set too
  if (!options_.colour) {
    if (fg >= 8) out += info_.Get("bold");
    if (bg != 0) out += info_.Get("rev");
    return;
  }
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
  int new_columns = 0, new_rows = 0;
  if (options_.resized && options_.resized(&new_columns, &new_rows)) {
    ApplySize(new_columns, new_rows);
    out += info_.Get("sgr0") + info_.Get("clear");
    in_acs_ = false;
    shown_valid_ = false;
    shown_attr_ = -1;
    term_x_ = term_y_ = 0;
  }
  const ScreenCells& cells = console.Cells();
  auto index = [](int x, int y) { return (y - 1) * kScreenColumns + x - 1; };
  auto differs = [&](int x, int y) {
    if (skip_last_cell_ && x == kScreenColumns && y == kScreenRows) return false;
    return !shown_valid_ || !(shown_[index(x, y)] == cells[index(x, y)]);
  };

  // A terminal shorter than the screen shows its lower rows, where the
  // newest lines of a scrolling window are, or the rows around the cursor.
  const int offset_before = offset_;
  const int offset = RowOffset(console);
  if (offset != offset_before) shown_valid_ = false;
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
          AppendChar(out, cell.ch);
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
  if (in_acs_) out += info_.Get("rmacs");
  in_acs_ = false;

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
