/*
 * Checks with two tables how UTF-8 text becomes code page 437 and which byte sequences count as
 * valid UTF-8.
 */
#include "screen/cp437.h"

#include <gtest/gtest.h>

namespace mrl {
namespace {

TEST(Cp437, Utf8ToCp437ConvertsWhatTheCodePageHasAndMarksTheRest) {
  // A character without a form becomes one "?" whatever its length, here 3 and 4 bytes. A lone
  // 0x81 has no lead byte and the final 0xC3 no second byte, so both stay.
  const struct {
    std::string what;
    std::string utf8;
    std::string cp437;
    std::vector<char32_t> unmapped;
  } cases[] = {
      {"ASCII stays", "plain text 1.0", "plain text 1.0", {}},
      {"letters and box drawing",
       "M\xC3\xBCller \xE2\x95\x90\xE2\x95\x90 \xC2\xB0",
       "M\x81ller \xCD\xCD \xF8",
       {}},
      {"no code page 437 form", "a \xE2\x80\x94 b \xF0\x9F\x98\x80", "a ? b ?", {0x2014, 0x1F600}},
      {"bytes that are no UTF-8 stay", "\x81 \xC3", "\x81 \xC3", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<char32_t> unmapped;
    EXPECT_EQ(Utf8ToCp437(c.utf8, &unmapped), c.cp437);
    EXPECT_EQ(unmapped, c.unmapped);
  }
}

TEST(Cp437, Utf8SequenceAtTakesOnlyValidSequences) {
  // C0 AF spells "/" in two bytes where one is enough, and ED A0 80 would be U+D800.
  const struct {
    std::string bytes;
    size_t length;
  } cases[] = {
      {"\xC3\xA9", 2},     {"\xE2\x80\x94", 3}, {"\xF0\x9F\x98\x80", 4},
      {"\xC0\xAF", 0},      // overlong
      {"\xED\xA0\x80", 0},  // a surrogate
      {"\xE2\x80", 0},      // cut short
      {"\x81", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    EXPECT_EQ(Utf8SequenceAt(c.bytes, 0), c.length);
  }
}

}  // namespace
}  // namespace mrl
