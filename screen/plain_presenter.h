// Shows the screen as plain text, for output that is not a terminal (cron,
// a pipe): each screen line is written once, when it is complete, with its
// trailing blanks cut and code page 437 as UTF-8; no escape sequences.
//
// A row becomes pending when its characters change (colours alone do not
// count). A pending row is written when a line end leaves it or it scrolls
// out at the top of the window, and all pending rows are written, top to
// bottom, at a flush (window change, key wait, delay) and at the end. A
// row that is blank when its turn comes is not written.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "screen/console.h"
#include "screen/output_sink.h"

namespace mrl {

class PlainPresenter : public Presenter {
 public:
  explicit PlainPresenter(std::unique_ptr<OutputSink> sink);

  void RowChanged(const Console& console, int row) override;
  void LineEnded(const Console& console, int row) override;
  void WillScroll(const Console& console, int top, int bottom) override;
  void Flush(const Console& console) override;
  void Finish(const Console& console) override;

 private:
  void WriteRow(int row);
  void WritePending();

  std::unique_ptr<OutputSink> sink_;
  // The characters of each row as last seen, so a rewrite with the same
  // text, a colour change or a restore of the same screen is no change.
  std::array<std::string, kScreenRows + 1> seen_;
  std::array<bool, kScreenRows + 1> pending_{};
};

}  // namespace mrl
