#include "screen/plain_presenter.h"

#include "screen/cp437.h"

namespace mrl {

PlainPresenter::PlainPresenter(std::unique_ptr<OutputSink> sink) : sink_(std::move(sink)) {
  for (auto& row : seen_) row.assign(kScreenColumns, ' ');
}

void PlainPresenter::RowChanged(const Console& console, int row) {
  if (row < 1 || row > kScreenRows) return;
  std::string now = console.RowText(row);
  if (now != seen_[row]) {
    seen_[row] = std::move(now);
    pending_[row] = true;
  }
}

void PlainPresenter::LineEnded(const Console&, int row) {
  if (row >= 1 && row <= kScreenRows && pending_[row]) WriteRow(row);
}

void PlainPresenter::WillScroll(const Console& console, int top, int bottom) {
  if (top < 1 || bottom > kScreenRows || top > bottom) return;
  if (pending_[top]) WriteRow(top);
  // Follow the move the console is about to make, so the moved lines are
  // not taken for new ones.
  const int left = console.WindowLeft() - 1;
  const int width = console.WindowRight() - console.WindowLeft() + 1;
  for (int y = top; y < bottom; ++y) {
    seen_[y].replace(left, width, seen_[y + 1], left, width);
    pending_[y] = pending_[y + 1];
  }
  seen_[bottom].replace(left, width, width, ' ');
  pending_[bottom] = false;
}

void PlainPresenter::Flush(const Console&) { WritePending(); }

void PlainPresenter::Finish(const Console&) { WritePending(); }

void PlainPresenter::WritePending() {
  for (int row = 1; row <= kScreenRows; ++row) {
    if (pending_[row]) WriteRow(row);
  }
}

void PlainPresenter::WriteRow(int row) {
  pending_[row] = false;
  const std::string& text = seen_[row];
  size_t end = text.find_last_not_of(std::string_view(" \0", 2));
  if (end == std::string::npos) return;
  std::string line = Cp437ToUtf8(std::string_view(text).substr(0, end + 1));
  line += '\n';
  sink_->Write(line);
}

}  // namespace mrl
