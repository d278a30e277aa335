#include "import/import_session.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "import/morlend_app.h"
#include "report/report_json.h"
#include "testing/files.h"
#include "testing/import_fixture.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;

// One case per option a run takes: the tree it needs, the command line,
// and what the check's report must show of it.
struct OptionCase {
  const char* option;  // as the usage names it; "" for the operands
  const char* label;
  std::vector<std::string> words;  // the command line; "{root}" is the tree
  std::function<void(ImportFixture&)> tree;
  std::function<void(const Json& report)> shows;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.label; }

// FOO.ZIP in area 1 (download path as given), listed in FILES.BBS.
void OneUpload(ImportFixture& f, const std::string& download = "FILES\\") {
  TestArea area;
  area.download = download;
  f.WriteBbs({area});
  f.AddUpload("FOO.ZIP", 300);
  f.WriteListing("FOO.ZIP      First file\r\n");
}

const OptionCase kOptionCases[] = {
    {"",
     "UploaderAndListingOperands",
     {"7", "NEW.LST"},
     [](ImportFixture& f) {
       OneUpload(f);
       f.WriteListing("FOO.ZIP      Named listing\r\n", "FILES", "NEW.LST");
     },
     [](const Json& r) {
       EXPECT_EQ(r["uploader"], 7);
       EXPECT_EQ(r["listing"], "NEW.LST");
       EXPECT_EQ(r["areas"][0]["entries"][0]["description"], "Named listing");
     }},
    {"--drive",
     "DriveMapsTheDownloadPath",
     {"--drive", "D={root}"},
     [](ImportFixture& f) { OneUpload(f, "D:\\FILES\\"); },
     [](const Json& r) { EXPECT_EQ(r["areas"][0]["entries"][0]["verdict"], "new"); }},
    {"--layout",
     "LayoutNamedForATreeOfNoKnownSize",
     {"--layout", "pre"},
     [](ImportFixture& f) {
       OneUpload(f);
       std::string dat = ReadFileBytes(f.root() + "/RENEGADE.DAT");
       dat.resize(12000, '\0');
       WriteFileBytes(f.root() + "/RENEGADE.DAT", dat);
     },
     [](const Json& r) { EXPECT_EQ(r["layout"], "pre"); }},
    {"--archiver-timeout",
     "ArchiverThatHangsIsEndedByTheBound",
     {"--archiver-timeout", "1"},
     [](ImportFixture& f) {
       const std::string hangs = f.root() + "/HANGS.SH";
       // Well inside the default bound, well past the one given.
       WriteFileBytes(hangs, "#!/bin/sh\nexec sleep 5\n");
       chmod(hangs.c_str(), 0755);
       f.config.SetSearchFileId(1);
       f.config.SetPkunzipPath(hangs);
       fs::create_directories(f.root() + "/TEMP1");
       OneUpload(f);
       WriteFileBytes(f.root() + "/FILES/FOO.ZIP", "PK\x03\x04 not much of an archive");
     },
     [](const Json& r) {
       EXPECT_EQ(r["areas"][0]["entries"][0]["archiver"]["outcome"], "timed-out");
     }},
};

// Options that do not shape what a run reads, decides or writes: they
// choose the mode or what is printed at the end (--user is taken before
// the run starts, by the program's main).
const std::set<std::string> kNotShapingTheRun = {"--check", "--exit-status", "--quiet", "--report",
                                                 "--help",  "--version",     "--user"};

class SessionOptions : public ::testing::TestWithParam<OptionCase> {};

// The check and the run come from one assembly: every option changes the
// check's report as it changes the run's.
TEST_P(SessionOptions, ChangeTheCheckAsTheyChangeTheRun) {
  const OptionCase& c = GetParam();
  ImportFixture f;
  c.tree(f);
  TempDir reports;
  Json report[2];
  for (const bool check : {true, false}) {  // the check first: it writes nothing
    std::vector<std::string> words;
    for (std::string w : c.words) {
      const size_t at = w.find("{root}");
      if (at != std::string::npos) w.replace(at, 6, f.root());
      words.push_back(w);
    }
    HostOptions host_options;
    MorlendOptions options;
    CommandLine command_line("morlend");
    AddMorlendOptions(command_line, &host_options, &options, RealFileSystem());
    std::vector<std::string> operands;
    std::string error;
    ASSERT_EQ(command_line.Parse(words, &operands, &error), CommandLine::Outcome::kRun) << error;
    options.check = check;
    options.report = reports.Join(check ? "check.json" : "run.json");
    std::ostringstream out, err;
    HostContext host;
    host.out = &out;
    host.err = &err;
    host.scratch_base = reports.path();
    Dos dos(RealFileSystem(), f.clock(), host_options.drives);
    RunMorlend(dos, f.console(), operands, options, host);
    const auto text = ReadFileIfExists(options.report);
    ASSERT_TRUE(text) << c.label << (check ? " check: " : " run: ") << out.str() << err.str();
    report[check] = Json::parse(*text);
  }
  const Json& checked = report[1];
  SCOPED_TRACE(c.label);
  c.shows(checked);
  for (const char* field : {"uploader", "listing", "layout", "areas", "totals"}) {
    EXPECT_EQ(checked[field], report[0][field]) << field;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SessionOptions, ::testing::ValuesIn(kOptionCases),
                         [](const ::testing::TestParamInfo<OptionCase>& p) {
                           return std::string(p.param.label);
                         });

// An option added to the usage needs a case above, or a place among those
// that do not shape the run.
TEST(SessionOptions, EveryOptionOfTheUsageHasACase) {
  std::set<std::string> covered = kNotShapingTheRun;
  for (const OptionCase& c : kOptionCases) covered.insert(c.option);
  const std::string usage = MorlendUsage();
  const std::regex option("--[a-z][a-z-]*");
  for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option);
       it != std::sregex_iterator(); ++it) {
    EXPECT_TRUE(covered.count(it->str())) << it->str() << " has no case";
  }
}

}  // namespace
}  // namespace mrl
