// mrllist's listings written back out, in every BBS version family: an
// area exported with --files-bbs and imported by MORLEND into an empty area
// holds the same names, descriptions and extended lines (the sample's areas,
// and an area of 2000 entries with long descriptions); --allfiles lists the
// sample; the export's options are refused in the wrong company.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bbsfiles/layout.h"
#include "testing/family_reader.h"
#include "testing/files.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "tests/e2e_bbs.h"
#include "tools/bbs_tree.h"
#include "tools/sample_bbs.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;
using family::Family;

// An empty area appended to FBASES.DAT, its download directory holding
// (hard links to) the uploads of `from`, but no listing.
void AddCopyArea(BbsTree& tree, const AreaSpec& copy, const AreaSpec& from) {
  // The file is read back whole and written again with one more record at its end, so the areas
  // already there keep their positions and numbers. MakeLayoutArea gives the record in the tree's
  // own layout; bytes of another family's layout would break the record grid.
  const fs::path bases = tree.HostPath(tree.data_path() + "FBASES.DAT");
  WriteFileBytes(bases, ReadFileBytes(bases) + RecordBytes(tree.MakeLayoutArea(copy)));
  const fs::path to = tree.HostPath(copy.download_path);
  fs::create_directories(to);
  // Links rather than new files give each copy the same name and size as its original without
  // copying data. FILES.BBS is left out because the caller puts the exported listing there; a link
  // to the original's listing would feed the import the old text.
  for (const fs::directory_entry& e : fs::directory_iterator(tree.HostPath(from.download_path))) {
    if (e.is_regular_file() && e.path().filename() != "FILES.BBS") {
      fs::create_hard_link(e.path(), to / e.path().filename());
    }
  }
}

// status stays -1 until a run fills it in. The two streams are kept apart so that a test can
// compare the listing byte for byte and still demand an empty error stream.
struct Export {
  int status = -1;
  std::string listing;  // standard output
  std::string errors;   // standard error
};
// Runs mrllist through a shell, since the redirections are what separates the two streams. Each
// argument is quoted, so the shell passes it on unchanged. The redirected files lie in a temporary
// directory of their own, which lives until both have been read into the result.
Export RunMrllist(const std::string& root, const std::vector<std::string>& arguments) {
  TempDir out;
  std::string command = ShellQuote(BuiltProgram("mrllist"));
  for (const std::string& a : arguments) command += " " + ShellQuote(a);
  command += " >" + ShellQuote(out.Join("out")) + " 2>" + ShellQuote(out.Join("err"));
  const ProcessResult run = RunProcess({"/bin/sh", "-c", command}, root);
  return {run.status, out.ReadFile("out"), out.ReadFile("err")};
}

// A failed ASSERT here leaves only this helper, not the test that called it, so the caller goes on
// with whatever the run left behind. With --quiet, a good run must print nothing at all.
void RunMorlend(const std::string& root) {
  const ProcessResult run = RunProcess({BuiltProgram("morlend"), "--quiet"}, root);
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_EQ(run.output, "");
}

// What the round trip keeps: the entry's name, size, description and every
// extended line its record holds. A description longer than the listing's
// 50 characters (a FILE_ID.DIZ's first line, in the layouts that hold 60)
// is written whole, but the import splits it and the continuation lines
// take the place of its rest: it comes back as its first piece.
void ExpectSameEntries(const std::vector<family::DirEntry>& original,
                       const std::vector<family::DirEntry>& copy, const std::string& what) {
  // The loop indexes both vectors with one counter, so unequal sizes must stop here. Entries are
  // matched by position, which makes their order part of what has to survive.
  ASSERT_EQ(copy.size(), original.size()) << what;
  for (size_t i = 0; i < original.size(); ++i) {
    const std::string entry = what + ", entry " + std::to_string(i) + " " + original[i].name;
    EXPECT_EQ(copy[i].name, original[i].name) << entry;
    EXPECT_EQ(copy[i].size, original[i].size) << entry;
    const std::string& text = original[i].description;
    // The expected piece runs up to and including the last break character among the first 50. For
    // a 60-character text whose last such break is at index 46, cut is 46 and 47 characters are
    // expected, the break itself among them.
    if (text.size() > 50) {
      const size_t cut = text.substr(0, 50).find_last_of(" !,;?");
      EXPECT_EQ(copy[i].description, text.substr(0, cut + 1)) << entry;
    } else {
      EXPECT_EQ(copy[i].description, original[i].description) << entry;
    }
    EXPECT_EQ(copy[i].extended, original[i].extended) << entry;
    EXPECT_EQ(copy[i].extended_record, original[i].extended_record) << entry;
  }
}

// Carries no state; the parameter picks the record layout, and each TEST_P below runs once for
// every family.
class ListingExport : public ::testing::TestWithParam<Family> {};

// GoogleTest accepts only letters, digits and underscores in a parameter's name, so a name with
// dots, such as 1.10, becomes 1_10. Two families must not end up with the same name, because
// duplicates are refused too.
std::string FamilyTestName(const ::testing::TestParamInfo<Family>& param) {
  std::string name = family::FamilyName(param.param);
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, ListingExport, ::testing::ValuesIn(family::AllFamilies()),
                         FamilyTestName);

// The sample imported with its FILE_ID.DIZ texts; the copies then take
// their texts from the exported listings alone.
TEST_P(ListingExport, TheSamplesAreasComeBackWhole) {
  const Family f = GetParam();
  TempDir t;
  SampleOptions options;
  options.layout = &LayoutFor(f);
  options.archivers = BuildDir() + "/archivers";
  MakeSampleBbs(t.path(), options);
  RunMorlend(t.path());
  BbsTree tree(t.path());
  ConfigRecord config = tree.ReadConfig();
  // This has to come after the first import, which needs the search to fill the originals. The
  // copies link to the same archives, so with the search still on their texts could come from
  // there and hide a fault in the export.
  config.SetSearchFileId(0);
  tree.WriteConfig(config);
  // Read before any copy is appended, so the loop below walks the originals only, although
  // FBASES.DAT grows while it runs.
  const std::vector<AreaSpec> areas = AreasOf(f, tree);

  std::vector<std::pair<AreaSpec, AreaSpec>> copies;
  for (size_t i = 0; i < areas.size(); ++i) {
    if (ReadArea(f, tree, areas[i]).empty()) continue;
    // Area numbers on the command line count from 1. The first area gives n = 1 and a copy named
    // COPY1 in COPY/1/. Appending the copies at the end keeps the later numbers valid.
    const std::string n = std::to_string(i + 1);
    const Export out = RunMrllist(t.path(), {"--files-bbs", n});
    ASSERT_EQ(out.status, 0) << areas[i].file_name << ": " << out.errors;
    EXPECT_EQ(out.errors, "") << areas[i].file_name;
    const AreaSpec copy{"Copy of " + n, "COPY" + n, "COPY/" + n + "/", 0};
    AddCopyArea(tree, copy, areas[i]);
    tree.WriteFile(copy.download_path + "FILES.BBS", out.listing);
    copies.push_back({areas[i], copy});
  }
  // Guards against a sample without entries, for which the comparison loop would have nothing to
  // do and the test would pass.
  ASSERT_GE(copies.size(), 3u) << "NEWUP, UTILS and CDROM hold entries";
  RunMorlend(t.path());
  // Holds the largest number of extended lines found in one original entry, to prove that the
  // sample really puts a text of four lines through the round trip.
  size_t fullest = 0;
  for (const auto& [original, copy] : copies) {
    const std::vector<family::DirEntry> entries = ReadArea(f, tree, original);
    for (const family::DirEntry& e : entries) fullest = std::max(fullest, e.extended.size());
    ExpectSameEntries(entries, ReadArea(f, tree, copy),
                      std::string(family::FamilyName(f)) + " " + original.file_name);
  }
  EXPECT_EQ(fullest, 4u) << "DOORGAME.ZIP's FILE_ID.DIZ";
}

// Texts of `length` characters: words with the break characters between.
std::string Words(int seed, size_t length) {
  // The break changes after every three words: seed 0 starts "archive utility for the, BBS, with,
  // docs; ". Different seeds begin at different words, so neighbouring entries get different texts
  // and a mix-up between them shows.
  static const char* const kWords[] = {"archive", "utility", "for",    "the",  "BBS", "with",
                                       "docs",    "and",     "source", "v1.2", "(c)", "1995"};
  static const char* const kBreaks[] = {" ", ", ", "; ", "! ", "? "};
  std::string text;
  for (int k = seed; text.size() < length; ++k) {
    text += kWords[k % 12];
    text += kBreaks[(k / 3) % 5];
  }
  // The cut may fall inside a word or just after a break. A blank at the end is turned into x, so
  // the text keeps its exact length and does not end in a blank that could be lost on the way.
  // length must be at least 1, as back() needs a character.
  text.resize(length);
  while (text.back() == ' ') text.back() = 'x';
  return text;
}

TEST_P(ListingExport, TwoThousandEntriesWithLongDescriptionsComeBackWhole) {
  const Family f = GetParam();
  TempDir t;
  const AreaSpec a{"Originals", "ORIG", "FILES/ORIG/", 0};
  BbsTree tree(t.path(), &LayoutFor(f));
  tree.WriteGeneral("DATA/", "MSGS/", "TEMP/", 1);
  tree.WriteScheme();
  tree.WriteUsers({{"Sam Sysop", "Samuel Sysop"}});
  tree.WriteConfig();
  tree.WriteAreas({a});

  // Twelve columns for the name and one blank: the marker of a continuation line then stands in
  // the column where descriptions begin.
  const std::string more(13, ' ');
  std::string listing;
  for (int i = 0; i < 2000; ++i) {
    char name[16];
    // Every fiftieth name has no extension and is padded below, as X00050 is from 6 to 12
    // characters; the others, such as F0000001.ZIP, fill the 12 columns exactly. The sizes repeat
    // from 0 to 96, so empty uploads are covered too.
    std::snprintf(name, sizeof name, i % 50 == 0 ? "X%05d" : "F%07d.ZIP", i);
    tree.WriteUpload(a.download_path + name, static_cast<size_t>(i % 97), static_cast<uint8_t>(i));
    std::string column = name;
    column.resize(12, ' ');
    switch (i % 6) {
      case 0: listing += column + " Upload " + std::to_string(i) + "\r\n"; break;
      case 1: listing += column + " " + Words(i, 120) + "\r\n"; break;
      // As long as a listing's description may be: the pieces fill every
      // line the layout holds, the rest is dropped.
      case 2: listing += column + " " + Words(i, 254) + "\r\n"; break;
      case 3:
        // The middle continuation line is empty on purpose: a blank extended line between two
        // filled ones has to keep its place.
        listing += column + " Short, then lines\r\n" + more + "+ " + Words(i, 50) + "\r\n" + more +
                   "+ \r\n" + more + "+ " + Words(i + 1, 30) + "\r\n";
        break;
      // Continuation lines over the first pieces of the split.
      case 4:
        listing += column + " " + Words(i, 200) + "\r\n" + more + "+ Over the first piece\r\n" +
                   more + "+ Over the second\r\n";
        break;
      // Now and then ten lines: as many as the layout holds are kept.
      case 5:
        listing += column + "\r\n";
        // i % 60 == 5 implies i % 6 == 5, so entries 5, 65, 125 and so on up to 1985 get ten
        // lines, 34 entries in all; the rest of this case get one.
        for (int k = 0; k < (i % 60 == 5 ? 10 : 1); ++k)
          listing += more + "+ Continuation " + std::to_string(k) + "\r\n";
        break;
    }
  }
  tree.WriteFile(a.download_path + "FILES.BBS", listing);
  RunMorlend(t.path());
  const std::vector<family::DirEntry> original = ReadArea(f, tree, a);
  ASSERT_EQ(original.size(), 2000u);
  size_t fullest = 0;
  for (const family::DirEntry& e : original) fullest = std::max(fullest, e.extended.size());
  // Without this check a layout could pass while its last extended lines were never used.
  const size_t held = f == Family::kPre ? 4 : f == Family::kY2ka2 ? 9 : 10;
  EXPECT_EQ(fullest, held) << "the lines the layout holds are filled";

  // Selects the area by its file name, where the sample's test selects by number.
  const Export out = RunMrllist(t.path(), {"--files-bbs", "ORIG"});
  ASSERT_EQ(out.status, 0) << out.errors;
  EXPECT_EQ(out.errors, "");
  const AreaSpec copy{"Copies", "COPY", "FILES/COPY/", 0};
  AddCopyArea(tree, copy, a);
  tree.WriteFile(copy.download_path + "FILES.BBS", out.listing);
  RunMorlend(t.path());
  ExpectSameEntries(original, ReadArea(f, tree, copy), family::FamilyName(f));
}

TEST_P(ListingExport, AllFilesListsTheSample) {
  const Family f = GetParam();
  TempDir t;
  SampleOptions options;
  options.layout = &LayoutFor(f);
  MakeSampleBbs(t.path(), options);
  RunMorlend(t.path());
  const BbsTree tree(t.path());
  // The expected total is counted from the imported records, independently of what mrllist prints.
  size_t files = 0;
  for (const AreaSpec& a : AreasOf(f, tree)) files += ReadArea(f, tree, a).size();

  const Export out = RunMrllist(t.path(), {"--allfiles"});
  ASSERT_EQ(out.status, 0) << out.errors;
  EXPECT_EQ(out.errors, "");
  const std::string& list = out.listing;
  // The older layout's date has a two-digit year and is padded to the same 10 characters, so the
  // columns after it do not move.
  const std::string old_date = f == Family::kPre ? "01/15/95  " : "01-15-1995";
  // The 37 blanks put the extended line under the description: 23 columns up to the end of the
  // size, 2 blanks, 10 for the date and 2 blanks more.
  const std::string expected[] = {
      "Area 1: New Uploads\r\n-------------------\r\n",
      "OLD.ZIP            2500  " + old_date + "  An older upload\r\n" + std::string(37, ' ') +
          "that was imported by an earlier run\r\n",
      "\r\nArea 3: CD-ROM Shareware  [CD-ROM]\r\n",
      "Area 4: Empty Area\r\n------------------\r\n  no files\r\n",
      "Area 5: Archives with FILE_ID.DIZ\r\n",
      "\r\nTotal: " + std::to_string(files) + " files in 5 areas, ",
  };
  for (const std::string& text : expected) {
    EXPECT_NE(list.find(text), std::string::npos) << family::FamilyName(f) << ": " << text << "\n"
                                                  << list;
  }
  // at > 0 keeps the look at the character before from leaving the string when the list begins
  // with a line feed.
  for (size_t at = list.find('\n'); at != std::string::npos; at = list.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && list[at - 1] == '\r') << "a line ending in a bare LF at " << at;
  }
}

TEST(ListingExportOptions, OneFormAtATime) {
  TempDir t;
  MakeSampleBbs(t.path());
  // Usage errors give status 2 and an unknown area gives 1. The last case shows that --allfiles,
  // unlike --files-bbs, goes without complaint together with a named area.
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string errors;
  } cases[] = {
      {{"--files-bbs", "1", "--json"},
       2,
       "mrllist: takes one of --raw, --json, --files-bbs and --allfiles (try 'mrllist --help')\n"},
      {{"--allfiles", "--raw"},
       2,
       "mrllist: takes one of --raw, --json, --files-bbs and --allfiles (try 'mrllist --help')\n"},
      {{"--files-bbs", "1", "2"},
       2,
       "mrllist: takes --files-bbs with its one area and no other (try 'mrllist --help')\n"},
      {{"--files-bbs"}, 2, "mrllist: option '--files-bbs' needs a value (try 'mrllist --help')\n"},
      {{"--files-bbs", "NOSUCH"}, 1, "mrllist: no area NOSUCH in DATA/FBASES.DAT\n"},
      {{"--allfiles", "NEWUP"}, 0, ""},
  };
  for (const auto& c : cases) {
    std::string what;
    for (const std::string& a : c.arguments) what += " " + a;
    const Export out = RunMrllist(t.path(), c.arguments);
    EXPECT_EQ(out.status, c.status) << what;
    EXPECT_EQ(out.errors, c.errors) << what;
    // A refusal must leave standard output empty, so that a redirected listing never holds half a
    // result.
    if (c.status != 0) {
      EXPECT_EQ(out.listing, "") << what;
    }
  }
}

TEST(ListingExportOptions, AnOutputThatCannotBeWrittenFails) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir t;
  MakeSampleBbs(t.path());
  // Every write to /dev/full fails for want of space. The empty form is mrllist's default output;
  // it is added unquoted, so the shell sees no extra empty argument.
  for (const char* form : {"--files-bbs", "--allfiles", "--json", "--raw", ""}) {
    std::string command = ShellQuote(BuiltProgram("mrllist")) + " " + form;
    // Without an area this form would end as a usage error with status 2 before any output was
    // tried.
    if (std::string(form) == "--files-bbs") command += " 1";
    const ProcessResult run = RunProcess({"/bin/sh", "-c", command + " >/dev/full"}, t.path());
    EXPECT_EQ(run.status, 1) << form;
    EXPECT_EQ(run.output, "mrllist: the output could not be written\n") << form;
  }
}

}  // namespace
}  // namespace mrl
