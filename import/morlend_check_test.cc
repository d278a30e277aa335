/*
 * Runs the check on small BBS trees built on disk and compares its printed lines, status and JSON
 * report. A clean tree gives the baseline; each table case then spoils one thing and must yield
 * exactly one trap, so the helpers have to leave the rest of the tree free of traps. Further tests
 * set a check against the real run that follows it on the same tree, and read the report of a run
 * that fails before its first area.
 */
#include "import/morlend_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "import/morlend_app.h"
#include "report/report_json.h"
#include "testing/check_run.h"
#include "testing/import_fixture.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;

// One area with FOO.ZIP present and the listing given (by default a
// clean one: FOO.ZIP alone), the area's .DIR knowing the names given.
void WriteCleanTree(ImportFixture& f, const std::string& listing = "FOO.ZIP      First file\r\n",
                    const std::vector<std::string>& known = {}) {
  TestArea area;
  area.known = known;
  f.WriteBbs({area});
  f.AddUpload("FOO.ZIP", 300);
  f.WriteListing(listing);
}

// Stand-ins for the installation's front-ends: host programs, not DOS ones.
std::string MakeFrontEnds(ImportFixture& f) {
  // These pass both archiver conditions tested below: they carry the execute bits and do not begin
  // with MZ. They exit 0 without writing a FILE_ID.DIZ.
  const std::string dir = f.root() + "/FRONTEND";
  for (const char* name : {"ARJ.EXE", "PKUNZIP.EXE", "LHA.EXE"}) {
    WriteFileBytes(dir + "/" + name, "#!/bin/sh\nexit 0\n");
    chmod((dir + "/" + name).c_str(), 0755);
  }
  return dir;
}

// SearchFileId on, every archiver path a working program, the work directory there.
void SearchWithFrontEnds(ImportFixture& f, const std::string& front_ends) {
  f.config.SetSearchFileId(1);
  f.config.SetArjPath(front_ends + "/ARJ.EXE");
  f.config.SetPkunzipPath(front_ends + "/PKUNZIP.EXE");
  f.config.SetLhaPath(front_ends + "/LHA.EXE");
  // Made here so that cases about archivers do not also meet a missing work directory;
  // WorkDirectoryMissing takes it away again.
  fs::create_directories(f.root() + "/TEMP1");
}

CheckResult Check(ImportFixture& f, MorlendOptions options = {},
                  std::vector<std::string> arguments = {}, HostContext host = {}) {
  return CheckTree(f, std::move(options), std::move(arguments), std::move(host));
}

TEST(MorlendCheck, CleanTreeHasNoTrapAndStatus0) {
  ImportFixture f;
  WriteCleanTree(f);
  const CheckResult r = Check(f);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.traps.empty()) << r.out;
  EXPECT_NE(r.out.find("No traps found.\n"), std::string::npos);
  // Shows the column widths: the verdict is padded to 10 and followed by one blank, so "new" has 8
  // blanks after it; the name fills 12 and the source 11, each with two more blanks.
  EXPECT_NE(r.out.find("  new        FOO.ZIP       listing      First file\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("A run would import 1 file(s), with 0 duplicate(s) and 0 missing.\n"),
            std::string::npos);
  EXPECT_EQ(r.report["mode"], "check");
  EXPECT_TRUE(r.report["traps"].empty());

  // USER and LISTING as a run takes them.
  f.WriteListing("FOO.ZIP      First file\r\n", "FILES", "NEW.LST");
  // The same tree serves a second check, since the first one writes nothing in it. The listing is
  // given as a bare name and comes back in the report joined to the area's directory.
  const CheckResult named = Check(f, {}, {"7", "NEW.LST"});
  EXPECT_NE(named.out.find("listing NEW.LST, uploader 7;"), std::string::npos) << named.out;
  EXPECT_EQ(named.report["areas"][0]["listing"], "FILES\\NEW.LST");
}

// One spoiled tree: setup builds it and may fill the HostContext, kind is compared whole with the
// report, and text need only occur somewhere in the printed trap.
struct TrapCase {
  const char* name;
  std::function<void(ImportFixture&, HostContext&)> setup;
  const char* kind;
  const char* text;  // a part of the trap's line
};

// GoogleTest finds this by its name and uses it to show a failing parameter; without it the struct
// would be printed as raw bytes.
void PrintTo(const TrapCase& c, std::ostream* os) { *os << c.name; }

class MorlendCheckTraps : public ::testing::TestWithParam<TrapCase> {};

TEST_P(MorlendCheckTraps, EachTrapGivesItsLineAndStatus1) {
  const TrapCase& c = GetParam();
  ImportFixture f;
  HostContext host;
  c.setup(f, host);
  // ReadOnlyRunLog creates the log itself, so the check is held to the state before it and not to
  // absence.
  const bool had_log = fs::exists(f.root() + "/MORLEND.LOG");
  const CheckResult r = Check(f, {}, {}, host);
  EXPECT_EQ(r.status, 1) << r.out;
  // Not even a failing run leaves a log line or a mail.
  EXPECT_EQ(fs::exists(f.root() + "/MORLEND.LOG"), had_log);
  EXPECT_FALSE(fs::exists(f.root() + "/MSGS/EMAIL.HDR"));
  // Exactly one, so a case also fails when its condition is reported twice, say as a tree trap and
  // again as run-fails.
  ASSERT_EQ(r.traps.size(), 1u) << r.out;
  EXPECT_NE(r.traps[0].find(c.text), std::string::npos) << r.traps[0];
  ASSERT_EQ(r.report["traps"].size(), 1u);
  EXPECT_EQ(r.report["traps"][0]["kind"], c.kind);
  EXPECT_EQ(r.report["traps"][0]["text"], r.traps[0]);
}

const TrapCase kTrapCases[] = {
    {"UnmappedDrive",
     [](ImportFixture& f, HostContext&) {
       TestArea a;
       // The drive is reported alone: a directory on an unmapped drive must not also count as
       // path-not-found.
       a.download = "D:\\FILES\\";
       f.WriteBbs({a});
     },
     "unmapped-drive",
     "Drive D: is named by DownloadPath of area 1 \"Utilities\" D:\\FILES\\, but no --drive maps "
     "it"},
    {"DownloadPathMissing",
     [](ImportFixture& f, HostContext&) {
       TestArea a;
       a.download = "NOSUCH\\";
       f.WriteBbs({a});
     },
     "path-not-found",
     "DownloadPath of area 1 \"Utilities\" NOSUCH\\ names no directory on this host"},
    {"MsgPathMissing",
     [](ImportFixture& f, HostContext&) {
       WriteCleanTree(f);
       // Taken away after the tree is written; elsewhere MSGS has to be there, or its own trap
       // would join the expected one.
       fs::remove_all(f.root() + "/MSGS");
     },
     "path-not-found", "MsgPath MSGS\\ names no directory on this host"},
    {"WorkDirectoryMissing",
     [](ImportFixture& f, HostContext&) {
       SearchWithFrontEnds(f, MakeFrontEnds(f));
       WriteCleanTree(f);
       fs::remove_all(f.root() + "/TEMP1");
     },
     "path-not-found", "The work directory TEMP1\\ names no directory on this host"},
    {"ArchiverMissing",
     [](ImportFixture& f, HostContext& o) {
       const std::string front_ends = MakeFrontEnds(f);
       SearchWithFrontEnds(f, front_ends);
       // An unmapped drive in an archiver path has the kind archiver, unlike the unmapped-drive of
       // a DownloadPath.
       f.config.SetPkunzipPath("C:\\UTIL\\PKUNZIP.EXE");
       o.front_end_dirs = {front_ends};
       WriteCleanTree(f);
     },
     "archiver",
     "PkunzipPath C:\\UTIL\\PKUNZIP.EXE names drive C:, which no --drive maps: FILE_ID.DIZ is "
     "never read "
     "from ZIP uploads"},
    {"ArchiverNotExecutable",
     [](ImportFixture& f, HostContext& o) {
       const std::string front_ends = MakeFrontEnds(f);
       SearchWithFrontEnds(f, front_ends);
       WriteFileBytes(f.root() + "/UTIL/ARJ.EXE", "#!/bin/sh\n");
       f.config.SetArjPath("UTIL\\ARJ.EXE");
       o.front_end_dirs = {front_ends};
       WriteCleanTree(f);
     },
     "archiver", "ArjPath UTIL\\ARJ.EXE is not executable on this host"},
    {"ArchiverIsADosProgram",
     [](ImportFixture& f, HostContext& o) {
       const std::string front_ends = MakeFrontEnds(f);
       SearchWithFrontEnds(f, front_ends);
       // The length 6 is needed: built from the literal alone, the string would end at the first
       // zero byte, after three characters.
       WriteFileBytes(f.root() + "/UTIL/LHA.EXE", std::string("MZ\x90\0\3\0", 6));
       // Executable, so that the MZ signature and not a missing permission is what the check
       // reports.
       chmod((f.root() + "/UTIL/LHA.EXE").c_str(), 0755);
       f.config.SetLhaPath("UTIL\\LHA.EXE");
       o.front_end_dirs = {f.root() + "/nothing-here", front_ends};
       WriteCleanTree(f);
     },
     "archiver", "LhaPath UTIL\\LHA.EXE is a DOS program (MZ), which this host cannot run"},
    {"LongNameInListing",
     [](ImportFixture& f, HostContext&) {
       f.WriteBbs({TestArea{}});
       f.AddUpload("verylongfilename.zip", 100);
       f.WriteListing("verylongfilename.zip  A long name\r\n");
     },
     "long-name",
     "names verylongfilename.zip, longer than 8.3: a run takes only \"verylongfile\" as its name"},
    {"Utf8Listing",
     [](ImportFixture& f, HostContext&) { WriteCleanTree(f, "FOO.ZIP      Caf\xC3\xA9 menu\r\n"); },
     "utf8-listing", "is written in UTF-8 (line 1)"},
    {"UnixLineEnds",
     [](ImportFixture& f, HostContext&) {
       WriteCleanTree(f, "FOO.ZIP      First\nBAR.ZIP      Second\n");
       f.AddUpload("BAR.ZIP", 300);
     },
     "line-ends", "has 2 line(s) ending in a bare line feed (the first on line 1)"},
    {"ReadOnlyDownloadWithoutCdRomFlag",
     [](ImportFixture& f, HostContext&) {
       WriteCleanTree(f);
       // Read and search permission stay, so the directory still resolves and only writing into it
       // is refused.
       chmod((f.root() + "/FILES").c_str(), 0555);
     },
     "read-only-download",
     "Download directory FILES\\ of area 1 \"Utilities\" is read-only, but the area's CD-ROM flag "
     "is off"},
    {"ReadOnlyListingWithoutCdRomFlag",
     [](ImportFixture& f, HostContext&) {
       WriteCleanTree(f);
       chmod((f.root() + "/FILES/FILES.BBS").c_str(), 0444);
     },
     "read-only-download",
     "Listing FILES\\FILES.BBS of area 1 \"Utilities\" is read-only, but the area's CD-ROM flag "
     "is off: a run takes it for absent"},
    {"ReadOnlyDirFile",
     [](ImportFixture& f, HostContext&) {
       // The known name is OLD padded to 8 characters; it does not match FOO.ZIP, which stays due
       // for import.
       WriteCleanTree(f, "FOO.ZIP      First file\r\n", {"OLD     .ZIP"});
       chmod((f.root() + "/DATA/UTIL.DIR").c_str(), 0444);
     },
     "cannot-write",
     "DATA\\UTIL.DIR cannot be written (read-only): a run ends with error 5 at area 1"},
    {"ReadOnlyExtendedFile",
     [](ImportFixture& f, HostContext&) {
       // The continuation line makes the run need extended descriptions; RunCheck passes that need
       // on in scope.extended_needed.
       WriteCleanTree(f, "FOO.ZIP      First file\r\n             + with a continuation line\r\n");
       WriteFileBytes(f.root() + "/DATA/EXTENDED.DAT", std::string(204, '\0'));
       chmod((f.root() + "/DATA/EXTENDED.DAT").c_str(), 0444);
     },
     "cannot-write", "DATA\\EXTENDED.DAT cannot be written (read-only)"},
    {"ReadOnlyRunLog",
     [](ImportFixture& f, HostContext&) {
       WriteCleanTree(f);
       WriteFileBytes(f.root() + "/MORLEND.LOG", "");
       chmod((f.root() + "/MORLEND.LOG").c_str(), 0444);
     },
     "cannot-write", "MORLEND.LOG cannot be written (read-only): a run ends at once with error 5"},
    {"SameFileTwiceInOneListing",
     [](ImportFixture& f, HostContext&) {
       // The names differ in case only and still count as one file, which the trap shows as
       // FOO.ZIP.
       WriteCleanTree(f, "FOO.ZIP      First\r\nfoo.zip      Again\r\n");
     },
     "duplicate-in-listing", "names FOO.ZIP more than once: a run imports it once for each line"},
    {"LeftoverFileIdInTheWorkDirectory",
     [](ImportFixture& f, HostContext&) {
       SearchWithFrontEnds(f, MakeFrontEnds(f));
       WriteCleanTree(f);
       WriteFileBytes(f.root() + "/TEMP1/FILE_ID.DIZ", "Not this file's text\r\n");
     },
     "stale-file-id", "The work directory TEMP1\\ holds a FILE_ID.DIZ left from earlier"},
    {"RunFailure",
     [](ImportFixture& f, HostContext&) {
       TestArea a;
       // The flag turns an absent listing into a failure: the areas above that have neither flag
       // nor listing give no run-fails trap.
       a.flags = FileAreaRecord::kCdRomFlag;  // due for import, and no listing
       f.WriteBbs({a});
     },
     "run-fails", "A run would end with run-time error 2 at "},
};

INSTANTIATE_TEST_SUITE_P(Table, MorlendCheckTraps, ::testing::ValuesIn(kTrapCases),
                         [](const ::testing::TestParamInfo<TrapCase>& p) {
                           // GoogleTest needs parameter names that are unique and free of blanks
                           // and punctuation, so the names in the table must be too.
                           return std::string(p.param.name);
                         });

// The check takes the run's own decisions: the same verdicts, texts and
// sources that the real run then reports, and it writes nothing.
TEST(MorlendCheck, VerdictsAndTextsEqualTheRunThatFollows) {
  ImportFixture f;
  f.WriteExampleBbs(300, 5000);
  f.AddUpload("OLD.ZIP", 10);
  const std::string before_dir = ReadFileIfExists(f.root() + "/DATA/UTIL.DIR").value_or("");
  // Comes before the real run, which changes the tree the check has to see.
  const CheckResult check = Check(f);
  // This listing holds a duplicate and a missing entry, and neither is a trap.
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(ReadFileIfExists(f.root() + "/DATA/UTIL.DIR").value_or(""), before_dir);
  EXPECT_FALSE(fs::exists(f.root() + "/DATA/EXTENDED.DAT"));
  EXPECT_FALSE(fs::exists(f.root() + "/MORLEND.LOG"));
  EXPECT_TRUE(fs::exists(f.root() + "/FILES/FILES.BBS"));

  TempDir reports;
  MorlendOptions run_options;
  run_options.report = reports.Join("run.json");
  EXPECT_EQ(RunMorlend(f.dos(), f.console(), {}, run_options).status, 0);
  const Json run = Json::parse(ReadFileBytes(run_options.report));
  EXPECT_EQ(run["mode"], "run");
  ASSERT_EQ(run["areas"].size(), 1u);
  // Equality alone would pass if both reports were wrong alike, so fields of the run's report are
  // compared with fixed values too.
  EXPECT_EQ(check.report["areas"][0]["entries"], run["areas"][0]["entries"]);
  EXPECT_EQ(check.report["totals"], run["totals"]);
  const Json& bar = run["areas"][0]["entries"][1];
  EXPECT_EQ(bar["name"], "BAR.ZIP");
  EXPECT_EQ(bar["verdict"], "new");
  EXPECT_EQ(bar["size"], 5000);
  EXPECT_EQ(bar["extended"], Json::array({"more text", "last text", "", ""}));
  EXPECT_EQ(run["areas"][0]["entries"][2]["verdict"], "duplicate");
  EXPECT_EQ(run["areas"][0]["entries"][3]["verdict"], "missing");
}

}  // namespace
}  // namespace mrl

namespace mrl {
namespace {

TEST(RunReport, ARunEndingBeforeAnyAreaStillLeavesAReport) {
  ImportFixture f;
  f.WriteBbs({TestArea{}});
  // Without its configuration the run fails with error 2 before it reaches an area.
  std::filesystem::remove(f.root() + "/MORLEND.CFG");
  TempDir reports;
  MorlendOptions options;
  options.report = reports.Join("run.json");
  HostContext host;
  host.command_line = {"morlend", "--report", options.report, "7"};
  // The status is 0 in spite of the failure because options.exit_status is off; the failure shows
  // in the report's outcome.
  EXPECT_EQ(RunMorlend(f.dos(), f.console(), {"7"}, options, host).status, 0);
  const Json report = Json::parse(ReadFileBytes(options.report));
  EXPECT_EQ(report["report_version"], kReportVersion);
  EXPECT_EQ(report["version"], "1.01");
  EXPECT_EQ(report["mode"], "run");
  // The fixture's clock stands still, so start and end are equal and can be compared as fixed
  // text.
  EXPECT_EQ(report["started"], "1994-06-15T09:05:03");
  EXPECT_EQ(report["ended"], "1994-06-15T09:05:03");
  EXPECT_EQ(report["command_line"], Json(host.command_line));
  EXPECT_EQ(report["directory"], f.root());
  // Uploader and listing come from the arguments, so they are known although the configuration
  // could not be read.
  EXPECT_EQ(report["uploader"], 7);
  EXPECT_EQ(report["listing"], "FILES.BBS");
  EXPECT_EQ(report["outcome"]["status"], "failed");
  EXPECT_EQ(report["outcome"]["code"], 2);
  EXPECT_EQ(report["outcome"]["current_file"], "MORLEND.CFG");
  EXPECT_TRUE(report["areas"].empty());
  EXPECT_EQ(report["totals"], Json({{"uploaded", 0}, {"duplicates", 0}, {"missing", 0}}));
  EXPECT_EQ(report["summary"], "0 file(s) uploaded and 0 duplicate(s).");
}

}  // namespace
}  // namespace mrl
