// morlend --check and --report as a SysOp's script uses them: the check
// touches nothing and foretells the run; the report is whole JSON however
// the run ends.
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "report/report_json.h"
#include "testing/files.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "tests/e2e_bbs.h"
#include "tools/bbs_tree.h"
#include "tools/sample_bbs.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;

// Every entry of a tree with its kind, mode, size, modification time (to
// the nanosecond) and, for a file, its bytes.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  return TreeState(root, kEntryMode | kEntrySize | kEntryTime | kEntryBytes);
}

// A report read the way a script would: python3 -m json.tool (or jq) must
// take it, then it is parsed here.
Json ReadReport(const std::string& path) {
  if (HaveCommand("python3")) {
    const ProcessResult tool = RunProcess({"python3", "-m", "json.tool", path});
    EXPECT_EQ(tool.status, 0) << tool.output;
  } else if (HaveCommand("jq")) {
    const ProcessResult tool = RunProcess({"jq", ".", path});
    EXPECT_EQ(tool.status, 0) << tool.output;
  }
  EXPECT_FALSE(fs::exists(path + ".partial"));
  return Json::parse(ReadFileBytes(path));
}

// "12 file(s) uploaded and 3 duplicate(s)." as the two numbers.
std::pair<int, int> SummaryCounts(const std::string& text) {
  std::smatch m;
  const std::regex summary("(\\d+) file\\(s\\) uploaded and (\\d+) duplicate\\(s\\)\\.");
  std::string last;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), summary); it != std::sregex_iterator(); ++it) {
    last = it->str();
  }
  if (!std::regex_search(last, m, summary)) return {-1, -1};
  return {std::stoi(m[1]), std::stoi(m[2])};
}

// The report's totals are the last summary line of `text` (the screen or
// MORLEND.LOG); gives that line's two numbers.
std::pair<int, int> ExpectTotalsOfSummary(const Json& report, const std::string& text) {
  const std::pair<int, int> counts = SummaryCounts(text);
  EXPECT_EQ(report["totals"]["uploaded"], counts.first);
  EXPECT_EQ(report["totals"]["duplicates"], counts.second);
  return counts;
}

// What the check and the run must agree on, area by area.
Json Decisions(const Json& report) {
  Json out = Json::array();
  for (const Json& area : report["areas"]) {
    out.push_back({{"number", area["number"]}, {"outcome", area["outcome"]}, {"entries", area["entries"]}});
  }
  return out;
}

class CheckOnSample : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(WithAndWithoutArchives, CheckOnSample, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "SearchFileIdWithFrontEnds" : "SearchOff");
                         });

TEST_P(CheckOnSample, TouchesNothingAndForetellsTheRun) {
  TempDir t;
  const std::string bbs = t.Join("bbs");
  const std::string scratch = t.Join("scratch");
  fs::create_directories(scratch);
  SampleOptions sample;
  if (GetParam()) sample.archivers = BuildDir() + "/archivers";
  MakeSampleBbs(bbs, sample);

  const auto before = Snapshot(bbs);
  const ProcessResult check = RunProcess(
      {"/usr/bin/env", "TMPDIR=" + scratch, BuiltProgram("morlend"), "--check", "--report", t.Join("check.json")},
      bbs);
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("No traps found.\n"), std::string::npos) << check.output;
  EXPECT_EQ(check.output.find("Trap: "), std::string::npos);
  EXPECT_EQ(Snapshot(bbs), before);
  // The private directory is gone again.
  EXPECT_TRUE(fs::is_empty(scratch));
  const Json foretold = ReadReport(t.Join("check.json"));
  EXPECT_EQ(foretold["mode"], "check");
  if (GetParam()) {
    EXPECT_NE(check.output.find("  new        DOORGAME.ZIP  FILE_ID.DIZ  Dungeon Door 3.0"), std::string::npos)
        << check.output;
  }

  const ProcessResult run = RunProcess({BuiltProgram("morlend"), "--report", t.Join("run.json")}, bbs);
  EXPECT_EQ(run.status, 0) << run.output;
  const Json done = ReadReport(t.Join("run.json"));
  EXPECT_EQ(done["outcome"]["status"], "completed");
  EXPECT_EQ(Decisions(foretold), Decisions(done));
  EXPECT_EQ(foretold["totals"], done["totals"]);
  const auto [uploaded, duplicates] = ExpectTotalsOfSummary(done, run.output);
  EXPECT_EQ(done["summary"], std::to_string(uploaded) + " file(s) uploaded and " + std::to_string(duplicates) +
                                 " duplicate(s).");
  int sources_from_file_id = 0;
  for (const Json& area : done["areas"]) {
    for (const Json& e : area["entries"]) sources_from_file_id += e["source"] == "FILE_ID.DIZ" ? 1 : 0;
  }
  EXPECT_EQ(sources_from_file_id, GetParam() ? 3 : 0);
}

// A listing imported into an area whose directory is read-only while its
// CD-ROM flag is clear: the run fails with 5 as it deletes the listing.
TEST(RunReport, FailedRunGivesItsCodeAndLocation) {
  TempDir t;
  const std::string root = t.Join("bbs");
  BbsTree bbs(root);
  WriteBbsWithAreas(bbs, {{"Read-only", "RO", "FILES\\"}});
  ConfigRecord config = ConfigRecord::Default();
  config.SetNotifySysOp(0);
  bbs.WriteConfig(config);
  bbs.WriteUpload("FILES\\FOO.ZIP", 1234);
  bbs.WriteFile("FILES\\FILES.BBS", "FOO.ZIP      First file\r\n");
  ASSERT_EQ(chmod((root + "/FILES").c_str(), 0555), 0);

  const ProcessResult check = RunProcess({BuiltProgram("morlend"), "--check"}, root);
  EXPECT_EQ(check.status, 1) << check.output;
  EXPECT_NE(check.output.find("Trap: Download directory FILES\\ of area 1 \"Read-only\" is read-only"),
            std::string::npos)
      << check.output;

  const ProcessResult run = RunProcess({BuiltProgram("morlend"), "--report", t.Join("failed.json")}, root);
  EXPECT_EQ(run.status, 0) << run.output;
  std::smatch m;
  // The failure line on stderr (the screen's own wraps at 80 columns).
  ASSERT_TRUE(std::regex_search(run.output, m, std::regex("run-time error 5 at ([0-9A-F]{4}:[0-9A-F]{4})\\)")))
      << run.output;
  const Json report = ReadReport(t.Join("failed.json"));
  EXPECT_EQ(report["outcome"]["status"], "failed");
  EXPECT_EQ(report["outcome"]["code"], 5);
  EXPECT_EQ(report["outcome"]["error_location"], m[1].str());
  EXPECT_EQ(report["outcome"]["message"], "Morlend detected run-time error 5 at " + m[1].str() + ".");
  ASSERT_EQ(report["areas"].size(), 1u);
  EXPECT_EQ(report["areas"][0]["outcome"], "failed");
  EXPECT_EQ(report["areas"][0]["entries"][0]["verdict"], "new");
  EXPECT_EQ(ExpectTotalsOfSummary(report, run.output).first, 1);
}

TEST(RunReport, RunStoppedBySigtermReportsWhatItDid) {
  TempDir t;
  const std::string root = t.Join("bbs");
  BbsTree bbs(root);
  const int kFiles = 3000;
  WriteBigArea(
      bbs, kFiles, [](int i) { return 10 + i % 50; },
      [](int i) { return "Caf\x82 number " + std::to_string(i); });
  const std::string dir = root + "/DATA/BIG.DIR";
  const std::string report_path = t.Join("stopped.json");
  const int pid = StartProcess({BuiltProgram("morlend"), "--report", report_path}, root, t.Join("out.txt"));
  WaitForEntries(dir, 20);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitProcess(pid), 0);

  const size_t imported = bbs.ReadDir("BIG").size();
  RecordProperty("imported_before_signal", static_cast<int>(imported));
  const Json report = ReadReport(report_path);
  ExpectTotalsOfSummary(report, bbs.ReadFile("MORLEND.LOG"));
  EXPECT_EQ(report["totals"]["uploaded"], imported);
  if (imported < static_cast<size_t>(kFiles)) {
    EXPECT_EQ(report["outcome"]["status"], "break");
    EXPECT_EQ(report["outcome"]["code"], 255);
    EXPECT_EQ(report["outcome"]["error_location"], "0000:0000");
    EXPECT_EQ(report["areas"][0]["outcome"], "failed");
  }
  // Each imported entry is in the report, its text from code page 437.
  size_t reported_new = 0;
  for (const Json& e : report["areas"][0]["entries"]) reported_new += e["verdict"] == "new" ? 1 : 0;
  EXPECT_EQ(reported_new, imported);
  EXPECT_EQ(report["areas"][0]["entries"][0]["description"], "Caf\xC3\xA9 number 0");
}

TEST(RunReport, AReportThatCannotBeWrittenIsSaidOnStderr) {
  TempDir t;
  const std::string root = t.Join("bbs");
  BbsTree bbs(root);
  WriteBbsWithAreas(bbs, {{"Files", "FILES", "FILES\\"}});
  bbs.WriteConfig();
  const ProcessResult run = RunProcess({BuiltProgram("morlend"), "--report", t.Join("no/such/dir/r.json")}, root);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("morlend: cannot write the report " + t.Join("no/such/dir/r.json")), std::string::npos)
      << run.output;
  const ProcessResult usage = RunProcess({BuiltProgram("morlend"), "--report"}, root);
  EXPECT_EQ(usage.status, 2) << usage.output;
}

}  // namespace
}  // namespace mrl
