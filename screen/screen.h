// screen/: the text console and the screen library both programs share.
//   console.h            the 80 x 25 screen of cells, window, cursor, keys;
//                        Presenter and KeySource connect it to the host
//   cp437.h              code page 437 to Unicode and UTF-8
//   output_sink.h        where presenters write (a descriptor, a string)
//   plain_presenter.h    plain text, each line once (cron, a pipe)
//   terminfo.h           the terminal database's few capabilities
//   terminal_presenter.h the screen on a terminal, redrawn by differences
//   bios_keys.h          the BIOS key codes by name (key::), FunctionKey
//   key_decoder.h        terminal bytes to BIOS key codes
//   terminal_keys.h      keys read from the terminal in raw mode
//   host_console.h       AttachHostConsole, TerminalAtLeast
//   screen_helpers.h     banner, centred lines, cursor, frames
//   color_codes.h        area names with the BBS's colour codes (on bbsfiles/)
//   colors.h             the 16 PC colours by name
//   line_editor.h        EditLine
//   text_encoding.h      the locale's character set for code page 437 text
//   window_size.h        the terminal's size and its changes
#pragma once

#include "screen/bios_keys.h"
#include "screen/color_codes.h"
#include "screen/colors.h"
#include "screen/console.h"
#include "screen/cp437.h"
#include "screen/host_console.h"
#include "screen/key_decoder.h"
#include "screen/line_editor.h"
#include "screen/output_sink.h"
#include "screen/plain_presenter.h"
#include "screen/screen_helpers.h"
#include "screen/terminal_keys.h"
#include "screen/terminal_presenter.h"
#include "screen/terminfo.h"
