#include "import/listing_reader.h"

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
      {"X.ARJ  extra", "X       .ARJ"},   // extension is the 4 chars from the dot
      {"\x84" "b.zip", "\x84" "B      .ZIP"},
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

TEST(SplitDescription, LongRunWithoutBreakEndsTheSplit) {
  std::string t = Chars(40, 'a') + " " + Chars(60, 'b') + " tail";
  SplitResult r = SplitDescription(t);
  EXPECT_EQ(r.Description, t.substr(0, 41));
  EXPECT_EQ(r.ExtLine[0], "");
  EXPECT_EQ(r.ExtLine[1], "");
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
  for (const std::string& bad : std::vector<std::string>{"..\\X.ZIP", "../X.ZIP", "C:X.ZIP", "SUB\\X.ZIP", "A/B", "..", std::string("A\0B", 3)}) {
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
      {"name runs into text", "FOO.ZIP Some text\r\n", ListingVerdict::kMissing, "FOO.ZIP Some", "text"},
      {"NUL blanks skipped", std::string("FOO.ZIP     \0\0 x\r\n", 18), ListingVerdict::kNew, "FOO.ZIP     ", "x"},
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
      {"fifth line dropped", "+ 1\r\n+ 2\r\n+ 3\r\n+ 4\r\n+ 5\r\nN", {"1", "2", "3", "4"}, true, 'N'},
      {"cut to 50", "+ " + std::string(60, 'z') + "\r\n", {std::string(50, 'z'), "", "", ""}, true, '\n'},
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
  const std::string text = std::string(40, 'a') + " " + std::string(45, 'b') + " " + std::string(10, 'c');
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

}  // namespace
}  // namespace mrl
