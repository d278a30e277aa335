/*
 * Checks that converting block by block gives the same bytes as converting the whole text at once,
 * and that a failed target shows at the flush.
 */
#include "tools/charset_output.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace mrl {
namespace {

// Code page 437 text of every byte, longer than one block, written in
// pieces that end anywhere.
TEST(CharsetOutput, ConvertsAsTheWholeTextWould) {
  // 200 rounds of 257 bytes make 51400, so the 16384-byte block fills three times and 2248 bytes
  // are left over.
  std::string text;
  for (int round = 0; round < 200; ++round) {
    for (int b = 0; b < 256; ++b) text += static_cast<char>(b);
    text += "\n";
  }
  for (Charset charset : {Charset::kUtf8, Charset::kAscii}) {
    for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, text.size()}) {
      std::ostringstream target;
      {
        // The inner scope ends before the comparison because the destructor writes those last
        // bytes.
        CharsetOutput buffer(target, charset);
        std::ostream out(&buffer);
        for (size_t at = 0; at < text.size(); at += piece) out << text.substr(at, piece);
      }
      EXPECT_EQ(target.str(), Cp437ToCharset(text, charset))
          << (charset == Charset::kUtf8 ? "UTF-8" : "ASCII") << ", pieces of " << piece;
    }
  }
}

TEST(CharsetOutput, AFailingTargetFailsTheFlush) {
  std::ostringstream target;
  target.setstate(std::ios::badbit);
  CharsetOutput buffer(target, Charset::kUtf8);
  std::ostream out(&buffer);
  out << "Area 1\n";
  EXPECT_TRUE(out.good()) << "held in the block so far";
  out.flush();
  EXPECT_FALSE(out.good());
}

}  // namespace
}  // namespace mrl
