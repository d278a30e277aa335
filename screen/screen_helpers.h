// The screen routines both programs share: the title banner, centred
// lines, the cursor, the file-exists test and framed panels. Everything is
// placed relative to the console's current window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/dos.h"
#include "runtime/record_file.h"
#include "screen/console.h"

namespace mrl {

// The first row below the banner: the top of both programs' work window.
inline constexpr int kWorkTop = 3;

// Rows 1 and 2 white on red with the title and the credit line; leaves the
// window at rows kWorkTop to 25 and the colours at light cyan on red.
void ShowBanner(Console& console, std::string_view title);

// Column (80 - length) div 2 of the given window row, in the current
// colours; a column or row the window does not have leaves the cursor.
void WriteCentered(Console& console, std::string_view text, int row);

void CursorOn(Console& console);   // the underline cursor, lines 6 to 7
void CursorOff(Console& console);  // hidden, lines 20h to 20h

// A frame with corners (x1, y1) and (x2, y2) in window coordinates, top and
// left edges dark, right and bottom edges light for the current
// background; then a wait of delay milliseconds unless it is 0. The inside
// is not touched.
void DrawSingleFrame(Console& console, int x1, int y1, int x2, int y2, int delay);
void DrawDoubleFrame(Console& console, int x1, int y1, int x2, int y2, int delay);

}  // namespace mrl
