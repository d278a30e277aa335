#include "screen/host_console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>

#include "screen/output_sink.h"
#include "screen/plain_presenter.h"
#include "screen/terminal_keys.h"
#include "screen/terminal_presenter.h"
#include "screen/terminfo.h"

namespace mrl {

namespace {

bool TerminalSize(int fd, int* columns, int* rows) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  *columns = ws.ws_col;
  *rows = ws.ws_row;
  return true;
}

}  // namespace

void AttachHostConsole(Console& console, bool want_keyboard) {
  std::optional<Terminfo> info;
  if (isatty(STDOUT_FILENO)) info = Terminfo::Load(nullptr);
  if (info && !info->Get("cup").empty()) {
    TerminalPresenter::Options options;
    int columns = 0, rows = 0;
    if (TerminalSize(STDOUT_FILENO, &columns, &rows)) {
      options.columns = columns;
      options.rows = rows;
    }
    console.SetPresenter(std::make_unique<TerminalPresenter>(
        std::make_unique<FdSink>(STDOUT_FILENO), *info, options));
  } else {
    console.SetPresenter(std::make_unique<PlainPresenter>(std::make_unique<FdSink>(STDOUT_FILENO)));
  }
  if (want_keyboard) {
    if (!info && isatty(STDIN_FILENO)) info = Terminfo::Load(nullptr);
    console.SetKeySource(
        std::make_unique<TerminalKeys>(STDIN_FILENO, info ? &*info : nullptr));
  }
}

bool TerminalAtLeast(int columns, int rows) {
  if (!isatty(STDOUT_FILENO)) return true;
  int have_columns = 0, have_rows = 0;
  if (!TerminalSize(STDOUT_FILENO, &have_columns, &have_rows)) return true;
  return have_columns >= columns && have_rows >= rows;
}

}  // namespace mrl
