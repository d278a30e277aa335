#include "archivers/reduce_decoder.h"

#include <gtest/gtest.h>

#include "testing/legacy_encoders.h"

namespace mrl {
namespace {

// Texts that reach every part of the stream: literal escape bytes, runs
// longer than the length field, references to the far end of each window.
std::vector<std::pair<std::string, std::string>> Texts() {
  // No short period: the repeats are 300 and 2800 bytes back.
  uint32_t seed = 1;
  const auto noise = [&seed](int n) {
    std::string bytes;
    for (int i = 0; i < n; ++i) {
      seed = seed * 1103515245 + 12345;
      bytes += static_cast<char>(seed >> 16);
    }
    return bytes;
  };
  const std::string a = noise(300);
  const std::string far = a + a + noise(2200) + a;
  return {
      {"short", "A"},
      {"escape bytes", "\x90\x90 caf\x90 \x90\x90\x90\x90\x90\x90\x90 end \x90"},
      {"long run", std::string(1000, 'x') + " then " + std::string(300, 'y')},
      {"far references", far},
      {"DIZ lines",
       "Door Game 1 - the best of 1991 \xB0\xB1\xB2 registered\r\n"
       "Door Game 2 - the best of 1991 \xB0\xB1\xB2 registered\r\n"},
  };
}

TEST(ReduceDecoderTest, DecodesWhatEachFactorEncodes) {
  for (int factor = 1; factor <= 4; ++factor) {
    for (const auto& [what, text] : Texts()) {
      SCOPED_TRACE("factor " + std::to_string(factor) + ", " + what);
      std::string out;
      bool cut = true;
      ASSERT_EQ(Unreduce(ReduceEncode(text, factor), factor, static_cast<uint32_t>(text.size()),
                         1 << 20, &out, &cut),
                ReduceStatus::kOk);
      EXPECT_FALSE(cut);
      EXPECT_EQ(out, text);
    }
  }
}

TEST(ReduceDecoderTest, StopsAtTheLimitAndAtTheSize) {
  const std::string text = Texts()[2].second;
  const std::string packed = ReduceEncode(text, 2);
  std::string out;
  bool cut = false;
  ASSERT_EQ(Unreduce(packed, 2, static_cast<uint32_t>(text.size()), 100, &out, &cut),
            ReduceStatus::kOk);
  EXPECT_TRUE(cut);
  EXPECT_EQ(out, text.substr(0, 100));
  // A size shorter than the stream takes its first bytes, whole.
  ASSERT_EQ(Unreduce(packed, 2, 10, 100, &out, &cut), ReduceStatus::kOk);
  EXPECT_FALSE(cut);
  EXPECT_EQ(out, text.substr(0, 10));
}

TEST(ReduceDecoderTest, BrokenStreamsAreDamagedNeverRead) {
  const std::string text = Texts()[3].second;
  const std::string packed = ReduceEncode(text, 4);
  std::string beyond;
  {
    // Every follower set empty but byte 0's, which holds one (6-bit counts
    // from 255 down to 0); then a follower flag and index 1, past that set.
    std::vector<int> bits(255 * 6, 0);
    for (int i = 0; i < 6; ++i) bits.push_back(i == 0 ? 1 : 0);
    for (int i = 0; i < 8; ++i) bits.push_back(0);
    bits.push_back(0);
    bits.push_back(1);
    beyond.assign((bits.size() + 7) / 8, '\0');
    for (size_t i = 0; i < bits.size(); ++i) {
      if (bits[i]) beyond[i / 8] = static_cast<char>(beyond[i / 8] | (1 << (i % 8)));
    }
  }
  const struct {
    std::string what;
    std::string packed;
    uint32_t size;
  } cases[] = {
      {"empty", "", 1},
      {"follower sets cut short", packed.substr(0, 20), 1},
      {"data cut short", packed.substr(0, packed.size() / 2), static_cast<uint32_t>(text.size())},
      {"index past its set", beyond, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    bool cut = false;
    EXPECT_EQ(Unreduce(c.packed, 4, c.size, 1 << 20, &out, &cut), ReduceStatus::kDamaged);
  }
}

}  // namespace
}  // namespace mrl
