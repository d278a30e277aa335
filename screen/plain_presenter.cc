#include "screen/plain_presenter.h"

#include "screen/cp437.h"

namespace mrl {

PlainPresenter::PlainPresenter(std::unique_ptr<OutputSink> sink) : sink_(std::move(sink)) {
  for (auto& row : written_) row.assign(kScreenColumns, ' ');
}

// Whether a row is pending is read off the cells when it matters.
void PlainPresenter::RowChanged(const Console&, int) {}

void PlainPresenter::LineEnded(const Console& console, int row) {
  if (row >= 1 && row <= kScreenRows) WriteIfPending(console, row);
}

void PlainPresenter::WillScroll(const Console& console, int top, int bottom) {
  if (top < 1 || bottom > kScreenRows || top > bottom) return;
  WriteIfPending(console, top);
  // Follow the move the console is about to make, so that the moved lines
  // are not taken for new ones.
  const size_t left = static_cast<size_t>(console.WindowLeft() - 1);
  const size_t width = static_cast<size_t>(console.WindowRight() - console.WindowLeft() + 1);
  for (int y = top; y < bottom; ++y) written_[y].replace(left, width, written_[y + 1], left, width);
  written_[bottom].replace(left, width, width, ' ');
}

void PlainPresenter::Flush(const Console& console) { WritePending(console); }

void PlainPresenter::Finish(const Console& console) { WritePending(console); }

void PlainPresenter::WritePending(const Console& console) {
  for (int row = 1; row <= kScreenRows; ++row) WriteIfPending(console, row);
}

void PlainPresenter::WriteIfPending(const Console& console, int row) {
  std::string text = console.RowText(row);
  if (text == written_[row]) return;
  written_[row] = text;
  const size_t end = text.find_last_not_of(std::string_view(" \0", 2));
  if (end == std::string::npos) return;
  std::string line = Cp437ToUtf8(std::string_view(text).substr(0, end + 1));
  line += '\n';
  sink_->Write(line);
}

}  // namespace mrl
