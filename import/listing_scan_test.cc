#include "import/listing_scan.h"

#include <gtest/gtest.h>

namespace mrl {
namespace {

TEST(ListingScan, EightDotThreeNames) {
  const struct {
    const char* name;
    bool fits;
  } cases[] = {
      {"FOO.ZIP", true},    {"ABCDEFGH.ZIP", true},          {"README", true},    {"A.B", true},
      {"ABCDEFGHI", false}, {"ABCDEFGHI.ZIP", false},        {"FOO.ZIPX", false}, {"A.B.C", false},
      {".ZIP", false},      {"verylongfilename.zip", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsEightDotThree(c.name), c.fits) << c.name;
}

TEST(ListingScan, Utf8OnlyWhenEveryHighByteIsPartOfASequence) {
  const struct {
    const char* text;
    bool utf8;
    int line;
  } cases[] = {
      {"FOO.ZIP      plain ASCII\r\n", false, 0},
      {"FOO.ZIP      plain\r\nBAR.ZIP      Caf\xC3\xA9 menu\r\n", true, 2},
      {"FOO.ZIP      \xE2\x94\x82 box \xF0\x9F\x98\x80\r\n", true, 1},
      // Code page 437: e-acute 82h, a-umlaut 84h stand alone.
      {"FOO.ZIP      Caf\x82 M\x84rchen\r\n", false, 0},
      // One real sequence among code page 437 bytes is no UTF-8 listing.
      {"FOO.ZIP      \xC3\xA9 and \x84\r\n", false, 0},
      // Overlong and surrogate forms are not UTF-8.
      {"FOO.ZIP      \xC0\xAF\r\n", false, 0},
      {"FOO.ZIP      \xED\xA0\x80\r\n", false, 0},
      // A sequence cut by the end of the file.
      {"FOO.ZIP      \xE2\x94", false, 0},
  };
  for (const auto& c : cases) {
    const ListingScan scan = ScanListing(c.text, '+');
    EXPECT_EQ(scan.utf8, c.utf8) << c.text;
    EXPECT_EQ(scan.utf8_first_line, c.line) << c.text;
  }
}

// Line by line: a UTF-8 line stands out also among code page 437 lines.
TEST(ListingScan, Utf8LinesAnywhere) {
  const struct {
    const char* what;
    const char* text;
    std::vector<int> lines;
  } cases[] = {
      {"none", "FOO.ZIP      plain\r\nBAR.ZIP      Caf\x82\r\n", {}},
      {"all", "FOO.ZIP      Caf\xC3\xA9\r\nBAR.ZIP      \xE2\x94\x82\r\n", {1, 2}},
      {"one among code page 437",
       "FOO.ZIP      Caf\x82\r\nBAR.ZIP      Caf\xC3\xA9\r\nBAZ.ZIP      M\x84rchen\n",
       {2}},
      {"mixed on one line", "FOO.ZIP      \xC3\xA9 and \x84\r\n", {}},
      {"last line without end", "FOO.ZIP      plain\r\nBAR.ZIP      \xC3\xA9", {2}},
  };
  for (const auto& c : cases) EXPECT_EQ(ScanListing(c.text, '+').utf8_lines, c.lines) << c.what;
}

TEST(ListingScan, BareLineFeedsCounted) {
  EXPECT_EQ(ScanListing("A.ZIP  one\r\nB.ZIP  two\r\n", '+').bare_line_feeds, 0);
  const ListingScan unix_ends = ScanListing("A.ZIP  one\r\nB.ZIP  two\nC.ZIP  three\n", '+');
  EXPECT_EQ(unix_ends.bare_line_feeds, 2);
  EXPECT_EQ(unix_ends.bare_line_feed_first_line, 2);
  // A carriage return alone ends a line for both readers.
  EXPECT_EQ(ScanListing("A.ZIP  one\rB.ZIP  two\r", '+').bare_line_feeds, 0);
  // Nothing after Ctrl-Z is read.
  EXPECT_EQ(ScanListing("A.ZIP  one\r\n\x1A\n\n", '+').bare_line_feeds, 0);
}

TEST(ListingScan, LongNamesOnEntryLinesOnly) {
  const std::string listing =
      "FOO.ZIP      fits\r\n"
      "verylongfilename.zip  does not\r\n"
      "             + a continuation line with longwordsthatdonotcount\r\n"
      "> quoted.text.lines.are.passed.over\r\n"
      "\r\n"
      "TOOLONGNAME  no dot, nine or more characters\r\n"
      "X.ZIP";
  const ListingScan scan = ScanListing(listing, '+');
  ASSERT_EQ(scan.long_names.size(), 2u);
  EXPECT_EQ(scan.long_names[0].line, 2);
  EXPECT_EQ(scan.long_names[0].word, "verylongfilename.zip");
  EXPECT_EQ(scan.long_names[1].line, 6);
  EXPECT_EQ(scan.long_names[1].word, "TOOLONGNAME");
}

// DESCRIPT.ION quotes a name with blanks or more than 8.3; the quotes are
// no part of the file's name.
TEST(ListingScan, QuotedNames) {
  const ListingScan scan =
      ScanListing("\"_config.yml\" Site settings\r\n\"my file.txt\" notes\r\n\"A.ZIP\" x\r\n", '+');
  ASSERT_EQ(scan.long_names.size(), 3u);
  EXPECT_EQ(scan.long_names[0].word, "\"_config.yml\"");
  EXPECT_EQ(scan.long_names[0].name, "_config.yml");
  EXPECT_EQ(scan.long_names[1].name, "my file.txt");
  // Quoted, even an 8.3 name is read with its quote.
  EXPECT_EQ(scan.long_names[2].name, "A.ZIP");
}

}  // namespace
}  // namespace mrl
