/*
 * Runs EditLine on scripted key codes and checks the resulting text, the cursor and the cells
 * drawn. Edit gives the console a new script, lets the editor work on its own copy of the text and
 * returns that copy. A script must contain a code with low byte 0Dh, because the editor has no
 * other normal way out; the last test relies on the exception raised when the script runs dry.
 */
#include "screen/line_editor.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen/key_decoder.h"
#include "testing/scripted_keys.h"

namespace mrl {
namespace {

constexpr uint16_t kEnter = key::kEnter;
constexpr uint16_t kLeft = key::kLeft;
constexpr uint16_t kRight = key::kRight;
constexpr uint16_t kDel = key::kDel;
constexpr uint16_t kBs = key::kBackspace;
constexpr uint16_t kIns = key::kIns;

// Gives the full code, scan code included, though the editor stores just the low byte of a typed
// key.
uint16_t K(char c) { return KeyCodeOfByte(static_cast<uint8_t>(c)); }

std::string Edit(Console& c, uint8_t max_len, std::string text, std::vector<uint16_t> keys,
                 uint8_t upper = 0) {
  c.SetKeySource(std::make_unique<ScriptedKeys>(keys));
  EditLine(c, max_len, text, upper);
  return text;
}

TEST(EditLine, EditingRules) {
  struct Case {
    const char* what;
    uint8_t max_len;
    std::string text;
    std::vector<uint16_t> keys;
    uint8_t upper;
    std::string result;
  };
  // "longer than MaxLen is kept" runs so: Left moves from 5 to 4, x makes "abcdxe", and the full
  // field drops the e, leaving five characters. In the stop-at-the-ends case, x lands at 0, the
  // Rights halt at 3 and y is appended. Ins as the first key also protects the old text from
  // replacement. The zero-byte result needs the counted string constructor, since a literal would
  // end at the zero.
  const Case cases[] = {
      {"first typed key replaces", 1, "+", {K('~'), kEnter}, 0, "~"},
      {"typed at the end of a full field is dropped", 1, "+", {K('~'), K('x'), kEnter}, 0, "~"},
      {"first key Left keeps the text", 5, "abc", {kLeft, K('x'), kEnter}, 0, "abxc"},
      {"insert in a full field drops the last", 3, "abc", {kLeft, kLeft, K('x'), kEnter}, 0, "axb"},
      {"first key Backspace", 5, "abc", {kBs, kEnter}, 0, "ab"},
      {"backspace to empty", 5, "abc", {kBs, kBs, kBs, kEnter}, 0, ""},
      {"backspace at the start does nothing", 5, "ab", {kLeft, kLeft, kBs, kEnter}, 0, "ab"},
      {"Ins switches to overwrite", 5, "abc", {kIns, kLeft, kLeft, K('x'), kEnter}, 0, "axc"},
      {"Ins twice is insert again", 5, "abc", {kIns, kIns, kLeft, K('x'), kEnter}, 0, "abxc"},
      {"overwrite appends below MaxLen", 3, "ab", {kIns, K('x'), kEnter}, 0, "abx"},
      {"overwrite at the end of a full field drops", 2, "ab", {kIns, K('x'), kEnter}, 0, "ab"},
      {"Esc is a typed character", 1, "+", {key::kEsc, kEnter}, 0, "\x1b"},
      {"Tab is a typed character", 3, "", {key::kTab, kEnter}, 0, "\t"},
      {"extended keys type a zero byte", 5, "abc", {key::kHome, kEnter}, 0, std::string(1, '\0')},
      {"Ctrl-H is not Backspace", 5, "abc", {key::kCtrlH, kEnter}, 0, "\x08"},
      {"Del removes under the cursor", 5, "abc", {kLeft, kLeft, kDel, kEnter}, 0, "ac"},
      {"Del at the end does nothing", 5, "abc", {kDel, kEnter}, 0, "abc"},
      {"Left and Right stop at the ends",
       5,
       "ab",
       {kLeft, kLeft, kLeft, K('x'), kRight, kRight, kRight, K('y'), kEnter},
       0,
       "xaby"},
      {"upper case", 5, "", {K('a'), K('1'), K('b'), 0x0084, kEnter}, 1, "A1B\x84"},
      {"upper case of the old text", 5, "abc", {kEnter}, 1, "ABC"},
      {"only 1 turns on upper case", 5, "abc", {kEnter}, 2, "abc"},
      {"longer than MaxLen is kept", 3, "abcde", {kLeft, K('x'), kEnter}, 0, "abcdx"},
      {"any code with 0Dh ends", 5, "abc", {0xE00D}, 0, "abc"},
      {"Ctrl-M ends", 5, "abc", {0x320D}, 0, "abc"},
  };
  for (const Case& k : cases) {
    Console c;
    EXPECT_EQ(Edit(c, k.max_len, k.text, k.keys, k.upper), k.result) << k.what;
    EXPECT_FALSE(c.CursorVisible()) << k.what;
  }
}

TEST(EditLine, DrawsTheFieldWithFillCharactersAndClearsTheRest) {
  Console c;
  // The window starts at screen row 3, so its row 2 is screen row 4, the one RowText and At are
  // asked for below.
  c.SetWindow(1, 3, 80, 25);
  c.GotoXY(1, 2);
  c.Write(std::string(40, '#'));
  c.GotoXY(10, 2);
  c.SetTextAttr(0x1E);
  // Three Backspaces empty the text, so the last redraw shows nothing but fill.
  EXPECT_EQ(Edit(c, 5, "abc", {kBs, kBs, kBs, kEnter}), "");
  const std::string row = c.RowText(4);
  EXPECT_EQ(row.substr(0, 9), std::string(9, '#'));
  EXPECT_EQ(row.substr(9, 5), std::string(5, '\xB0'));
  // Columns 15 to 80 are 66 places; the # marks left in 15 to 40 are wiped by the clear to end of
  // line.
  EXPECT_EQ(row.substr(14), std::string(66, ' '));
  EXPECT_EQ(c.At(10, 4).attr, 0x1E);
  // Column 40 lies beyond the field, so this shows that the cleared cells take the current
  // attribute too.
  EXPECT_EQ(c.At(40, 4).attr, 0x1E);
  EXPECT_EQ(c.WhereX(), 10);  // the cursor at the field's start
  EXPECT_EQ(c.WhereY(), 2);
}

TEST(EditLine, ATextLongerThanTheFieldShowsWithoutFill) {
  Console c;
  EXPECT_EQ(Edit(c, 3, "abcde", {kEnter}), "abcde");
  EXPECT_EQ(c.RowText(1).substr(0, 6), "abcde ");
  // The edit starts at column 1 with pos 5, past the last character, hence column 6.
  EXPECT_EQ(c.WhereX(), 6);
}

TEST(EditLine, AScriptWithoutEnterFailsInsteadOfHanging) {
  Console c;
  std::string text = "abc";
  // The single x is taken as a typed key, and the editor's next request finds the script empty.
  c.SetKeySource(std::make_unique<ScriptedKeys>(ScriptedKeys{K('x')}));
  EXPECT_THROW(EditLine(c, 5, text, 0), std::runtime_error);
}

}  // namespace
}  // namespace mrl
