/*
 * Checks the conversion of code page 437 bytes to UTF-8 and ASCII, and that the charset follows
 * the environment.
 */
#include "screen/text_encoding.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace mrl {
namespace {

TEST(TextEncoding, Cp437ToUtf8AndAscii) {
  // "Caf\x82" (é), a frame piece, a block, a control byte and ESC.
  const std::string text = "Caf\x82 \xC9\xCD\xBB \xDB \x01\x1B\n\tx";
  EXPECT_EQ(Cp437ToCharset(text, Charset::kUtf8),
            "Caf\u00E9 \u2554\u2550\u2557 \u2588 \u263A\u2190\n\tx");
  const std::string ascii = Cp437ToCharset(text, Charset::kAscii);
  EXPECT_EQ(ascii, "Cafe +-+ # ??\n\tx");
  // 7Fh has to come out as "?" and FFh as a space for the range check to hold.
  for (char c : Cp437ToCharset(std::string("\x80\xFF\x7F\xB3\xC5", 5), Charset::kAscii)) {
    EXPECT_LT(static_cast<uint8_t>(c), 0x7F);
    EXPECT_GE(static_cast<uint8_t>(c), 0x20);
  }
}

TEST(TextEncoding, LocaleCharsetFollowsLcCtype) {
  const char* saved = std::getenv("LC_ALL");
  // Copied, because the setenv calls below may invalidate the pointer from getenv.
  const std::string keep = saved ? saved : "";
  // LC_ALL outranks LC_CTYPE and LANG, so it alone decides the result.
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(LocaleCharset(), Charset::kAscii);
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(LocaleCharset(), Charset::kUtf8);
  if (saved)
    setenv("LC_ALL", keep.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

}  // namespace
}  // namespace mrl
