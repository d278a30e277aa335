/*
 * Pins down how three parsers, for PKUNZIP, LHA and ARJ argument lists, split words into an
 * archive, a destination, member names and an overwrite flag. Each test passes a word list
 * straight to a parser, with no shell between, and reads either the parsed command or its absence.
 * Expected refusals are an unaccepted command or option and a list that names no member.
 */
#include "archivers/command_line.h"

#include <gtest/gtest.h>

namespace mrl {
namespace {

using Words = std::vector<std::string>;

TEST(ParsePkunzipCommandTest, TheLineMorlendPasses) {
  const ParsedCommand parsed =
      ParsePkunzipCommand({"-e", "-o", "/srv/FILES/X.ZIP", "/srv/TEMP1/", "FILE_ID.DIZ"});
  // ASSERT rather than EXPECT, because the lines below dereference the optional.
  ASSERT_TRUE(parsed.command) << parsed.error;
  EXPECT_EQ(parsed.command->archive, "/srv/FILES/X.ZIP");
  EXPECT_EQ(parsed.command->dest, "/srv/TEMP1/");
  EXPECT_EQ(parsed.command->names, Words{"FILE_ID.DIZ"});
  EXPECT_TRUE(parsed.command->overwrite);
}

TEST(ParsePkunzipCommandTest, OptionsOnlyBeforeTheArchive) {
  // The first word that is not an option is the archive, and from there a dash means nothing: "-o
  // X.ZIP -d -x" gives destination "-d" and the single name "-x".
  const struct {
    Words args;
    bool ok;
    bool overwrite;
    // Compared only in rows where ok is true.
    Words names;
  } cases[] = {
      {{"-EO", "X.ZIP", "d", "FILE_ID.DIZ"}, true, true, {"FILE_ID.DIZ"}},
      {{"-e", "X.ZIP", "d", "FILE_ID.DIZ"}, true, false, {"FILE_ID.DIZ"}},
      {{"X.ZIP", "d", "-o", "-e"}, true, false, {"-o", "-e"}},
      {{"-o", "X.ZIP", "-d", "-x"}, true, true, {"-x"}},
      {{"-x", "X.ZIP", "d", "FILE_ID.DIZ"}, false, false, {}},
      {{"-e", "-o", "X.ZIP", "d"}, false, false, {}},
      {{"-e", "-o"}, false, false, {}},
      {{}, false, false, {}},
  };
  for (const auto& c : cases) {
    const ParsedCommand parsed = ParsePkunzipCommand(c.args);
    ASSERT_EQ(parsed.command.has_value(), c.ok) << ::testing::PrintToString(c.args);
    if (!c.ok) {
      EXPECT_FALSE(parsed.error.empty());
      continue;
    }
    EXPECT_EQ(parsed.command->overwrite, c.overwrite);
    EXPECT_EQ(parsed.command->names, c.names);
  }
  // The table has no destination column, so the dash-led destination is checked here.
  EXPECT_EQ(ParsePkunzipCommand({"-o", "X.ZIP", "-d", "-x"}).command->dest, "-d");
}

TEST(ParseLhaCommandTest, CommandWordThenArchive) {
  const ParsedCommand parsed =
      ParseLhaCommand({"e", "/srv/FILES/X.LZH", "/srv/TEMP1/", "FILE_ID.DIZ", ">", "nul"});
  ASSERT_TRUE(parsed.command) << parsed.error;
  EXPECT_EQ(parsed.command->archive, "/srv/FILES/X.LZH");
  EXPECT_EQ(parsed.command->dest, "/srv/TEMP1/");
  // The redirection words stay as plain names. The parentheses keep the macro from splitting the
  // braced list at its commas.
  EXPECT_EQ(parsed.command->names, (Words{"FILE_ID.DIZ", ">", "nul"}));
  // No option asked for this: the LHA line overwrites without one.
  EXPECT_TRUE(parsed.command->overwrite);

  const ParsedCommand dashes = ParseLhaCommand({"E", "X.LZH", "d", "-x", "-o"});
  ASSERT_TRUE(dashes.command);
  EXPECT_EQ(dashes.command->names, (Words{"-x", "-o"}));

  EXPECT_FALSE(ParseLhaCommand({"x", "X.LZH", "d", "FILE_ID.DIZ"}).command);
  EXPECT_FALSE(ParseLhaCommand({"-e", "X.LZH", "d", "FILE_ID.DIZ"}).command);
  EXPECT_FALSE(ParseLhaCommand({"e", "X.LZH", "d"}).command);
  EXPECT_FALSE(ParseLhaCommand({}).command);
}

TEST(ParseArjCommandTest, TakesTheLineMorlendPasses) {
  const ParsedCommand parsed =
      ParseArjCommand({"e", "-y", "/srv/FILES/X.ARJ", "/srv/TEMP1/", "FILE_ID.DIZ", ">", "nul"});
  ASSERT_TRUE(parsed.command) << parsed.error;
  EXPECT_EQ(parsed.command->archive, "/srv/FILES/X.ARJ");
  EXPECT_EQ(parsed.command->dest, "/srv/TEMP1/");
  EXPECT_EQ(parsed.command->names, (Words{"FILE_ID.DIZ", ">", "nul"}));
  EXPECT_TRUE(parsed.command->overwrite);

  // Upper-case X is accepted here, while the LHA parser refuses "x".
  const ParsedCommand after = ParseArjCommand({"X", "a.arj", "d", "-y", "-x"});
  ASSERT_TRUE(after.command);
  EXPECT_EQ(after.command->names, (Words{"-y", "-x"}));

  EXPECT_FALSE(ParseArjCommand({"l", "X.ARJ", "d", "FILE_ID.DIZ"}).command);
  // With "-y" taken as an option, only archive and destination remain, so no member is named.
  EXPECT_FALSE(ParseArjCommand({"e", "-y", "X.ARJ", "d"}).command);
  EXPECT_FALSE(ParseArjCommand({}).command);
}

}  // namespace
}  // namespace mrl
