/*
 * Feeds whole listings to FixListing as strings and compares all it returns: the rewritten bytes,
 * the changes made and the things left for the SysOp. The first test walks a table of listing
 * styles and puts each result through FixListing a second time, where no change may be reported.
 * The second checks how a change that touches many lines is shortened. No file or tree is needed,
 * as the code under test works on text alone.
 */
#include "tools/listing_fix.h"

#include <gtest/gtest.h>

namespace mrl {
namespace {

// Makes one text of a list, so that a failure shows both lists whole instead of the first element
// that differs. An empty list gives an empty text.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Each style of listing as people write them, and the form the import
// reads: the bytes written, what is said to be changed, what is left.
TEST(ListingFixTest, EachStyleIsRewrittenIntoTheFormTheImportReads) {
  const struct {
    std::string what;
    // Line ends are spelled out, as a bare LF is itself a change to be reported. Bytes from 80h on
    // are escapes: 82h alone is no valid UTF-8, so the OLD.ZIP line passes as code page 437 and
    // stays as it is.
    std::string listing;
    // The 69-character description is cut after the blank at 49, since the next word would pass
    // 50, and the other 20 characters go before the entry's own line. In the URL case the first
    // piece is just "URL: ", because a slash is no place to break; the next has no blank within
    // its first 50 characters and is cut at exactly 50.
    std::string fixed;
    std::vector<std::string> changes;
    std::vector<std::string> to_do;
  } cases[] = {
      {"already in form: nothing changes",
       "FOO.ZIP      First file\r\n             + more text\r\n\r\nBAR.ZIP\r\n",
       "FOO.ZIP      First file\r\n             + more text\r\n\r\nBAR.ZIP\r\n",
       {},
       {}},
      {"DOS-era list: one or two blanks after the name",
       "2all.zip  12/15/2010  All in one\r\nA.B This\r\n",
       "2all.zip     12/15/2010  All in one\r\nA.B          This\r\n",
       {"name padded to the 12-character column: 2 lines: 1, 2"},
       {}},
      {"DESCRIPT.ION: one blank, quoted long names, LF line ends",
       "readme.txt Read me first\n\"_config.yml\" Site settings\n",
       "readme.txt   Read me first\r\n\"_config.yml\" Site settings\r\n",
       {"name padded to the 12-character column: line 1", "line end made CR LF: 2 lines: 1, 2"},
       {"line 2: \"_config.yml\" is a long name in quotes, which the import cannot read: rename "
        "the file to an 8.3 name and put that name in its line"}},
      {"long names, one of 12 characters",
       "kahole.magit Emacs mode\r\nvery-long-name.tar.gz Sources\r\n",
       "kahole.magit Emacs mode\r\nvery-long-name.tar.gz Sources\r\n",
       {},
       {"line 1: kahole.magit is no 8.3 name, which the import cannot read (a file of that "
        "name would be stored as \"KAHOLE.MAG\"): rename the file to an 8.3 name and put "
        "that name in its line",
        "line 2: very-long-name.tar.gz is no 8.3 name, which the import cannot read: rename the "
        "file to an 8.3 name and put that name in its line"}},
      {"FTP index: continuations by indentation alone",
       "TOOL.ZIP  1234  Tools\r\n          for DOS\r\n          and more\r\nNEXT.ZIP  99  Next\r\n",
       "TOOL.ZIP     1234  Tools\r\n          + for DOS\r\n          + and more\r\n"
       "NEXT.ZIP     99  Next\r\n",
       {"name padded to the 12-character column: 2 lines: 1, 4",
        "indented continuation line given the marker \"+\": 2 lines: 2, 3"},
       {}},
      {"TAB after the name and before a continuation",
       "FOO.ZIP\tFirst\r\n\tmore\r\n",
       "FOO.ZIP      First\r\n        + more\r\n",
       {"TABs expanded: 2 lines: 1, 2", "name padded to the 12-character column: line 1",
        "indented continuation line given the marker \"+\": line 2"},
       {}},
      {"UTF-8 lines among code page 437, one character the code page lacks",
       "CAFE.ZIP     Caf\xC3\xA9 \xE2\x80\x94 menu\r\nOLD.ZIP      \x82t\x82\r\n",
       "CAFE.ZIP     Caf\x82 ? menu\r\nOLD.ZIP      \x82t\x82\r\n",
       {"UTF-8 converted to code page 437: line 1"},
       {"line 1: U+2014 has no code page 437 form: written as \"?\""}},
      {"marker without a blank, a continuation over 50 characters",
       "FOO.ZIP      First\r\n +more\r\n + URL: http://example.org/a/very/long/path/to/the/"
       "file/of/the/door.zip and so\r\n",
       "FOO.ZIP      First\r\n + more\r\n + URL: \r\n + http://example.org/a/very/long/path/to/"
       "the/file/of\r\n + /the/door.zip and so\r\n",
       {"blank put after the marker (the import drops the character there): line 2",
        "continuation line over 50 characters carried on in further marker lines: line 3"},
       {}},
      {"a long description with continuation lines keeps its second piece",
       "FOO.ZIP      The first part of a long description, which goes on and on past fifty\r\n"
       "             + own line\r\n",
       "FOO.ZIP      The first part of a long description, which goes \r\n"
       "             + on and on past fifty\r\n             + own line\r\n",
       {"description over 50 characters carried on in marker lines before the entry's own "
        "continuation lines: line 1"},
       {}},
      {"what is left is numbered by the lines written, with the old number",
       "FOO.ZIP      First\r\n + a continuation line that runs on for more than fifty "
       "characters\r\nlong-name.zip Second\r\n",
       "FOO.ZIP      First\r\n + a continuation line that runs on for more than \r\n"
       " + fifty characters\r\nlong-name.zip Second\r\n",
       {"continuation line over 50 characters carried on in further marker lines: line 2"},
       {"line 4 (was 3): long-name.zip is no 8.3 name, which the import cannot read: rename the "
        "file to an 8.3 name and put that name in its line"}},
      {"a listing that names itself",
       "files.bbs    This list\r\nFOO.ZIP      Foo\r\n",
       "files.bbs    This list\r\nFOO.ZIP      Foo\r\n",
       {},
       {"line 1: the listing names itself (files.bbs): the import skips that entry; remove the "
        "line"}},
      {"more than four extended lines, text before the first entry, Ctrl-Z and after",
       "  Files of the week\r\nFOO.ZIP      F\r\n + 1\r\n + 2\r\n + 3\r\n + 4\r\n + 5\r\n"
       "\x1Ajunk\n",
       "  Files of the week\r\nFOO.ZIP      F\r\n + 1\r\n + 2\r\n + 3\r\n + 4\r\n + 5\r\n"
       "\x1Ajunk\n",
       {},
       {"line 1: text before the first entry, which the import reads as a name: remove it or "
        "make it an entry",
        "line 7: FOO.ZIP has more than 4 extended lines: the import keeps the first 4"}},
  };
  // In the second pass the changes alone are compared: what a person has to settle, such as a long
  // name, is still in the text and would be listed again. It also shows that a converted line is
  // not taken for UTF-8 once more.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const char marker = '+';
    // The own name is compared in normalised form, so "files.bbs" in a listing matches it. No
    // other case has an entry of that name, so one value serves the whole table.
    const ListingFix fix = FixListing(c.listing, marker, "FILES.BBS");
    EXPECT_EQ(fix.bytes, c.fixed);
    EXPECT_EQ(Joined(fix.changes), Joined(c.changes));
    EXPECT_EQ(Joined(fix.to_do), Joined(c.to_do));
    // Rewritten once, a listing has nothing left to change.
    EXPECT_EQ(Joined(FixListing(fix.bytes, marker).changes), "");
  }
}

TEST(ListingFixTest, ManyChangedLinesAreSummed) {
  std::string listing;
  // After one blank the description starts at offset 7 (8 for F10.ZIP and F11.ZIP), inside the
  // name column, and the line ends in a bare LF. Each line thus counts under both kinds of change.
  for (int i = 0; i < 12; ++i) listing += "F" + std::to_string(i) + ".ZIP x\n";
  const ListingFix fix = FixListing(listing, '+');
  // Ten line numbers are shown and the rest counted: 12 - 10 = 2. Without an own name the check
  // for a listing naming itself does not run.
  EXPECT_EQ(Joined(fix.changes),
            "name padded to the 12-character column: 12 lines: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 "
            "and 2 more\n"
            "line end made CR LF: 12 lines: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 2 more\n");
}

}  // namespace
}  // namespace mrl
