#include "import/listing_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/import_fixture.h"

namespace mrl {
namespace {

TEST(NormaliseName, PadsNameAndExtension) {
  struct Case {
    std::string field;
    std::string want;
  } cases[] = {
      {"FOO.ZIP     ", "FOO     .ZIP"},
      {"foo.zip", "FOO     .ZIP"},
      {"A.B", "A       .B  "},
      {"ABCDEFGH.ZIP", "ABCDEFGH.ZIP"},
      {"ABCDEFGHI.ZI", "ABCDEFGHI.ZI"},  // dot past 8: unchanged
      {"README", "README      "},        // no dot: padded as it is
      {"", "            "},
      {".ZIP", "        .ZIP"},
      {"X.ARJ  extra", "X       .ARJ"},  // extension is the 4 chars from the dot
      {"\x84"
       "b.zip",
       "\x84"
       "B      .ZIP"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseName(c.field), c.want) << c.field;
}

std::string Chars(size_t n, char c) { return std::string(n, c); }

TEST(SplitDescription, ShortTextStandsAlone) {
  const std::string fifty = Chars(50, 'x');
  SplitResult r = SplitDescription(fifty);
  EXPECT_EQ(r.Description, fifty);
  EXPECT_FALSE(r.ExtendedMark);
  for (const auto& l : r.ExtLine) EXPECT_EQ(l, "");
  EXPECT_TRUE(SplitDescription(fifty + "y").ExtendedMark);
}

TEST(SplitDescription, BreaksAfterLastBreakCharacter) {
  // Breaks at 46 and 94 among 119 characters.
  std::string t = Chars(45, 'a') + " " + Chars(47, 'b') + "," + Chars(25, 'c');
  ASSERT_EQ(t.size(), 119u);
  SplitResult r = SplitDescription(t);
  EXPECT_TRUE(r.ExtendedMark);
  EXPECT_EQ(r.Description, t.substr(0, 46));
  EXPECT_EQ(r.ExtLine[0], t.substr(46, 48));
  EXPECT_EQ(r.ExtLine[1], t.substr(94));
  EXPECT_EQ(r.ExtLine[2], "");
  EXPECT_EQ(r.ExtLine[3], "");
}

TEST(SplitDescription, OnlyTheBreakSetBreaks) {
  for (char brk : std::string(" !,;?")) {
    std::string t = Chars(30, 'a') + brk + Chars(30, 'b');
    EXPECT_EQ(SplitDescription(t).Description, t.substr(0, 31)) << brk;
  }
  // "." is no break character: nothing in the first 50 breaks, so the
  // first line is cut at 50.
  std::string dots = Chars(30, 'a') + "." + Chars(30, 'b');
  SplitResult r = SplitDescription(dots);
  EXPECT_EQ(r.Description, dots.substr(0, 50));
  EXPECT_EQ(r.ExtLine[0], dots.substr(50));
}

// A run of more than 50 without a break character is cut at 50 wherever it
// stands, so nothing is dropped while extended lines remain.
TEST(SplitDescription, LongRunWithoutBreakIsCutAt50) {
  const std::string url = "http://files.example.org/pub/dos/utils/archivers/pkz204g.exe";
  ASSERT_EQ(url.size(), 60u);
  const struct {
    const char* what;
    std::string text;
    std::string description;
    std::vector<std::string> ext;
  } cases[] = {
      {"a 60-character URL alone", url, url.substr(0, 50), {url.substr(50), "", "", ""}},
      {"a URL after a word", "URL: " + url, "URL: ", {url.substr(0, 50), url.substr(50), "", ""}},
      {"a run among words",
       Chars(40, 'a') + " " + Chars(60, 'b') + " tail",
       Chars(40, 'a') + " ",
       {Chars(50, 'b'), Chars(10, 'b') + " tail", "", ""}},
  };
  for (const auto& c : cases) {
    SplitResult r = SplitDescription(c.text);
    EXPECT_EQ(r.Description, c.description) << c.what;
    EXPECT_EQ(r.ExtLine, c.ext) << c.what;
    EXPECT_TRUE(r.ExtendedMark) << c.what;
  }
}

TEST(SplitDescription, FourLinesAtMostRestDropped) {
  std::string word = Chars(49, 'w') + " ";  // 50 with its blank
  std::string t;
  for (int i = 0; i < 6; ++i) t += word;
  SplitResult r = SplitDescription(t);
  EXPECT_EQ(r.Description, word);
  for (const auto& l : r.ExtLine) EXPECT_EQ(l, word);
}

TEST(FileNameOnDisk, DropsTrailingBlanksAndRefusesEscapes) {
  EXPECT_EQ(FileNameOnDisk("FOO.ZIP     "), "FOO.ZIP");
  EXPECT_EQ(FileNameOnDisk(" A B "), " A B");
  for (const std::string& bad :
       std::vector<std::string>{"..\\X.ZIP", "../X.ZIP", "C:X.ZIP", "SUB\\X.ZIP", "A/B", "..",
                                "A..B", "X..", std::string("A\0B", 3)}) {
    EXPECT_EQ(FileNameOnDisk(bad), "") << bad;
  }
}

// The listing of FOO, BAR (two continuation lines), OLD (a duplicate with
// one) and GONE (missing, with one) read entry by entry.
TEST(ReadListingEntry, ReadsTheExampleListing) {
  ImportFixture f;
  f.SetUpArea({"OLD     .ZIP"});
  f.AddUpload("FOO.ZIP", 10);
  f.AddUpload("BAR.ZIP", 10);
  f.WriteListing(kExampleListing);
  RunContext& run = f.OpenListing();
  RunState& s = run.state;

  ASSERT_EQ(ReadListingEntry(run), ListingVerdict::kNew);
  SplitDescriptionInto(s);
  ReadContinuationLines(run);
  EXPECT_EQ(s.NameField, "FOO.ZIP     ");
  EXPECT_EQ(s.EntryName, "FOO     .ZIP");
  EXPECT_EQ(s.Description, "First file");
  EXPECT_FALSE(s.ExtendedMark);
  EXPECT_EQ(s.CarriedChar, 'B');

  ASSERT_EQ(ReadListingEntry(run), ListingVerdict::kNew);
  SplitDescriptionInto(s);
  ReadContinuationLines(run);
  EXPECT_EQ(s.NameField, "BAR.ZIP     ");
  EXPECT_EQ(s.Description, "Second file");
  EXPECT_EQ(s.ExtLine[0], "more text");
  EXPECT_EQ(s.ExtLine[1], "last text");
  EXPECT_TRUE(s.ExtendedMark);

  EXPECT_EQ(ReadListingEntry(run), ListingVerdict::kDuplicate);
  EXPECT_EQ(s.DuplicateCount, 1);
  EXPECT_EQ(ReadListingEntry(run), ListingVerdict::kMissing);
  EXPECT_EQ(s.NameField, "GONE.ZIP    ");
  // The continuation line after a missing file is an entry of its own.
  EXPECT_EQ(ReadListingEntry(run), ListingVerdict::kMissing);
  EXPECT_EQ(s.NameField, "            ");
  EXPECT_TRUE(s.Listing->Eof());

  f.CloseLog();
  EXPECT_EQ(f.LogEventTexts(),
            (std::vector<std::string>{"-|Failed  OLD.ZIP      is a duplicate.",
                                      "-|Failed   GONE.ZIP     does not exist.",
                                      "-|Failed                does not exist."}));
}

TEST(ReadListingEntry, LineShapes) {
  struct Case {
    const char* what;
    std::string listing;
    ListingVerdict verdict;
    std::string name_field;
    std::string description_text;
  } cases[] = {
      {"name alone", "FOO.ZIP\r\n", ListingVerdict::kNew, "FOO.ZIP", " "},
      {"name at end of file", "FOO.ZIP", ListingVerdict::kNew, "FOO.ZIP", " "},
      {"lower case", "foo.zip      tiny\r\n", ListingVerdict::kNew, "foo.zip     ", "tiny"},
      {"name runs into text", "FOO.ZIP Some text\r\n", ListingVerdict::kMissing, "FOO.ZIP Some",
       "text"},
      {"NUL blanks skipped", std::string("FOO.ZIP     \0\0 x\r\n", 18), ListingVerdict::kNew,
       "FOO.ZIP     ", "x"},
      {"bare LF ends the line", "FOO.ZIP      a\nb\r\n", ListingVerdict::kNew, "FOO.ZIP     ", "a"},
      {"name alone, bare LF", "FOO.ZIP\n", ListingVerdict::kNew, "FOO.ZIP", " "},
      {"path in name", "..\\FOO.ZIP   x\r\n", ListingVerdict::kMissing, "..\\FOO.ZIP  ", "x"},
  };
  for (const auto& c : cases) {
    ImportFixture f;
    f.SetUpArea({});
    f.AddUpload("FOO.ZIP", 3);
    f.WriteListing(c.listing);
    RunContext& run = f.OpenListing();
    EXPECT_EQ(ReadListingEntry(run), c.verdict) << c.what;
    EXPECT_EQ(run.state.NameField, c.name_field) << c.what;
    EXPECT_EQ(run.state.DescriptionText, c.description_text) << c.what;
  }
}

TEST(ReadContinuationLines, MarkerRules) {
  struct Case {
    const char* what;
    std::string after_entry;
    std::array<std::string, 4> lines;
    bool mark;
    uint8_t carried;
  } cases[] = {
      // At the end the scan stops on the last line feed, which is carried.
      {"marker and blank dropped", "  + one\r\n", {"one", "", "", ""}, true, '\n'},
      {"quoted marker", " > >+ two\r\n", {"two", "", "", ""}, true, '\n'},
      {"no continuation", "NEXT.ZIP x\r\n", {"", "", "", ""}, false, 'N'},
      {"bare marker keeps next entry", "+\r\nNEXT.ZIP x\r\n", {"", "", "", ""}, true, 'N'},
      {"fifth line dropped",
       "+ 1\r\n+ 2\r\n+ 3\r\n+ 4\r\n+ 5\r\nN",
       {"1", "2", "3", "4"},
       true,
       'N'},
      {"cut to 50",
       "+ " + std::string(60, 'z') + "\r\n",
       {std::string(50, 'z'), "", "", ""},
       true,
       '\n'},
  };
  for (const auto& c : cases) {
    ImportFixture f;
    f.SetUpArea({});
    f.AddUpload("FOO.ZIP", 3);
    f.WriteListing("FOO.ZIP      d\r\n" + c.after_entry);
    RunContext& run = f.OpenListing();
    ASSERT_EQ(ReadListingEntry(run), ListingVerdict::kNew) << c.what;
    SplitDescriptionInto(run.state);
    ReadContinuationLines(run);
    EXPECT_EQ(run.state.ExtLine, c.lines) << c.what;
    EXPECT_EQ(run.state.ExtendedMark, c.mark) << c.what;
    EXPECT_EQ(run.state.CarriedChar, c.carried) << c.what;
  }
}

TEST(ReadContinuationLines, FillFromLineOneOverTheSplit) {
  ImportFixture f;
  f.SetUpArea({});
  f.AddUpload("FOO.ZIP", 3);
  const std::string text =
      std::string(40, 'a') + " " + std::string(45, 'b') + " " + std::string(10, 'c');
  f.WriteListing("FOO.ZIP      " + text + "\r\n + cont\r\n");
  RunContext& run = f.OpenListing();
  ASSERT_EQ(ReadListingEntry(run), ListingVerdict::kNew);
  SplitDescriptionInto(run.state);
  ReadContinuationLines(run);
  EXPECT_EQ(run.state.Description, text.substr(0, 41));
  EXPECT_EQ(run.state.ExtLine[0], "cont");
  // The split's first extended piece gave way; its second stands.
  EXPECT_EQ(run.state.ExtLine[1], std::string(10, 'c'));
}

// A listing that names itself: the entry is skipped and logged, its
// continuation lines passed over, and the next entry read as usual.
TEST(ReadListingEntry, TheListingItselfIsSkipped) {
  ImportFixture f;
  f.SetUpArea({});
  f.AddUpload("FOO.ZIP", 3);
  f.WriteListing("files.bbs    Description File\r\n  + of this area\r\nFOO.ZIP      x\r\n");
  RunContext& run = f.OpenListing();
  EXPECT_EQ(ReadListingEntry(run), ListingVerdict::kItself);
  EXPECT_EQ(run.state.CarriedChar, 'F');
  EXPECT_EQ(ReadListingEntry(run), ListingVerdict::kNew);
  EXPECT_EQ(run.state.NameField, "FOO.ZIP     ");
  f.CloseLog();
  EXPECT_EQ(f.LogEventTexts(),
            (std::vector<std::string>{"-|Skipped  files.bbs    is the listing itself."}));
}

// Uploads are tested for reading only: one whose write bit is clear (as on
// a read-only medium) is there, and so are one of another case and a link
// to a file; a directory, a pipe or a dangling link of the name is not,
// nor a pipe as written beside a file of another case (the exact entry
// is the one named).
TEST(ReadListingEntry, UploadsNeedOnlyReading) {
  ImportFixture f;
  f.SetUpArea({});
  const std::string files = f.root() + "/FILES/";
  f.AddUpload("RO.ZIP", 3);
  ASSERT_EQ(::chmod((files + "RO.ZIP").c_str(), 0444), 0);
  f.AddUpload("lower.zip", 3);
  f.AddUpload("TARGET.BIN", 3);
  ASSERT_EQ(::symlink("TARGET.BIN", (files + "LINK.ZIP").c_str()), 0);
  ASSERT_EQ(::mkdir((files + "DIR.ZIP").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((files + "PIPE.ZIP").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("NOWHERE.BIN", (files + "GONE.ZIP").c_str()), 0);
  ASSERT_EQ(::mkfifo((files + "TWO.ZIP").c_str(), 0644), 0);
  f.AddUpload("two.zip", 3);
  struct Case {
    const char* line;
    ListingVerdict verdict;
  };
  const Case cases[] = {
      {"RO.ZIP       read only", ListingVerdict::kNew},
      {"LOWER.ZIP    another case", ListingVerdict::kNew},
      {"LINK.ZIP     a link to a file", ListingVerdict::kNew},
      {"DIR.ZIP      a directory", ListingVerdict::kMissing},
      {"PIPE.ZIP     never waited on", ListingVerdict::kMissing},
      {"GONE.ZIP     a dangling link", ListingVerdict::kMissing},
      {"TWO.ZIP      a pipe as written", ListingVerdict::kMissing},
  };
  std::string listing;
  for (const Case& c : cases) listing += std::string(c.line) + "\r\n";
  f.WriteListing(listing);
  RunContext& run = f.OpenListing();
  for (const Case& c : cases) {
    const ListingVerdict verdict = ReadListingEntry(run);
    EXPECT_EQ(verdict, c.verdict) << c.line;
    if (verdict == ListingVerdict::kNew) {
      ReadContinuationLines(run);
      EXPECT_NE(run.state.Upload, nullptr) << c.line;
    }
  }
}

// What the reader tells of an entry's place: its line, whether that line
// is indented, the bytes a missing entry leaves, and the text it loses.
TEST(ReadListingEntry, PlaceAndLossOfEachEntry) {
  const std::string long_text = Chars(49, 'a') + " " + Chars(49, 'b') + " " + Chars(49, 'c') + " " +
                                Chars(49, 'd') + " " + Chars(49, 'e') + " " + "rest";
  const struct {
    const char* what;
    std::string listing;
    int line;  // of the entry after FOO.ZIP
    bool indented;
    uint8_t lost;  // of FOO.ZIP
  } cases[] = {
      {"plain", "FOO.ZIP      a\r\n\r\nGONE.ZIP     b\r\n", 3, false, 0},
      {"indented text", "FOO.ZIP      a\r\n      more about it\r\n", 2, true, 0},
      {"TAB-indented text", "FOO.ZIP      a\n\tmore about it\n", 2, true, 0},
      {"marker line after a missing one", "GONE.ZIP     a\r\n   + more\r\n", 2, false, 0},
      {"indented after a missing one", "GONE.ZIP     a\r\n   more\r\n", 2, true, 0},
      {"split rest", "FOO.ZIP      " + long_text + "\r\nX\r\n", 2, false, kSplitRest},
      {"over 255", "FOO.ZIP      " + Chars(300, 'z') + "\r\nX\r\n", 2, false,
       kLineOver255 | kSplitRest},
      {"continuation over the split", "FOO.ZIP      " + Chars(49, 'a') + " more\r\n + c\r\nX\r\n",
       3, false, kContinuationOverSplit},
      {"continuation over 50", "FOO.ZIP      a\r\n + " + Chars(51, 'c') + "\r\nX\r\n", 3, false,
       kContinuationOver50},
      {"a word after 50 and a blank", "FOO.ZIP      a\r\n + " + Chars(50, 'c') + " more\r\nX\r\n",
       3, false, kContinuationOver50},
      {"only blanks after 50", "FOO.ZIP      a\r\n + " + Chars(50, 'c') + "     \r\nX\r\n", 3,
       false, 0},
      {"a fifth continuation", "FOO.ZIP      a\r\n+ 1\r\n+ 2\r\n+ 3\r\n+ 4\r\n+ 5\r\nX\r\n", 7,
       false, kContinuationExtra},
  };
  for (const auto& c : cases) {
    ImportFixture f;
    f.SetUpArea({});
    f.AddUpload("FOO.ZIP", 3);
    f.WriteListing(c.listing);
    RunContext& run = f.OpenListing();
    RunState& s = run.state;
    if (ReadListingEntry(run) == ListingVerdict::kNew) {
      SplitDescriptionInto(s);
      ReadContinuationLines(run);
      EXPECT_EQ(s.TextLost, c.lost) << c.what;
      EXPECT_EQ(s.EntryLine, 1) << c.what;
    }
    ReadListingEntry(run);
    EXPECT_EQ(s.EntryLine, c.line) << c.what;
    EXPECT_EQ(s.EntryIndented, c.indented) << c.what;
    // The second entry, the listing's last line, is missing: its bytes run
    // from its line's start (or the missing entry's before it) to the end.
    ASSERT_EQ(s.MissingLines.size(), 1u) << c.what;
    const auto [begin, end] = s.MissingLines.back();
    EXPECT_EQ(end, c.listing.size()) << c.what;
    const size_t last_line = c.listing.find_last_of('\n', c.listing.size() - 2) + 1;
    EXPECT_EQ(begin, c.listing.starts_with("GONE") ? 0 : last_line) << c.what;
  }
}

}  // namespace
}  // namespace mrl
