// mrlfix as a SysOp runs it: on the listings people write, then MORLEND on
// what it wrote; its in-place rewrite, its dry run, and what it refuses.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "testing/files.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "tests/e2e_bbs.h"
#include "tools/bbs_tree.h"

namespace mrl::e2e {
namespace {

namespace fs = std::filesystem;

// Holds the texts of one entry in the form in which the tables below state them, so that expected
// and imported entries compare directly.
struct Imported {
  std::string description;
  std::vector<std::string> ext;  // ExtLine 1 to 4, trailing empty ones left out
};

// Keyed by the name as FileName() gives it, padded around the dot. A second entry of the same name
// would replace the first, so duplicates do not show in the result.
std::map<std::string, Imported> ImportedEntries(const BbsTree& bbs) {
  std::map<std::string, Imported> entries;
  for (const FileEntryRecord& e : bbs.ReadDir("AREA")) {
    Imported imported{e.Description(), {}};
    if (e.ExtPointer() != FileEntryRecord::kNoExtended) {
      // at() throws when the pointer lies outside EXTENDED.DAT, so a broken pointer fails the test
      // instead of reading past the end.
      const ExtendedRecord ext = bbs.ReadExtended().at(static_cast<size_t>(e.ExtPointer()));
      // All four lines are taken first and the empty ones then dropped from the end only; an empty
      // line between two filled ones stays, as its position matters.
      for (int n = 1; n <= 4; ++n) imported.ext.push_back(ext.ExtLine(n));
      while (!imported.ext.empty() && imported.ext.back().empty()) imported.ext.pop_back();
    }
    entries[e.FileName()] = imported;
  }
  return entries;
}

// One area "AREA" in FILES\ with the uploads and the listing, MORLEND.CFG
// with the marker given.
void MakeTree(BbsTree& bbs, const std::vector<std::string>& uploads, const std::string& listing,
              char marker = '+') {
  // The marker goes into MORLEND.CFG, where both programs find it, so a test need not name it on
  // mrlfix's command line.
  WriteBbsWithAreas(bbs, {{"Area", "AREA", "FILES\\"}});
  ConfigRecord config = ConfigRecord::Default();
  config.SetExtDescChar(marker);
  bbs.WriteConfig(config);
  for (const std::string& name : uploads) bbs.WriteUpload("FILES\\" + name, 100);
  bbs.WriteFile("FILES\\FILES.BBS", listing);
}

// Each style of listing: mrlfix in the BBS directory (its MORLEND.CFG gives
// the marker), then MORLEND: every entry a person reads in it is imported
// with its continuation lines.
TEST(Mrlfix, EveryEntryOfEachStyleIsImportedAfterItsRewrite) {
  // The quoted "_config.yml" has no upload and is expected nowhere. In the FTP index, "URL: " ends
  // at its last blank; the address after it has no break, so it is cut after exactly 50 characters
  // and "/quake.zip" goes to the third line. The UTF-8 letters become their code page 437 bytes,
  // and the dash, which that page lacks, a question mark.
  const struct {
    std::string what;
    char marker;
    std::vector<std::string> uploads;
    std::string listing;
    std::map<std::string, Imported> imported;  // by EntryName
  } cases[] = {
      {"DOS-era list, one or two blanks after the name",
       '+',
       {"2ALL.ZIP", "TOOLS.ARJ"},
       "2all.zip  12/15/2010  All in one\r\nTOOLS.ARJ Tool set\r\n"
       "             + for DOS\r\n",
       {{"2ALL    .ZIP", {"12/15/2010  All in one", {}}},
        {"TOOLS   .ARJ", {"Tool set", {"for DOS"}}}}},
      {"DESCRIPT.ION, LF line ends and a quoted long name",
       '+',
       {"README.TXT", "NOTES.DOC"},
       "readme.txt Read me first\n\"_config.yml\" Site settings\nnotes.doc Notes\n",
       {{"README  .TXT", {"Read me first", {}}}, {"NOTES   .DOC", {"Notes", {}}}}},
      {"FTP index with indented continuations and TABs",
       '|',
       {"DOOM.ZIP", "QUAKE.ZIP"},
       "DOOM.ZIP\t2345\tThe game\r\n\t\tshareware episode\r\n\t\tby id\r\n"
       "QUAKE.ZIP  99  Next game\r\n            URL: http://example.org/a/very/long/path/to/"
       "the/file/of/quake.zip\r\n",
       {{"DOOM    .ZIP", {"2345    The game", {"shareware episode", "by id"}}},
        {"QUAKE   .ZIP",
         {"99  Next game",
          {"URL: ", "http://example.org/a/very/long/path/to/the/file/of", "/quake.zip"}}}}},
      {"UTF-8 listing",
       '+',
       {"CAFE.ZIP", "MENU.TXT"},
       "CAFE.ZIP Caf\xC3\xA9 \xE2\x80\x94 au lait\r\nMENU.TXT Men\xC3\xBC\r\n  \xC2\xBD price\r\n",
       {{"CAFE    .ZIP", {"Caf\x82 ? au lait", {}}},
        {"MENU    .TXT", {"Men\x81", {"\xAB price"}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    BbsTree bbs(t.path());
    MakeTree(bbs, c.uploads, c.listing, c.marker);
    const ProcessResult fixed =
        RunProcess({BuiltProgram("mrlfix"), "--in-place", "FILES/FILES.BBS"}, t.path());
    SCOPED_TRACE(fixed.output);
    // Status 0 means nothing is left to do and 1 that some lines are left for the SysOp, as with
    // the quoted long name. Anything higher is a usage or file error.
    EXPECT_LE(fixed.status, 1);
    const ProcessResult run = RunProcess({BuiltProgram("morlend")}, t.path());
    EXPECT_EQ(run.status, 0) << run.output;
    const std::map<std::string, Imported> imported = ImportedEntries(bbs);
    // The loop below finds only entries that are missing or wrong; the count is what catches one
    // that should not have been imported.
    EXPECT_EQ(imported.size(), c.imported.size());
    for (const auto& [name, want] : c.imported) {
      SCOPED_TRACE(name);
      const auto got = imported.find(name);
      // Must hold before got is dereferenced. A failure ends the whole test, later styles
      // included.
      ASSERT_NE(got, imported.end());
      EXPECT_EQ(got->second.description, want.description);
      EXPECT_EQ(got->second.ext, want.ext);
    }
  }
}

// The numbers after "line" or "lines" in a text ("lines 3, 4 and 9").
std::set<int> LineNumbersIn(const std::string& text) {
  std::set<int> numbers;
  const std::regex mention("lines? ([0-9]+(?:(?:, | and )[0-9]+)*)");
  const std::regex number("[0-9]+");
  for (std::sregex_iterator m(text.begin(), text.end(), mention), end; m != end; ++m) {
    // The list is kept in a named string because the inner iterator refers to it for as long as it
    // runs.
    const std::string list = (*m)[1];
    for (std::sregex_iterator n(list.begin(), list.end(), number); n != end; ++n) {
      numbers.insert(std::stoi(n->str()));
    }
  }
  return numbers;
}

// After mrlfix, each trap MORLEND's check still sees is on a line mrlfix
// listed as left for the SysOp.
TEST(Mrlfix, TheCheckFindsNoTrapOnItsOutputButWhatItLists) {
  TempDir t;
  BbsTree bbs(t.path());
  MakeTree(bbs, {"2ALL.ZIP", "PKZIP.EXE", "LIST.COM", "URL.ZIP", "kahole.magit"},
           "2all.zip  12/15/2010 All in one\npkzip.exe PKZIP 2.04g\n\t\tthe classic\n"
           "          and more\nlist.com\tLIST 9.0 \xE2\x80\x93 file viewer\n"
           "\"My Long File.txt\" notes\nkahole.magit Emacs mode\n"
           "url.zip      URL: http://example.org/a/very/long/path/to/the/file/of/the/door.zip\n"
           "  with a continuation\nfiles.bbs    this listing\n");
  const ProcessResult fixed =
      RunProcess({"env", "LC_ALL=C", BuiltProgram("mrlfix"), "-i", "FILES/FILES.BBS"}, t.path());
  EXPECT_EQ(fixed.status, 1) << fixed.output;
  // Only the part from this heading on counts. The report of changes before it names lines too,
  // and those would excuse traps that mrlfix claims to have mended.
  const std::string left = fixed.output.substr(fixed.output.find("left for you:"));
  const std::set<int> listed = LineNumbersIn(left);
  // The check has to run after the rewrite and before any import, so that its line numbers refer
  // to the same text as mrlfix's list.
  const ProcessResult check = RunProcess({BuiltProgram("morlend"), "--check"}, t.path());
  std::istringstream lines(check.output);
  int traps = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Trap:", 0) != 0) continue;
    ++traps;
    SCOPED_TRACE(line);
    const std::set<int> at = LineNumbersIn(line);
    // A trap that named no line would slip through the loop below without a single comparison.
    EXPECT_FALSE(at.empty()) << fixed.output;
    for (const int n : at) EXPECT_TRUE(listed.count(n)) << fixed.output;
  }
  EXPECT_GT(traps, 0) << check.output;  // the long name's, which mrlfix lists
}

TEST(Mrlfix, ListsWhatItLeavesAndWritesNothingWithoutBeingAsked) {
  TempDir t;
  BbsTree bbs(t.path());
  // One line mrlfix can repair by padding, one with a quoted long name and one whose extension is
  // too long. The last two are only reported, which makes the status 1.
  const std::string listing = "readme.txt Read me\n\"Long Name.txt\" Text\nkahole.magit Mode\n";
  MakeTree(bbs, {}, listing);
  const ProcessResult shown =
      RunProcess({"env", "LC_ALL=C", BuiltProgram("mrlfix"), "FILES/FILES.BBS"}, t.path());
  EXPECT_EQ(shown.status, 1);
  EXPECT_EQ(shown.output,
            "FILES/FILES.BBS: would change:\n"
            "  name padded to the 12-character column: line 1\n"
            "  line end made CR LF: 3 lines: 1, 2, 3\n"
            "FILES/FILES.BBS: left for you:\n"
            "  line 2: \"Long Name.txt\" is a long name in quotes, which the import cannot read: "
            "rename the file to an 8.3 name and put that name in its line\n"
            "  line 3: kahole.magit is no 8.3 name, which the import cannot read (a file of "
            "that name would be stored as \"KAHOLE.MAG\"): rename the file to an 8.3 name and put "
            "that name in its line\n");
  // Without -i or -o the run is a dry one: the report says "would change" and the listing keeps
  // its bytes.
  EXPECT_EQ(bbs.ReadFile("FILES\\FILES.BBS"), listing);

  // To stdout, the changes on stderr; to another file, the listing kept.
  const ProcessResult piped =
      RunProcess({BuiltProgram("mrlfix"), "-o", "-", "FILES/FILES.BBS"}, t.path());
  // Only the start is compared, because the captured output holds the report from stderr as well.
  EXPECT_EQ(piped.output.rfind("readme.txt   Read me\r\n\"Long Name.txt\" Text\r\n", 0), 0u)
      << piped.output;
  const ProcessResult other = RunProcess(
      {BuiltProgram("mrlfix"), "--marker=|", "--output", "NEW.BBS", "FILES/FILES.BBS"}, t.path());
  EXPECT_EQ(other.status, 1);
  // The two lines left for the SysOp keep their text; only their line ends change.
  EXPECT_EQ(ReadFileIfExists(t.Join("NEW.BBS")).value_or(""),
            "readme.txt   Read me\r\n\"Long Name.txt\" Text\r\nkahole.magit Mode\r\n");
  EXPECT_EQ(bbs.ReadFile("FILES\\FILES.BBS"), listing);
}

TEST(Mrlfix, InPlaceKeepsOwnerAndModeAndRefusesLinks) {
  TempDir t;
  BbsTree bbs(t.path());
  MakeTree(bbs, {}, "a.zip x\n");
  const std::string path = t.Join("FILES/FILES.BBS");
  // A mode that a newly made file would hardly get by default, so a rewrite that forgot to carry
  // the mode over would show.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  // Only root may give a file to another user. Any other user's run checks the mode alone.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  }
  const ProcessResult fixed =
      RunProcess({BuiltProgram("mrlfix"), "-i", "FILES/FILES.BBS"}, t.path());
  EXPECT_EQ(fixed.status, 0) << fixed.output;
  // The five characters of the name are padded to 12 and one blank follows, which makes eight
  // blanks before the description.
  EXPECT_EQ(ReadFileIfExists(path).value_or(""), "a.zip        x\r\n");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  // No temporary or backup file may stay beside the listing.
  EXPECT_EQ(TreeOf(t.Join("FILES")), std::vector<std::string>{"FILES.BBS"});

  // A listing that is a link to another file: nothing read or written
  // through it, as an output that is a link.
  WriteFileBytes(t.Join("secret"), "other file\n");
  // The regular file has to go first, since a link cannot be made under a name that exists.
  fs::remove(path);
  fs::create_symlink(t.Join("secret"), path);
  // The same link is given once as the listing to rewrite and once as the output of another
  // listing; both must end with status 3.
  const struct {
    std::vector<std::string> args;
  } refused[] = {{{"-i", "FILES/FILES.BBS"}}, {{"-o", "FILES/FILES.BBS", "NEW.BBS"}}};
  WriteFileBytes(t.Join("NEW.BBS"), "b.zip y\n");
  for (const auto& r : refused) {
    std::vector<std::string> args = {BuiltProgram("mrlfix")};
    args.insert(args.end(), r.args.begin(), r.args.end());
    const ProcessResult run = RunProcess(args, t.path());
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_NE(run.output.find("mrlfix: FILES/FILES.BBS: a symbolic link"), std::string::npos)
        << run.output;
    EXPECT_EQ(ReadFileIfExists(t.Join("secret")).value_or(""), "other file\n");
    // Renaming a new file over the path would leave the target intact but replace the link, so the
    // link itself is checked too.
    EXPECT_TRUE(fs::is_symlink(path));
  }
}

TEST(Mrlfix, UsageErrors) {
  TempDir t;
  // None of the files named here exists, yet the status is 2 and not 3: the options are judged
  // before a file is opened. The messages repeat the option as it was typed, long or short. An
  // empty message means that only the status is compared.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "mrlfix: give one LISTING (try 'mrlfix --help')\n"},
      {{"A", "B"}, "mrlfix: give one LISTING (try 'mrlfix --help')\n"},
      {{"-i", "-o", "X", "A"},
       "mrlfix: --in-place and --output exclude each other (try 'mrlfix --help')\n"},
      {{"--marker", ">", "A"},
       "mrlfix: --marker >: the marker is one printable character "
       "other than a blank and \">\" (try 'mrlfix --help')\n"},
      {{"-m", "ab", "A"},
       "mrlfix: -m ab: the marker is one printable character other than a "
       "blank and \">\" (try 'mrlfix --help')\n"},
      {{"-x", "A"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = {BuiltProgram("mrlfix")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult run = RunProcess(args, t.path());
    EXPECT_EQ(run.status, 2);
    if (!c.message.empty()) {
      EXPECT_EQ(run.output, c.message);
    }
  }
  // After "--" the argument -A is a file name and no option, so the run fails on the missing file
  // with status 3 instead of a usage error.
  const ProcessResult missing = RunProcess({BuiltProgram("mrlfix"), "--", "-A"}, t.path());
  EXPECT_EQ(missing.status, 3);
  EXPECT_EQ(missing.output, "mrlfix: -A: file not found\n");
  const ProcessResult help = RunProcess({BuiltProgram("mrlfix"), "--help"}, t.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output.rfind("Usage: mrlfix [OPTION]... [--] LISTING\n", 0), 0u);
}

}  // namespace
}  // namespace mrl::e2e
