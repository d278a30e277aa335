// Shows the screen as plain text, for output that is not a terminal (cron,
// a pipe): each screen line is written once, when it is complete, with its
// trailing blanks cut and code page 437 as UTF-8; no escape sequences.
//
// A row is pending while its characters differ from what was last written
// for it (colours do not count, and a row put back as it was is not
// pending). A pending row is written when a line end leaves it or it
// scrolls out at the top of the window, and all pending rows are written,
// top to bottom, at a flush (window change, key wait, delay) and at the
// end. A row that is blank when its turn comes is not written.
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
  // Nothing: a line still being written would come out twice.
  void ShowBeforeWait(const Console&) override {}

 private:
  void WriteIfPending(const Console& console, int row);
  void WritePending(const Console& console);

  std::unique_ptr<OutputSink> sink_;
  // The characters of each row as last written (blank at the start).
  std::array<std::string, kScreenRows + 1> written_;
};

}  // namespace mrl
