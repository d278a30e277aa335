/*
 * Edits a local copy in a loop that redraws the field, takes a key and applies it. FieldText is
 * assigned after Enter, so an exception from the key source leaves the caller's text as it was.
 * pos stays between 0 and text.size(), which the insert and erase calls rely on.
 */
#include "screen/line_editor.h"

#include "runtime/ascii.h"
#include "screen/bios_keys.h"
#include "screen/screen_helpers.h"

namespace mrl {

namespace {

constexpr uint8_t kFillChar = 0xB0;
// Typing lengthens the text only while it is below MaxLen, itself at most 255, so this bound holds
// throughout.
constexpr size_t kCapacity = 255;

uint16_t NextKey(Console& con) {
  // A key already waiting is taken at once; else the editor waits for one
  // rather than polling in a loop.
  uint16_t key = con.PollKey();
  return key != 0 ? key : con.WaitKey();
}

}  // namespace

void EditLine(Console& con, uint8_t MaxLen, std::string& FieldText, uint8_t UpperCase) {
  CursorOn(con);
  const int x0 = con.WhereX();
  const int y0 = con.WhereY();
  std::string text = FieldText.substr(0, kCapacity);
  size_t pos = text.size();
  bool insert_mode = true;
  bool first_key = true;

  for (;;) {
    if (UpperCase == 1) text = AsciiUpper(std::move(text));
    con.GotoXY(x0, y0);
    con.Write(text);
    // Old text longer than MaxLen is not cut; the test also keeps the unsigned subtraction from
    // wrapping.
    if (text.size() < MaxLen)
      con.Write(std::string(MaxLen - text.size(), static_cast<char>(kFillChar)));
    con.ClearToEndOfLine();
    con.GotoXY(x0 + static_cast<int>(pos), y0);

    const uint16_t key = NextKey(con);
    if ((key & 0xFF) == 0x0D) break;
    if (key == key::kLeft) {
      if (pos > 0) --pos;
    } else if (key == key::kRight) {
      if (pos < text.size()) ++pos;
    } else if (key == key::kDel) {
      if (pos < text.size()) text.erase(pos, 1);
    } else if (key == key::kBackspace) {
      if (pos > 0) text.erase(--pos, 1);
    } else if (key == key::kIns) {
      insert_mode = !insert_mode;
    } else {
      const char c = static_cast<char>(key & 0xFF);
      if (first_key) {
        text.clear();
        pos = 0;
      }
      if (insert_mode) {
        // Taken before the insert: with MaxLen 3, x at position 1 of "abc" gives "axbc", then
        // "axb".
        const bool full = text.size() >= MaxLen;
        text.insert(pos, 1, c);
        ++pos;
        if (full) text.pop_back();
        if (pos > text.size()) pos = text.size();
      } else if (pos < text.size()) {
        text[pos++] = c;
      } else if (text.size() < MaxLen) {
        text += c;
        ++pos;
      }
    }
    // Cursor and editing keys count too, so Left followed by a character keeps the old text.
    first_key = false;
  }

  FieldText = text;
  CursorOff(con);
}

}  // namespace mrl
