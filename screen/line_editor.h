// Edits a short text in place on one row: a field of MaxLen places marked
// with light-shade blocks, insert (the start) and overwrite modes, and the
// first typed character replacing the old text. Only Enter ends the edit.
#pragma once

#include <cstdint>
#include <string>

#include "screen/console.h"

namespace mrl {

// The field starts at the cursor and is drawn in the current attribute.
// FieldText holds at most 255 characters; UpperCase 1 turns a to z into A
// to Z. The cursor is shown while editing and hidden on return.
void EditLine(Console& console, uint8_t MaxLen, std::string& FieldText, uint8_t UpperCase);

}  // namespace mrl
