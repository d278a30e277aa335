// FILE_ID.DIZ end to end: MORLEND run as a process on archives made by the
// host's zip, arj and jlha, with the configuration pointing at the built
// archiver programs (or at small scripts that stand in for them).
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testing/files.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "testing/tmux_session.h"
#include "tools/bbs_tree.h"
#include "tools/sample_bbs.h"

namespace mrl::e2e {
namespace {

namespace fs = std::filesystem;

using Members = std::vector<std::pair<std::string, std::string>>;  // stored name, bytes
using Lines = std::array<std::string, 4>;

// The name column of 12 and its blank.
std::string Column(std::string name) {
  name.resize(12, ' ');
  return name + " ";
}
// One listing line: the name column, the description.
std::string Entry(const std::string& name, std::string_view description) {
  return Column(name) + std::string(description) + "\r\n";
}
std::string More(std::string_view text) {
  return std::string(13, ' ') + "+ " + std::string(text) + "\r\n";
}

std::string Diz(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

ExtendedRecord MakeExtended(const Lines& lines) {
  ExtendedRecord rec;
  for (int i = 0; i < 4; ++i) rec.SetExtLine(i + 1, lines[static_cast<size_t>(i)]);
  return rec;
}

Lines LinesOf(const ExtendedRecord& rec) {
  return {rec.ExtLine(1), rec.ExtLine(2), rec.ExtLine(3), rec.ExtLine(4)};
}

// A BBS with one area, UPLOADS in FILES\, the work directory TEMP1\ and an
// EXTENDED.DAT of two records, as a BBS that has imported before holds.
class ArchiveImport : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.path() + "/bbs";
    stage_ = tmp_.path() + "/stage";
    bbs_ = std::make_unique<BbsTree>(root_);
    bbs_->WriteGeneral("DATA\\", "MSGS\\", "TEMP\\");
    bbs_->WriteScheme();
    bbs_->WriteAreas({{"Uploads", "UPLOADS", "FILES\\"}});
    bbs_->WriteUsers({{"Sam Sysop", "Sam"}});
    bbs_->WriteExtended({MakeExtended({"earlier"}), MakeExtended({"earlier"})});
    WriteConfig(1);
  }

  ConfigRecord Config(uint8_t search) {
    ConfigRecord config = ConfigRecord::Default();
    config.SetSearchFileId(search);
    config.SetArjPath(BuiltFrontEnd("ARJ.EXE"));
    config.SetPkunzipPath(BuiltFrontEnd("PKUNZIP.EXE"));
    config.SetLhaPath(BuiltFrontEnd("LHA.EXE"));
    return config;
  }
  void WriteConfig(uint8_t search) { bbs_->WriteConfig(Config(search)); }

  // All three archivers replaced by a script that notes its arguments in
  // RUNS.TXT and extracts nothing.
  void WriteSpyConfig(uint8_t search = 1) {
    const std::string spy =
        WriteScript("SPY.SH", "printf '%s|' \"$@\" >> '" + root_ + "/RUNS.TXT'\necho >> '" + root_ +
                                  "/RUNS.TXT'\n");
    ConfigRecord config = Config(search);
    config.SetArjPath(spy);
    config.SetPkunzipPath(spy);
    config.SetLhaPath(spy);
    bbs_->WriteConfig(config);
  }
  std::string Runs() const {
    return fs::exists(root_ + "/RUNS.TXT") ? bbs_->ReadFile("RUNS.TXT") : std::string();
  }

  std::string WriteScript(const std::string& name, const std::string& body) {
    const std::string path = root_ + "/" + name;
    WriteFileBytes(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
  }

  // Makes FILES\<name> with zip, arj or jlha from the members, in a scratch
  // directory outside the BBS tree. `command` is arj's and jlha's add
  // command (jlha's "a0" and "a1" choose the header level).
  bool MakeArchive(const std::string& tool, const std::string& name, const Members& members,
                   const std::string& command = "a", bool read_only = false) {
    if (!HaveCommand(tool)) return false;
    std::error_code ec;
    fs::remove_all(stage_, ec);
    fs::create_directories(stage_);
    std::vector<std::string> argv{tool};
    const std::string archive = root_ + "/FILES/" + name;
    if (tool == "zip") {
      argv.insert(argv.end(), {"-q", "-X", archive});
    } else {
      argv.insert(argv.end(), {command, archive});
    }
    for (const auto& [stored, bytes] : members) {
      WriteFileBytes(stage_ + "/" + stored, bytes);
      if (read_only) chmod((stage_ + "/" + stored).c_str(), 0444);
      argv.push_back(stored);
    }
    const ProcessResult made = RunProcess(argv, stage_);
    EXPECT_EQ(made.status, 0) << tool << " " << name << ":\n" << made.output;
    return made.status == 0 && fs::exists(archive);
  }

  void WriteListing(const std::string& text) { bbs_->WriteFile("FILES\\FILES.BBS", text); }

  ProcessResult Import() {
    ProcessResult run = RunProcess({BuiltProgram("morlend")}, root_);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("run-time error"), std::string::npos) << run.output;
    return run;
  }

  FileEntryRecord EntryFor(const std::string& name) const {
    for (const FileEntryRecord& e : bbs_->ReadDir("UPLOADS")) {
      if (e.FileName() == PaddedEntryName(name)) return e;
    }
    ADD_FAILURE() << name << " was not imported";
    return FileEntryRecord();
  }

  std::string WorkDir() const { return root_ + "/TEMP1"; }
  std::vector<std::string> WorkDirEntries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(WorkDir())) names.push_back(e.path().filename());
    return names;
  }

  TempDir tmp_;
  std::string root_, stage_;
  std::unique_ptr<BbsTree> bbs_;
};

#define SKIP_WITHOUT(tool) \
  if (!HaveCommand(tool)) GTEST_SKIP() << tool << " is not installed"

// --- each archiver -------------------------------------------------------

struct Kind {
  const char* tool;
  const char* extension;
};

void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.tool; }

class EachArchiver : public ArchiveImport, public ::testing::WithParamInterface<Kind> {};

TEST_P(EachArchiver, EightLineFileIdDescribesTheUploadAndIsDeleted) {
  const Kind kind = GetParam();
  SKIP_WITHOUT(kind.tool);
  const std::string ext = kind.extension;
  const std::vector<std::string> diz = {
      "Frobnicator 2.1 - the " + std::string(50, 'f') + " first line",  // past 60
      "Line two, the first extended line, cut at fifty characters",
      "Line three",
      "",
      "Line five",
      "Line six is ignored",
      "Line seven is ignored",
      "Line eight is ignored"};
  ASSERT_TRUE(MakeArchive(kind.tool, "EIGHT." + ext,
                          {{"FILE_ID.DIZ", Diz(diz)}, {"FROB.EXE", "MZ program"}}));
  ASSERT_TRUE(MakeArchive(kind.tool, "NODIZ." + ext, {{"README.TXT", "Read me\r\n"}}));
  WriteListing(Entry("EIGHT." + ext, "Listed description of eight") +
               More("a continuation line the FILE_ID.DIZ replaces") +
               Entry("NODIZ." + ext, "Listed description stays"));
  const ProcessResult run = Import();
  EXPECT_NE(run.output.find("2 file(s) uploaded and 0 duplicate(s)."), std::string::npos)
      << run.output;

  const FileEntryRecord eight = EntryFor("EIGHT." + ext);
  EXPECT_EQ(eight.Description(), diz[0].substr(0, 60));
  EXPECT_EQ(eight.ExtPointer(), 2);
  const FileEntryRecord nodiz = EntryFor("NODIZ." + ext);
  EXPECT_EQ(nodiz.Description(), "Listed description stays");
  EXPECT_EQ(nodiz.ExtPointer(), -1);

  const auto extended = bbs_->ReadExtended();
  ASSERT_EQ(extended.size(), 3u);
  EXPECT_EQ(LinesOf(extended[2]), (Lines{diz[1].substr(0, 50), "Line three", "", "Line five"}));
  EXPECT_TRUE(WorkDirEntries().empty());
}

INSTANTIATE_TEST_SUITE_P(Archivers, EachArchiver,
                         ::testing::Values(Kind{"zip", "ZIP"}, Kind{"arj", "ARJ"},
                                           Kind{"jlha", "LZH"}),
                         [](const auto& p) { return std::string(p.param.extension); });

// --- shapes of FILE_ID.DIZ ----------------------------------------------

struct DizShape {
  const char* name;
  std::string listing;  // listing lines after the name column
  std::string member;   // stored name of the FILE_ID.DIZ member
  std::string diz;
  std::string description;
  Lines ext;
  bool points;  // the entry points to its appended record
};

TEST_F(ArchiveImport, FileIdShapesInOneRun) {
  SKIP_WITHOUT("zip");
  const std::string long80 =
      "A listing description of eighty characters that the listing reader splits in two";
  ASSERT_EQ(long80.size(), 80u);
  const std::string seventy(70, 's');
  const std::vector<DizShape> shapes = {
      // One line after a long listing description: the listing's mark stands,
      // so the entry points to a record of four empty lines.
      {"ONE80.ZIP",
       long80 + "\r\n",
       "FILE_ID.DIZ",
       "From the archive\r\n",
       "From the archive",
       {},
       true},
      // One line after a short one: a record is appended, nothing points to it.
      {"ONESHORT.ZIP",
       "Short\r\n",
       "FILE_ID.DIZ",
       "From the archive\r\n",
       "From the archive",
       {},
       false},
      {"NOLINEND.ZIP",
       "Short\r\n",
       "FILE_ID.DIZ",
       "No line end at all",
       "No line end at all",
       {},
       false},
      {"CTRLZ.ZIP",
       "Short\r\n",
       "FILE_ID.DIZ",
       "Ended by Ctrl-Z\r\n\x1aLater text\r\n",
       "Ended by Ctrl-Z",
       {},
       false},
      {"EMPTY.ZIP", "Short\r\n", "FILE_ID.DIZ", "", "", {}, false},
      // An empty FILE_ID.DIZ empties the listing's extended lines too.
      {"EMPTYLNG.ZIP",
       "Short\r\n" + More("continued") + More("and again"),
       "FILE_ID.DIZ",
       "",
       "",
       {},
       true},
      // Further lines that are empty still make an extended description.
      {"BLANKS.ZIP", "Short\r\n", "FILE_ID.DIZ", "Title\r\n\r\n", "Title", {}, true},
      {"LONG70.ZIP",
       "Short\r\n",
       "FILE_ID.DIZ",
       seventy + "\r\n",
       seventy.substr(0, 60),
       {},
       false},
      // Made on Unix: a lower-case member in a folder is found all the same.
      {"UNIXDIZ.ZIP",
       "Short\r\n",
       "door/file_id.diz",
       Diz({"From a folder", "second"}),
       "From a folder",
       {"second"},
       true},
  };
  std::string listing;
  for (const DizShape& s : shapes) {
    ASSERT_TRUE(MakeArchive("zip", s.name, {{s.member, s.diz}, {"PROG.EXE", "MZ"}}));
    listing += Column(s.name) + s.listing;
  }
  WriteListing(listing);
  Import();

  const auto extended = bbs_->ReadExtended();
  ASSERT_EQ(extended.size(), 2 + shapes.size());
  for (size_t i = 0; i < shapes.size(); ++i) {
    const DizShape& s = shapes[i];
    SCOPED_TRACE(s.name);
    const FileEntryRecord e = EntryFor(s.name);
    EXPECT_EQ(e.Description(), s.description);
    // Every found FILE_ID.DIZ appends its record, in listing order.
    EXPECT_EQ(LinesOf(extended[2 + i]), s.ext);
    EXPECT_EQ(e.ExtPointer(), s.points ? static_cast<int32_t>(2 + i) : -1);
  }
  EXPECT_TRUE(WorkDirEntries().empty());
}

TEST_F(ArchiveImport, FormFeedsBecomeNulsButNotInRecordZeroOfANewExtendedDat) {
  SKIP_WITHOUT("zip");
  fs::remove(root_ + "/DATA/EXTENDED.DAT");
  const std::string diz =
      Diz({"Form\x0C"
           "feed",
           "Second\x0Cline"});
  ASSERT_TRUE(MakeArchive("zip", "FF1.ZIP", {{"FILE_ID.DIZ", diz}}));
  ASSERT_TRUE(MakeArchive("zip", "FF2.ZIP", {{"FILE_ID.DIZ", diz}}));
  ASSERT_TRUE(MakeArchive("zip", "CONT.ZIP", {{"README.TXT", "no FILE_ID.DIZ here"}}));
  WriteListing(Entry("FF1.ZIP", "first") + Entry("FF2.ZIP", "second") + Entry("CONT.ZIP", "third") +
               More("Listing\x0Cline"));
  Import();

  const std::string nul_line("Second\0line", 11);
  const auto extended = bbs_->ReadExtended();
  ASSERT_EQ(extended.size(), 4u);
  // Record 0 was written when EXTENDED.DAT was created, before the cleaning.
  EXPECT_EQ(extended[0].ExtLine(1), "Second\x0Cline");
  EXPECT_EQ(extended[1].ExtLine(1), nul_line);
  EXPECT_EQ(extended[2].ExtLine(1), nul_line);
  // A listing's continuation line is never cleaned.
  EXPECT_EQ(extended[3].ExtLine(1), "Listing\x0Cline");
  EXPECT_EQ(EntryFor("FF1.ZIP").Description(), std::string("Form\0feed", 9));
  EXPECT_EQ(EntryFor("FF1.ZIP").ExtPointer(), 1);
  EXPECT_EQ(EntryFor("FF2.ZIP").Description(), std::string("Form\0feed", 9));
  EXPECT_EQ(EntryFor("FF2.ZIP").ExtPointer(), 2);
  EXPECT_EQ(EntryFor("CONT.ZIP").Description(), "third");
  EXPECT_EQ(EntryFor("CONT.ZIP").ExtPointer(), 3);
}

// --- the work directory ---------------------------------------------------

TEST_F(ArchiveImport, FileIdLeftInTheWorkDirectoryDescribesTheNextFileOnly) {
  WriteSpyConfig();
  WriteFileBytes(WorkDir() + "/FILE_ID.DIZ", Diz({"Left from earlier", "its second line"}));
  bbs_->WriteFile("FILES\\NOTES.TXT", "Plain notes, no archive\r\n");
  bbs_->WriteFile("FILES\\MORE.TXT", "More notes\r\n");
  WriteListing(Entry("NOTES.TXT", "Listed notes") + Entry("MORE.TXT", "Listed more"));
  Import();

  EXPECT_EQ(Runs(), "");  // no archive, no archiver
  EXPECT_EQ(EntryFor("NOTES.TXT").Description(), "Left from earlier");
  EXPECT_EQ(EntryFor("NOTES.TXT").ExtPointer(), 2);
  EXPECT_EQ(bbs_->ReadExtended().at(2).ExtLine(1), "its second line");
  // Deleted after its read, so the next entry keeps its listing's text.
  EXPECT_EQ(EntryFor("MORE.TXT").Description(), "Listed more");
  EXPECT_EQ(bbs_->ReadExtended().size(), 3u);
  EXPECT_TRUE(WorkDirEntries().empty());
}

TEST_F(ArchiveImport, EmptyUploadRunsNoArchiver) {
  WriteSpyConfig();
  bbs_->WriteFile("FILES\\EMPTY.ZIP", "");
  bbs_->WriteFile("FILES\\REAL.ZIP", std::string("PK\x03\x04", 4) + std::string(40, '\0'));
  WriteListing(Entry("EMPTY.ZIP", "Nothing in it") + Entry("REAL.ZIP", "Looks like a ZIP"));
  Import();

  // Only the upload that looks like a ZIP was handed to an archiver.
  // The archiver gets absolute host paths.
  EXPECT_EQ(Runs(), "-e|-o|" + root_ + "/FILES/REAL.ZIP|" + root_ + "/TEMP1/|FILE_ID.DIZ|\n");
  const FileEntryRecord empty = EntryFor("EMPTY.ZIP");
  EXPECT_EQ(empty.Description(), "Nothing in it");
  EXPECT_EQ(empty.Blocks(), 0);
  EXPECT_EQ(empty.TailBytes(), 0);
  EXPECT_EQ(EntryFor("REAL.ZIP").Description(), "Looks like a ZIP");
  EXPECT_EQ(bbs_->ReadExtended().size(), 2u);
}

// LHA archives whose level-0 or level-1 header puts a carriage return or a
// Ctrl-Z into the first two bytes (header size, header sum): the probe
// stops there and no archiver is run, though the archive is sound.
TEST_F(ArchiveImport, LhaHeaderStartingWithCrOrCtrlZRunsNoArchiver) {
  SKIP_WITHOUT("jlha");
  const Members members = {{"ABCD", "x\r\n"}, {"FILE_ID.DIZ", Diz({"Inside the LHA"})}};
  // Level 0 with a four-character first name: a header of 26 bytes, 1Ah.
  ASSERT_TRUE(MakeArchive("jlha", "CTRLZ.LZH", members, "a0"));
  // Level 1, its first name then changed so that the header sum is 0Dh.
  const std::string long_name = "ABCDEFGHIJK";  // 11 letters reach every sum
  ASSERT_TRUE(MakeArchive("jlha", "CR.LZH",
                          {{long_name, "x\r\n"}, {"FILE_ID.DIZ", Diz({"Inside the LHA"})}}, "a1"));
  ASSERT_TRUE(MakeArchive("jlha", "PLAIN.LZH", members));
  {
    std::string bytes = bbs_->ReadFile("FILES/CR.LZH");
    const size_t size = static_cast<uint8_t>(bytes[0]);
    ASSERT_EQ(static_cast<uint8_t>(bytes[21]), long_name.size());  // name length
    unsigned others = 0;
    for (size_t i = 2; i < 2 + size; ++i) {
      if (i < 22 || i >= 22 + long_name.size()) others += static_cast<uint8_t>(bytes[i]);
    }
    // Letters A to Z for a name sum that is 0Dh modulo 256 with the rest.
    unsigned want = 0x0D + 256 * 8 - others % 256;
    while (want > 11 * 'Z') want -= 256;
    while (want < 11 * 'A') want += 256;
    ASSERT_LE(want, 11u * 'Z');
    unsigned rest = want - 11 * 'A';
    for (size_t i = 0; i < long_name.size(); ++i) {
      const unsigned add = std::min(rest, static_cast<unsigned>('Z' - 'A'));
      bytes[22 + i] = static_cast<char>('A' + add);
      rest -= add;
    }
    unsigned sum = 0;
    for (size_t i = 2; i < 2 + size; ++i) sum += static_cast<uint8_t>(bytes[i]);
    bytes[1] = static_cast<char>(sum & 0xFF);
    ASSERT_EQ(bytes[1], '\r');
    // The whole header's CRC-16, in the extended header of type 0 that
    // follows the base header, is made anew too.
    const size_t ext = 2 + size;
    ASSERT_EQ(bytes[ext], '\0');  // type 0, then the CRC, then the next size (0)
    bytes[ext + 1] = bytes[ext + 2] = '\0';
    uint16_t crc = 0;
    for (size_t i = 0; i < ext + 5; ++i) {
      crc ^= static_cast<uint8_t>(bytes[i]);
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    bytes[ext + 1] = static_cast<char>(crc & 0xFF);
    bytes[ext + 2] = static_cast<char>(crc >> 8);
    bbs_->WriteFile("FILES/CR.LZH", bytes);
  }
  ASSERT_EQ(bbs_->ReadFile("FILES/CTRLZ.LZH")[0], '\x1a');
  // Sound archives: the LHA program takes their FILE_ID.DIZ when asked.
  for (const char* name : {"CTRLZ.LZH", "CR.LZH"}) {
    const std::string out = tmp_.path() + "/check-" + name + "/";
    const ProcessResult direct = RunProcess(
        {BuiltFrontEnd("LHA.EXE"), "e", root_ + "/FILES/" + name, out, "FILE_ID.DIZ"}, root_);
    EXPECT_EQ(direct.status, 0) << name << ": " << direct.output;
    EXPECT_TRUE(fs::exists(out + "FILE_ID.DIZ")) << name;
  }

  WriteSpyConfig();
  WriteListing(Entry("CTRLZ.LZH", "Level 0") + Entry("CR.LZH", "Level 1") +
               Entry("PLAIN.LZH", "Level 2"));
  Import();
  EXPECT_EQ(Runs(), "e|" + root_ + "/FILES/PLAIN.LZH|" + root_ + "/TEMP1/|FILE_ID.DIZ|>|nul|\n");
  EXPECT_EQ(EntryFor("CTRLZ.LZH").Description(), "Level 0");
  EXPECT_EQ(EntryFor("CR.LZH").Description(), "Level 1");

  // With the real LHA program the sound level-2 archive gives its text.
  WriteConfig(1);
  fs::remove(root_ + "/DATA/UPLOADS.DIR");
  WriteListing(Entry("CTRLZ.LZH", "Level 0") + Entry("CR.LZH", "Level 1") +
               Entry("PLAIN.LZH", "Level 2"));
  Import();
  EXPECT_EQ(EntryFor("CTRLZ.LZH").Description(), "Level 0");
  EXPECT_EQ(EntryFor("CR.LZH").Description(), "Level 1");
  EXPECT_EQ(EntryFor("PLAIN.LZH").Description(), "Inside the LHA");
  EXPECT_TRUE(WorkDirEntries().empty());
}

// A member packed read-only still gives an ordinary FILE_ID.DIZ; a
// read-only one left in the work directory counts as absent and stays,
// until the next upload's front-end replaces it.
TEST_F(ArchiveImport, ReadOnlyFileIdsDoNotKeepLaterUploadsFromTheirs) {
  SKIP_WITHOUT("arj");
  SKIP_WITHOUT("zip");
  ASSERT_TRUE(MakeArchive("arj", "RO.ARJ", {{"FILE_ID.DIZ", Diz({"Read-only text"})}}, "a", true));
  ASSERT_TRUE(MakeArchive("zip", "LATER.ZIP", {{"FILE_ID.DIZ", Diz({"Later text"})}}));
  bbs_->WriteFile("FILES\\NOTES.TXT", "no archive\r\n");
  WriteListing(Entry("RO.ARJ", "Listed RO") + Entry("NOTES.TXT", "Listed notes") +
               Entry("LATER.ZIP", "Listed later"));
  fs::create_directories(WorkDir());
  WriteFileBytes(WorkDir() + "/FILE_ID.DIZ", Diz({"Left read-only"}));
  chmod((WorkDir() + "/FILE_ID.DIZ").c_str(), 0444);
  Import();

  EXPECT_EQ(EntryFor("RO.ARJ").Description(), "Read-only text");
  EXPECT_EQ(EntryFor("NOTES.TXT").Description(), "Listed notes");
  EXPECT_EQ(EntryFor("LATER.ZIP").Description(), "Later text");
  EXPECT_TRUE(WorkDirEntries().empty());
}

TEST_F(ArchiveImport, SearchOffLeavesTheWorkDirectoryAlone) {
  WriteSpyConfig(0);
  const std::string left = Diz({"Left from earlier", "second"});
  WriteFileBytes(WorkDir() + "/FILE_ID.DIZ", left);
  bbs_->WriteFile("FILES\\A.ZIP", std::string("PK\x03\x04", 4) + std::string(40, '\0'));
  bbs_->WriteFile("FILES\\B.TXT", "text");
  WriteListing(Entry("A.ZIP", "Listed A") + Entry("B.TXT", "Listed B"));
  Import();

  EXPECT_EQ(Runs(), "");
  EXPECT_EQ(EntryFor("A.ZIP").Description(), "Listed A");
  EXPECT_EQ(EntryFor("B.TXT").Description(), "Listed B");
  EXPECT_EQ(bbs_->ReadExtended().size(), 2u);
  EXPECT_EQ(WorkDirEntries(), std::vector<std::string>{"FILE_ID.DIZ"});
  EXPECT_EQ(ReadFileBytes(WorkDir() + "/FILE_ID.DIZ"), left);
}

// --- archivers that cannot be run ------------------------------------------

TEST_F(ArchiveImport, ArchiverThatCannotStartLeavesTheListingsDescription) {
  SKIP_WITHOUT("zip");
  ASSERT_TRUE(MakeArchive("zip", "A.ZIP", {{"FILE_ID.DIZ", Diz({"Never read"})}}));
  ASSERT_TRUE(MakeArchive("zip", "B.ZIP", {{"FILE_ID.DIZ", Diz({"Never read either"})}}));
  WriteFileBytes(root_ + "/NOEXEC.EXE", "#!/bin/sh\n");
  chmod((root_ + "/NOEXEC.EXE").c_str(), 0644);
  fs::create_directories(root_ + "/ADIR.EXE");
  const std::vector<std::pair<const char*, std::string>> paths = {
      {"missing program", root_ + "/NOPE.EXE"},
      {"missing directory", root_ + "/NODIR/PKUNZIP.EXE"},
      {"not executable", root_ + "/NOEXEC.EXE"},
      {"a directory", root_ + "/ADIR.EXE"},
      {"empty path", ""},
      {"unmapped drive", "Q:\\PKUNZIP.EXE"},
  };
  for (const auto& [what, path] : paths) {
    SCOPED_TRACE(what);
    ConfigRecord config = Config(1);
    config.SetPkunzipPath(path);
    bbs_->WriteConfig(config);
    fs::remove(root_ + "/DATA/UPLOADS.DIR");
    WriteListing(Entry("A.ZIP", "Listed A") + Entry("B.ZIP", "Listed B"));
    const ProcessResult run = Import();
    EXPECT_NE(run.output.find("2 file(s) uploaded and 0 duplicate(s)."), std::string::npos)
        << run.output;
    EXPECT_EQ(EntryFor("A.ZIP").Description(), "Listed A");
    EXPECT_EQ(EntryFor("B.ZIP").Description(), "Listed B");
    EXPECT_EQ(bbs_->ReadExtended().size(), 2u);
    EXPECT_TRUE(WorkDirEntries().empty());
  }
}

// --- the sample BBS ------------------------------------------------------------

// Made, imported and listed with no program on PATH: the sample's archives
// need no outside archiver, and the front-ends read them.
TEST(SampleWithArchivers, ListShowsTheFileIdDescriptions) {
  TempDir t;
  const std::string sample = t.path() + "/sample";
  const std::vector<std::string> no_path = {"/usr/bin/env", "PATH=" + t.path() + "/nothing"};
  auto without_path = [&no_path](std::vector<std::string> argv) {
    argv.insert(argv.begin(), no_path.begin(), no_path.end());
    return argv;
  };
  const ProcessResult made = RunProcess(without_path({BuiltProgram("make-sample-bbs"), sample,
                                                      "--archivers=" + BuildDir() + "/archivers"}),
                                        t.path());
  ASSERT_EQ(made.status, 0) << made.output;
  EXPECT_EQ(made.output, "Sample BBS written to " + sample + "\n");
  EXPECT_EQ(RunProcess(without_path({BuiltProgram("morlend")}), sample).status, 0);
  const ProcessResult list = RunProcess(without_path({BuiltProgram("mrllist"), "ARCHIVE"}), sample);
  ASSERT_EQ(list.status, 0) << list.output;
  SCOPED_TRACE(list.output);
  for (const char* name : {"DOORGAME.ZIP", "TOOLKIT.ARJ", "MODPLAY.LZH"}) {
    const std::string diz = SampleFileId(name);
    const std::string first = diz.substr(0, diz.find('\r'));
    EXPECT_NE(list.output.find(name), std::string::npos) << name;
    EXPECT_NE(list.output.find("      " + first + "\n"), std::string::npos) << name;
  }
  EXPECT_NE(list.output.find("An archive without FILE_ID.DIZ keeps this text"), std::string::npos);
  EXPECT_NE(list.output.find("This week's news (no archive, so this text stays)"),
            std::string::npos);
  EXPECT_EQ(list.output.find("uploader's own words"), std::string::npos);
}

// --- the screen around an archiver run --------------------------------------

TEST_F(ArchiveImport, InAPipeTheAreaLineAppearsOnceWithItsFinalCount) {
  WriteSpyConfig();
  const std::string pk = std::string("PK\x03\x04", 4) + std::string(40, '\0');
  bbs_->WriteFile("FILES\\A.ZIP", pk);
  bbs_->WriteFile("FILES\\B.ZIP", pk);
  bbs_->WriteFile("FILES\\C.ZIP", pk);
  WriteListing(Entry("A.ZIP", "a") + Entry("B.ZIP", "b") + Entry("C.ZIP", "c"));
  const ProcessResult run = Import();
  EXPECT_EQ(Runs().size(),
            3 * ("-e|-o|" + root_ + "/FILES/A.ZIP|" + root_ + "/TEMP1/|FILE_ID.DIZ|\n").size());
  const std::string line = "Processing:                   Uploads - ";
  const size_t at = run.output.find(line);
  ASSERT_NE(at, std::string::npos) << run.output;
  EXPECT_EQ(run.output.substr(at, line.size() + 2), line + "3\n") << run.output;
  EXPECT_EQ(run.output.find(line, at + 1), std::string::npos) << run.output;
}

TEST_F(ArchiveImport, NoisyArchiverLeavesTheScreenAsItWas) {
  SKIP_WITHOUT("tmux");
  const std::string noisy = WriteScript("NOISY.SH",
                                        "i=0\n"
                                        "while [ $i -lt 300 ]; do\n"
                                        "  echo \"archiver says line $i on stdout\"\n"
                                        "  echo \"archiver warns line $i on stderr\" >&2\n"
                                        "  i=$((i+1))\n"
                                        "done\n"
                                        "printf '\\033[2J\\033[H\\033[1;31mscribbled over\\n'\n"
                                        "printf '\\033[2J\\033[5;5Hand over\\n' >&2\n"
                                        "echo ran >> '" +
                                            root_ + "/RUNS.TXT'\n");
  const std::string pk = std::string("PK\x03\x04", 4) + std::string(40, '\0');
  const std::string arj = std::string("\x60\xEA", 2) + std::string(40, '\0');
  const std::string lha = std::string("\x1f\x00-lh5-", 7) + std::string(40, '\0');

  auto final_screen = [&](uint8_t search) {
    fs::remove(root_ + "/DATA/UPLOADS.DIR");
    fs::remove(root_ + "/RUNS.TXT");
    ConfigRecord config = Config(search);
    config.SetArjPath(noisy);
    config.SetPkunzipPath(noisy);
    config.SetLhaPath(noisy);
    bbs_->WriteConfig(config);
    bbs_->WriteFile("FILES\\A.ZIP", pk);
    bbs_->WriteFile("FILES\\B.ARJ", arj);
    bbs_->WriteFile("FILES\\C.LZH", lha);
    WriteListing(Entry("A.ZIP", "a zip") + Entry("B.ARJ", "an arj") + Entry("C.LZH", "an lha"));
    TmuxSession tmux(BuiltProgram("morlend"), root_);
    EXPECT_TRUE(tmux.ok());
    EXPECT_GE(tmux.WaitForExit(), 0);
    return std::make_pair(tmux.Capture(), tmux.Capture(true));
  };
  const auto quiet = final_screen(0);
  EXPECT_EQ(Runs(), "");
  const auto noisy_run = final_screen(1);
  EXPECT_EQ(Runs(), "ran\nran\nran\n");

  std::string shown;
  for (const auto& row : noisy_run.first) shown += row + "\n";
  SCOPED_TRACE(shown);
  EXPECT_NE(shown.find("Uploads - 3"), std::string::npos);
  EXPECT_EQ(noisy_run.first, quiet.first);
  EXPECT_EQ(noisy_run.second, quiet.second);  // colours too
}

}  // namespace
}  // namespace mrl::e2e
