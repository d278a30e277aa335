/*
 * Builds small BBS trees on disk, runs the check over them and compares its traps with the
 * expected texts. The table of listings goes further: after the check it runs the import on the
 * same tree, so that what a trap foretells is held against what happens. This order matters,
 * because the run deletes or rejects what the check has to see. The remaining tests cover a
 * blocked reject listing, a listing without trouble and write permission for different users.
 */
#include "import/trap_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "bbsfiles/file_entry_record.h"
#include "import/morlend_app.h"
#include "testing/check_run.h"
#include "testing/files.h"
#include "testing/import_fixture.h"

namespace mrl {
namespace {

std::string Chars(size_t n, char c) { return std::string(n, c); }

// A listing as SysOps have them, the trap the check gives for it (in its
// screen line and in the report alike), and what the run then does.
struct ListingCase {
  // Serves as the message on failure and, with all but letters and digits dropped, as the test's
  // name, so two rows must still differ after that.
  const char* what;
  std::vector<std::string> uploads;  // in FILES\, each 100 bytes
  std::string listing;
  // Compared as a whole, so an extra trap fails the row just as a missing one does.
  std::vector<std::string> kinds;     // every trap's kind, in order
  std::string text;                   // a part of the first trap's line
  std::vector<int> lines;             // the first trap's lines
  std::vector<std::string> imported;  // what the run puts in the .DIR file
  std::string rejected;               // what it leaves in FILES.REJ ("" none)
  // Rows may leave this out. A different name is also passed to the check and to the run as an
  // argument.
  const char* listing_name = "FILES.BBS";
};

// Five runs of 49 letters, four blanks between them and " rest" make 254 characters, just within
// the 255 of a description line. Five pieces of 50 hold only 250, so the end is left over. It
// stands before the table because both are built at program start in the order they are defined.
const std::string kLong255 = Chars(49, 'a') + " " + Chars(49, 'b') + " " + Chars(49, 'c') + " " +
                             Chars(49, 'd') + " " + Chars(49, 'e') + " rest";

// The column counts in the rows matter. "2ALL.ZIP" and two blanks leave room for "12" in the
// 12-character name column, while "PKZ204G.EXE" and one blank fill it exactly, so only the first
// fails. The 300 letters without a blank give two traps: the line is cut to 255, and 255 is still
// more than the pieces hold.
const ListingCase kListingCases[] = {
    {"DOS-era list, one blank after the name",
     {"2ALL.ZIP", "PKZ204G.EXE"},
     "2ALL.ZIP  12/15/93  Two tools in one\r\nPKZ204G.EXE 07/01/93 The archiver\r\n",
     {"name-column"},
     "line 1: the name is not padded to 12 columns, so the name column (the first 12 characters) "
     "holds "
     "\"2ALL.ZIP  12\": a run looks for a file of that name (2ALL.ZIP is there), imports none of "
     "its text and "
     "logs it as missing (its line goes to FILES\\FILES.REJ). Pad each name with blanks to 12 "
     "columns",
     {1},
     {"PKZ204G.EXE"},
     "2ALL.ZIP  12/15/93  Two tools in one\r\n"},
    {"DESCRIPT.ION, one blank after each name",
     {"readme.txt", "foo.zip"},
     "readme.txt Notes on the release\r\nfoo.zip The tool itself\r\n",
     {"name-column"},
     "Listing FILES\\DESCRIPT.ION of area 1 \"Utilities\", lines 1 and 2: the name is not padded",
     {1, 2},
     {},
     "readme.txt Notes on the release\r\nfoo.zip The tool itself\r\n",
     "DESCRIPT.ION"},
    {"FTP index, continuations by indentation",
     {"FOO.ZIP"},
     "FOO.ZIP      A tool for things\r\n               that go on\r\n               and on\r\n",
     {"indented-continuation"},
     "lines 2 and 3: lines indented without the continuation marker \"+\": a run reads each as an "
     "entry of its "
     "own, logs each as a missing file (the lines go to FILES\\FILES.REJ), and the entry above "
     "keeps none of "
     "their text. Put \"+\" and a blank after the indentation",
     {2, 3},
     {"FOO.ZIP"},
     "               that go on\r\n               and on\r\n"},
    {"TAB after the name",
     {"FOO.ZIP"},
     "FOO.ZIP\t\tA tool\r\n",
     {"tab"},
     "line 1: a TAB follows the name, and the name column (the first 12 characters) holds "
     "\"FOO.ZIP<TAB><TAB>A t\": a run looks for a file of that name (FOO.ZIP is there), imports "
     "none of its "
     "text and logs it as missing (its line goes to FILES\\FILES.REJ). Put blanks, not a TAB, "
     "after each name",
     {1},
     {},
     "FOO.ZIP\t\tA tool\r\n"},
    {"TAB before the description",
     {"FOO.ZIP"},
     "FOO.ZIP     \t" + Chars(24, ' ') + "The tool\r\n",
     {"tab"},
     "line 1: the text of FOO.ZIP holds a TAB: a run stores it as it is",
     {1},
     {"FOO.ZIP"},
     ""},
    {"quoted long name",
     {"_config.yml"},
     "\"_config.yml\" Site settings\r\n",
     {"long-name"},
     "line 1 names \"_config.yml\" in quotes (a long name, as DESCRIPT.ION files write it): a run "
     "takes only "
     "\"\"_config.yml\" as its name, finds no such file and logs it as missing (its line goes to "
     "FILES\\FILES.REJ). Rename the file to an 8.3 name and list it by that name, without quotes.",
     {1},
     {},
     "\"_config.yml\" Site settings\r\n"},
    {"12-character name that exists",
     {"kahole.magit"},
     "kahole.magit Notes on the editor\r\n",
     {"long-name"},
     "line 1 names kahole.magit, longer than 8.3: a run imports it as KAHOLE.MAG (its first 12 "
     "characters "
     "\"kahole.magit\" made 8.3), a name that is not the file's.",
     {1},
     {"KAHOLE.MAG"},
     ""},
    {"one UTF-8 line in a code page 437 listing",
     {"FOO.ZIP", "BAR.ZIP"},
     "FOO.ZIP      Caf\x82 menu\r\nBAR.ZIP      Caf\xC3\xA9 menu\r\n",
     {"utf8-lines"},
     "has 1 line(s) in UTF-8 among code page 437 text (line 2): a run stores their bytes as they "
     "are",
     {2},
     {"FOO.ZIP", "BAR.ZIP"},
     ""},
    {"a listing that lists itself",
     {"FOO.ZIP"},
     "FILES.BBS    Description file\r\nFOO.ZIP      The tool\r\n",
     {"listing-itself"},
     "line 1: the listing names itself (FILES.BBS): a run skips that entry and logs it as skipped.",
     {1},
     {"FOO.ZIP"},
     ""},
    {"long description, then continuation lines",
     {"FOO.ZIP"},
     "FOO.ZIP      " + Chars(40, 'a') + " " + Chars(20, 'b') + "\r\n             + more\r\n",
     {"description-cut"},
     "line 1: the description of FOO.ZIP is longer than 50 characters and continuation lines "
     "follow it: a run "
     "splits it into extended lines, which the continuation lines then replace, so of the "
     "description only "
     "its first 41 characters are sure to stay.",
     {1},
     {"FOO.ZIP"},
     ""},
    {"description longer than its lines hold",
     {"FOO.ZIP"},
     "FOO.ZIP      " + kLong255 + "\r\n",
     {"description-cut"},
     "is longer than its description line and extended lines hold: a run splits it into pieces of "
     "at most 50 "
     "characters and drops what is left.",
     {1},
     {"FOO.ZIP"},
     ""},
    {"description line over 255",
     {"FOO.ZIP"},
     "FOO.ZIP      " + Chars(300, 'z') + "\r\n",
     {"description-cut", "description-cut"},
     "is longer than 255 characters: a run reads its first 255 and drops the rest.",
     {1},
     {"FOO.ZIP"},
     ""},
    {"continuation line over 50",
     {"FOO.ZIP"},
     "FOO.ZIP      x\r\n             + " + Chars(60, 'c') + "\r\n",
     {"description-cut"},
     "a continuation line of FOO.ZIP is longer than 50 characters: a run keeps its first 50",
     {1},
     {"FOO.ZIP"},
     ""},
    {"more continuation lines than extended lines",
     {"FOO.ZIP"},
     "FOO.ZIP      x\r\n + 1\r\n + 2\r\n + 3\r\n + 4\r\n + 5\r\n",
     {"description-cut"},
     "FOO.ZIP has more continuation lines than it has extended lines: a run drops the lines beyond "
     "them.",
     {1},
     {"FOO.ZIP"},
     ""},
};

// Adds nothing to the base class but the row type. The plain tests further down can use the same
// suite name, because the instantiated one is registered with the prefix Fixtures/.
class ListingTraps : public ::testing::TestWithParam<ListingCase> {};

// Checks first and imports second on one tree. The import's result is meaningful only if the check
// left the uploads and the listing as they were.
TEST_P(ListingTraps, TrapTextThenTheRunsOutcome) {
  const ListingCase& c = GetParam();
  ImportFixture f;
  f.WriteBbs({TestArea{}});
  for (const std::string& name : c.uploads) f.AddUpload(name, 100);
  f.WriteListing(c.listing, "FILES", c.listing_name);
  // The name is turned into a std::string so that its characters are compared and not two
  // pointers. The default listing needs no argument.
  const std::vector<std::string> arguments = c.listing_name == std::string("FILES.BBS")
                                                 ? std::vector<std::string>{}
                                                 : std::vector<std::string>{c.listing_name};

  const CheckResult check = CheckTree(f, {}, arguments);
  // Status 1 goes with traps found; the test of a clean listing expects 0.
  EXPECT_EQ(check.status, 1) << check.out;
  std::vector<std::string> kinds;
  for (const Json& t : check.report["traps"]) kinds.push_back(t["kind"]);
  EXPECT_EQ(kinds, c.kinds) << check.out;
  // An assertion and not an expectation, since the next lines read the first trap and would go
  // past the end of an empty list.
  ASSERT_FALSE(check.traps.empty()) << check.out;
  EXPECT_NE(check.traps[0].find(c.text), std::string::npos) << check.traps[0];
  const Json& trap = check.report["traps"][0];
  // The screen line and the report must carry the very same text, so a change to one of them alone
  // shows up here.
  EXPECT_EQ(trap["text"], check.traps[0]);
  EXPECT_EQ(trap["listing"], "FILES\\" + std::string(c.listing_name));
  EXPECT_EQ(trap["lines"], Json(c.lines));

  ASSERT_EQ(RunMorlend(f.dos(), f.console(), arguments), 0);
  std::vector<std::string> imported;
  const std::string dir_file = f.root() + "/DATA/UTIL.DIR";
  // The file may be absent when nothing was imported. The list then stays empty, as rows with no
  // imports expect.
  if (std::filesystem::exists(dir_file)) {
    for (const FileEntryRecord& e : ReadRecordsFrom<FileEntryRecord>(dir_file)) {
      imported.push_back(DisplayEntryName(e.FileName()));
    }
  }
  EXPECT_EQ(imported, c.imported);
  // The reject listing keeps the listing's name up to the dot: FILES.BBS gives FILES.REJ and
  // DESCRIPT.ION gives DESCRIPT.REJ.
  const std::string reject =
      std::string(c.listing_name).substr(0, std::string(c.listing_name).find('.')) + ".REJ";
  // An absent file counts as empty here, so a row with "" accepts both.
  EXPECT_EQ(ReadFileIfExists(f.root() + "/FILES/" + reject).value_or(""), c.rejected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ListingTraps, ::testing::ValuesIn(kListingCases),
                         [](const ::testing::TestParamInfo<ListingCase>& p) {
                           std::string name;
                           for (const char ch : std::string(p.param.what)) {
                             // Test names may not hold blanks or punctuation, so "TAB after the
                             // name" becomes "TABafterthename". The cast is needed because isalnum
                             // is undefined for negative char values.
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           }
                           return name;
                         });

// Found by googletest through the namespace of ListingCase, so it has to stay beside that type.
// Without it a failure would print the row as raw bytes.
void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.what; }

// Missing entries' lines go to the reject listing: one that cannot be
// written would end the run before the listing is deleted.
TEST(ListingTraps, RejectListingThatCannotBeWritten) {
  ImportFixture f;
  f.WriteBbs({TestArea{}});
  // No upload is added, so the entry is missing and the run has a line to keep. Without a missing
  // entry the reject listing would not be asked about.
  f.WriteListing("GONE.ZIP     not there\r\n");
  WriteFileBytes(f.root() + "/FILES/FILES.REJ", "");
  // Mode 0444 makes the file read-only for the DOS layer, a rule that also holds for root, so the
  // test gives the same result whoever runs it.
  ASSERT_EQ(::chmod((f.root() + "/FILES/FILES.REJ").c_str(), 0444), 0);
  const CheckResult check = CheckTree(f);
  // Exactly one trap: the entry itself is a plain missing file with a correct name column and adds
  // none.
  ASSERT_EQ(check.traps.size(), 1u) << check.out;
  EXPECT_EQ(check.traps[0],
            "FILES\\FILES.REJ cannot be written (read-only): a run ends with error 5 keeping the "
            "missing entries' "
            "lines of area 1 \"Utilities\", and leaves the listing to be imported again. Make it "
            "writable (chmod u+w).");
  // So it does (the failure is on screen and in the log), and the listing stays.
  EXPECT_EQ(RunMorlend(f.dos(), f.console(), {}), 0);
  EXPECT_TRUE(std::filesystem::exists(f.root() + "/FILES/FILES.BBS"));
  // Compared without value_or, so the file must still exist and still be empty; an absent one
  // would fail.
  EXPECT_EQ(ReadFileIfExists(f.root() + "/FILES/FILES.REJ"), "");
}

// A listing the run reads cleanly gives none of the listing traps: padded
// names, marker continuations, short lines.
TEST(ListingTraps, CleanListingHasNone) {
  ImportFixture f;
  f.WriteBbs({TestArea{}});
  f.AddUpload("FOO.ZIP", 100);
  f.AddUpload("BAR.ZIP", 100);
  // The 60 letters are more than one piece of 50 but have no continuation lines after them, so the
  // split loses nothing. The second entry has a continuation line but a short description, which
  // is no loss either.
  f.WriteListing("FOO.ZIP      " + Chars(60, 'u') +
                 "\r\nBAR.ZIP      Second\r\n             + more\r\n");
  const CheckResult check = CheckTree(f);
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_TRUE(check.report["traps"].empty());
}

// The write traps ask the rule the run's opens keep, for who runs: the
// tree's owner writes it all, another user (in the tree's group, whose
// write bit is off) none of it, though the files are not read-only.
TEST(TreeTraps, WritesAskedForWhoRuns) {
  ImportFixture f;
  f.WriteBbs({TestArea{}});
  // The log is created so that its trap takes the wording for an existing file. DATA\UTIL.DIR is
  // left out and takes the wording for an absent one.
  WriteFileBytes(f.root() + "/MORLEND.LOG", "");
  // Modes are set outright so that the umask does not decide the result. The test on the letter M
  // picks out the log, which gets 0644, while the root and the directories get 0755 and can still
  // be entered by others.
  for (const char* path : {"", "/DATA", "/FILES", "/MORLEND.LOG"}) {
    ::chmod((f.root() + path).c_str(), path[0] == '\0' || path[1] != 'M' ? 0755 : 0644);
  }
  // Only the beginnings of the traps, one for each kind of write: an existing file, a new file in
  // a directory, and deleting from the download directory.
  const std::string expected[] = {
      "MORLEND.LOG cannot be written (no write permission): a run ends at once with error 5",
      "DATA\\UTIL.DIR does not exist and its directory takes no new file: a run ends with error "
      "5 at area 1",
      "Download directory FILES\\ of area 1 \"Utilities\" is read-only, but the area's CD-ROM "
      "flag is off",
  };
  auto has = [](const CheckResult& check, const std::string& text) {
    return std::any_of(check.traps.begin(), check.traps.end(),
                       [&](const std::string& t) { return t.find(text) != std::string::npos; });
  };
  const CheckResult owner = CheckTree(f);
  HostContext as_other;
  // Must be neither the tree's owner nor root, whom permission bits do not stop. Root itself takes
  // 4242; another user takes the id after its own.
  as_other.uid = (geteuid() == 0 ? 4242 : geteuid() + 1);
  const CheckResult other = CheckTree(f, {}, {}, as_other);
  // Each text is asked of both checks on the same tree, which shows that the user alone makes the
  // difference and not some fault in the tree.
  for (const std::string& text : expected) {
    EXPECT_FALSE(has(owner, text)) << "the owner: " << text << "\n" << owner.out;
    EXPECT_TRUE(has(other, text)) << "another user: " << text << "\n" << other.out;
  }
}

}  // namespace
}  // namespace mrl
