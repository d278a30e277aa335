/*
 * Checks the decoder in two ways: tables of whole byte strings go through DecodeKeys, and stepwise
 * tests hold one KeyDecoder and mix Feed, Timeout and NextKey. DecodeKeys ends with a timeout, so
 * the tables cannot show whether bytes were held back; the stepwise tests do that.
 */
#include "screen/key_decoder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace mrl {
namespace {

using Keys = std::vector<uint16_t>;

TEST(KeyDecoder, ByteStringsGiveBiosCodes) {
  struct Case {
    std::string bytes;
    Keys keys;
  };
  // ESC [ 17 ~ is F6 (17 - 11) but ESC [ 15 ~ is F5 (15 - 10), since the numbering skips 16. In
  // ESC ESC [ B the first ESC starts no sequence, so it becomes Esc and decoding resumes at the
  // second. C3 A9 joins to U+00E9 and gives a code without a scan code. The literal before "A" is
  // split because a hex escape would swallow the A as another digit.
  const Case cases[] = {
      {"\r", {0x1C0D}},
      {"\x1b", {0x011B}},
      {"\x7f", {0x0E08}},
      {"\x08", {0x2308}},
      {"\t", {0x0F09}},
      {"a", {0x1E61}},
      {"A", {0x1E41}},
      {"z", {0x2C7A}},
      {"1", {0x0231}},
      {"!", {0x0221}},
      {"0", {0x0B30}},
      {"~", {0x297E}},
      {"+", {0x0D2B}},
      {"|", {0x2B7C}},
      {"?", {0x353F}},
      {" ", {0x3920}},
      {"\x01", {0x1E01}},  // ^A
      {"\x1a", {0x2C1A}},  // ^Z
      {"\x1b[A", {0x4800}},
      {"\x1b[B", {0x5000}},
      {"\x1b[D", {0x4B00}},
      {"\x1b[C", {0x4D00}},
      {"\x1bOA", {0x4800}},
      {"\x1bOD", {0x4B00}},
      {"\x1b[H", {0x4700}},
      {"\x1b[F", {0x4F00}},
      {"\x1bOH", {0x4700}},
      {"\x1b[1~", {0x4700}},
      {"\x1b[4~", {0x4F00}},
      {"\x1b[5~", {0x4900}},
      {"\x1b[6~", {0x5100}},
      {"\x1b[2~", {0x5200}},
      {"\x1b[3~", {0x5300}},
      {"\x1bOP", {0x3B00}},
      {"\x1bOS", {0x3E00}},
      {"\x1b[11~", {0x3B00}},
      {"\x1b[15~", {0x3F00}},
      {"\x1b[17~", {0x4000}},
      {"\x1b[21~", {0x4400}},
      {"\x1b[[A", {0x3B00}},
      {"\x1b[[E", {0x3F00}},
      {"\x1b[1;5A", {0x4800}},  // a modifier does not change the key
      {"\x1b[3;2~", {0x5300}},
      {"ab\x1b[Ac", {0x1E61, 0x3062, 0x4800, 0x2E63}},
      {"\x1b\x1b[B", {0x011B, 0x5000}},
      {"\x1bq", {0x1000}},  // Alt-Q: the scan code alone
      {"\x1b"
       "A",
       {0x1E00}},
      {"\x1b"
       "1",
       {0x011B, 0x0231}},          // no Alt form: Esc, then the digit
      {"\xc3\xa9", {0x0082}},      // UTF-8 e acute is 82h of the code page
      {"\xe2\x96\x91", {0x00B0}},  // the light shade block
  };
  for (const Case& k : cases) {
    EXPECT_EQ(DecodeKeys(k.bytes), k.keys) << "bytes: " << testing::PrintToString(k.bytes);
  }
}

TEST(KeyDecoder, UnknownAndBrokenInputIsDropped) {
  // ESC [ 12 ; 40 R ends in F3's letter, but a first number other than 1 marks a report, so it
  // gives no key. The unfinished E2 82 is dropped byte by byte at the timeout.
  const std::string inputs[] = {
      "\x1b[99~", "\x1b[200~", "\x1b[<0;10;5M", "\x1bOx",       "\x1b[12;40R",
      "\x80",     "\xff",      "\xe2\x82",      "\xe4\xb8\xad",  // a character outside the code
                                                                 // page
  };
  for (const std::string& bytes : inputs) {
    EXPECT_EQ(DecodeKeys(bytes), Keys{}) << testing::PrintToString(bytes);
  }
  // The bracketed-paste markers vanish whole, and the x between them survives as an ordinary key.
  EXPECT_EQ(DecodeKeys("\x1b[200~x\x1b[201~"), Keys{0x2D78});
}

TEST(KeyDecoder, BackspaceFollowsTheTerminalsKbs) {
  // The backspace byte is tested before the general table, so whichever of the two is not kbs
  // falls through to its own code.
  EXPECT_EQ(DecodeKeys("\x08\x7f", 0x08), (Keys{0x0E08, 0x0E7F}));
  EXPECT_EQ(DecodeKeys("\x08\x7f", 0x7F), (Keys{0x2308, 0x0E08}));
}

TEST(KeyDecoder, ALoneEscWaitsForTheTimeout) {
  KeyDecoder d;
  d.Feed("\x1b");
  EXPECT_FALSE(d.HasKey());
  EXPECT_TRUE(d.Waiting());
  // ESC [ is still a prefix of longer sequences, so both bytes stay in the buffer.
  d.Feed("[");
  EXPECT_FALSE(d.HasKey());
  d.Feed("A");
  EXPECT_EQ(d.NextKey(), 0x4800);
  EXPECT_FALSE(d.Waiting());

  d.Feed("\x1b");
  d.Timeout();
  EXPECT_EQ(d.NextKey(), 0x011B);
  EXPECT_EQ(d.NextKey(), 0);

  // Esc then "[" typed slowly: the keys the bytes are alone.
  d.Feed("\x1b[");
  // The timeout gives up only the ESC; the "[" is then decoded afresh as scan code 1Ah with
  // character 5Bh.
  d.Timeout();
  EXPECT_EQ(d.NextKey(), 0x011B);
  EXPECT_EQ(d.NextKey(), 0x1A5B);
}

TEST(KeyDecoder, TerminalDatabaseSequencesComeFirst) {
  KeyDecoder d;
  // Without these two entries the built-in rules would consume both sequences and give no key.
  d.AddSequence("\x1b[G", 0x5200);  // an odd terminal's Insert
  d.AddSequence("\x1bOw", 0x4F00);
  d.Feed("\x1b[G\x1bOw\x1b[A");
  EXPECT_EQ(d.NextKey(), 0x5200);
  EXPECT_EQ(d.NextKey(), 0x4F00);
  EXPECT_EQ(d.NextKey(), 0x4800);
}

TEST(KeyDecoder, SequencesSplitAcrossReadsAreJoined) {
  KeyDecoder d;
  // One byte per Feed: nothing is queued until "~" ends the first sequence and A9 completes the
  // second.
  for (char c : std::string("\x1b[15~\xc3\xa9")) d.Feed(std::string(1, c));
  EXPECT_EQ(d.NextKey(), 0x3F00);
  EXPECT_EQ(d.NextKey(), 0x0082);
  EXPECT_FALSE(d.Waiting());
}

}  // namespace
}  // namespace mrl
