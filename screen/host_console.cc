/*
 * Tests descriptor 1 to choose the presenter, then builds a key source on descriptor 0 if keys are
 * wanted. Both halves share one Terminfo, so an entry loaded for the screen also serves the
 * keyboard. Window changes reach the presenter through its resized callback, and the key source's
 * hook flushes the console when one is pending.
 */
#include "screen/host_console.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "screen/output_sink.h"
#include "screen/plain_presenter.h"
#include "screen/terminal_keys.h"
#include "screen/terminal_presenter.h"
#include "screen/terminfo.h"
#include "screen/text_encoding.h"
#include "screen/window_size.h"

namespace mrl {

namespace {

// NO_COLOR set to anything but the empty text.
bool NoColour() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

}  // namespace

void AttachHostConsole(Console& console, bool want_keyboard) {
  std::optional<Terminfo> info;
  if (isatty(STDOUT_FILENO)) info = Terminfo::Load(nullptr);
  // cup is terminfo's cursor-addressing string; a terminal without it gets plain text, though info
  // stays loaded for the key source.
  if (info && !info->Get("cup").empty()) {
    TerminalPresenter::Options options;
    int columns = 0, rows = 0;
    if (ReadTerminalSize(STDOUT_FILENO, &columns, &rows)) {
      options.columns = columns;
      options.rows = rows;
    }
    options.colour = !NoColour();
    options.utf8 = LocaleCharset() == Charset::kUtf8;
    // The editor's view follows its cursor; the import shows its newest lines.
    options.follow_cursor = want_keyboard;
    options.resized = [](int* new_columns, int* new_rows) {
      return TakeWindowSizeChange() && ReadTerminalSize(STDOUT_FILENO, new_columns, new_rows);
    };
    InstallWindowSizeHandler();
    console.SetPresenter(std::make_unique<TerminalPresenter>(
        std::make_unique<FdSink>(STDOUT_FILENO), *info, options));
  } else {
    console.SetPresenter(std::make_unique<PlainPresenter>(std::make_unique<FdSink>(STDOUT_FILENO)));
  }
  if (want_keyboard) {
    // Reached with info empty when, say, output goes to a file but keys still come from a
    // terminal.
    if (!info && isatty(STDIN_FILENO)) info = Terminfo::Load(nullptr);
    auto keys = std::make_unique<TerminalKeys>(STDIN_FILENO, info ? &*info : nullptr);
    // A window change while a key is awaited redraws at once.
    keys->SetWakeHook([&console] {
      if (WindowSizeChangePending()) console.Flush();
    });
    // The hook refers to the console that now owns it, so the console must stay in place while
    // keys are read.
    console.SetKeySource(std::move(keys));
  }
}

bool TerminalAtLeast(int columns, int rows) {
  if (!isatty(STDOUT_FILENO)) return true;
  int have_columns = 0, have_rows = 0;
  if (!ReadTerminalSize(STDOUT_FILENO, &have_columns, &have_rows)) return true;
  return have_columns >= columns && have_rows >= rows;
}

}  // namespace mrl
