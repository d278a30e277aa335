#include "runtime/ascii.h"

#include <gtest/gtest.h>

namespace mrl {
namespace {

TEST(AsciiTest, OnlyAsciiLettersChangeCase) {
  EXPECT_EQ(AsciiUpper(std::string("files.bbs 1~z{")), "FILES.BBS 1~Z{");
  EXPECT_EQ(AsciiUpper(std::string("\x84\x94\x81")), "\x84\x94\x81");  // code page 437 letters stay
  EXPECT_TRUE(EqualsIgnoringAsciiCase("Files.Bbs", "FILES.BBS"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("FILES.BBS", "FILES.BB"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\x84", "\x8e"));  // not folded as code page 437 would
  EXPECT_FALSE(EqualsIgnoringAsciiCase("@", "`"));        // 0x40 and 0x60 are no letters
}

}  // namespace
}  // namespace mrl
