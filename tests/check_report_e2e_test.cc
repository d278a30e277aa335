// morlend --check and --report as a SysOp's script uses them: the check
// touches nothing and foretells the run; the report is whole JSON however
// the run ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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
  for (auto it = std::sregex_iterator(text.begin(), text.end(), summary);
       it != std::sregex_iterator(); ++it) {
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
    out.push_back(
        {{"number", area["number"]}, {"outcome", area["outcome"]}, {"entries", area["entries"]}});
  }
  return out;
}

// Waits (up to 30 s) until the process holds the file open for reading
// (before its exec it still holds the test's own descriptors).
bool WaitUntilOpenedForReadingBy(int pid, const std::string& path) {
  const std::string proc = "/proc/" + std::to_string(pid);
  for (int i = 0; i < 3000; ++i) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(proc + "/fd", ec)) {
      if (fs::read_symlink(entry.path(), ec) != path) continue;
      const std::string info =
          ReadFileIfExists(proc + "/fdinfo/" + entry.path().filename().string()).value_or("");
      const size_t flags = info.find("flags:");
      if (flags != std::string::npos && (std::stoul(info.substr(flags + 6), nullptr, 8) & 3) == 0) {
        return true;
      }
    }
    usleep(10000);
  }
  return false;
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
  const ProcessResult check =
      RunProcess({"/usr/bin/env", "TMPDIR=" + scratch, BuiltProgram("morlend"), "--check",
                  "--report", t.Join("check.json")},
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
    EXPECT_NE(check.output.find("  new        DOORGAME.ZIP  FILE_ID.DIZ  Dungeon Door 3.0"),
              std::string::npos)
        << check.output;
  }

  const ProcessResult run =
      RunProcess({BuiltProgram("morlend"), "--report", t.Join("run.json")}, bbs);
  EXPECT_EQ(run.status, 0) << run.output;
  const Json done = ReadReport(t.Join("run.json"));
  EXPECT_EQ(done["outcome"]["status"], "completed");
  EXPECT_EQ(Decisions(foretold), Decisions(done));
  EXPECT_EQ(foretold["totals"], done["totals"]);
  const auto [uploaded, duplicates] = ExpectTotalsOfSummary(done, run.output);
  EXPECT_EQ(done["summary"], std::to_string(uploaded) + " file(s) uploaded and " +
                                 std::to_string(duplicates) + " duplicate(s).");
  int sources_from_file_id = 0;
  for (const Json& area : done["areas"]) {
    for (const Json& e : area["entries"])
      sources_from_file_id += e["source"] == "FILE_ID.DIZ" ? 1 : 0;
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
  EXPECT_NE(
      check.output.find("Trap: Download directory FILES\\ of area 1 \"Read-only\" is read-only"),
      std::string::npos)
      << check.output;

  const ProcessResult run =
      RunProcess({BuiltProgram("morlend"), "--report", t.Join("failed.json")}, root);
  EXPECT_EQ(run.status, 0) << run.output;
  std::smatch m;
  // The failure line on stderr (the screen's own wraps at 80 columns).
  ASSERT_TRUE(std::regex_search(run.output, m,
                                std::regex("run-time error 5 at ([0-9A-F]{4}:[0-9A-F]{4})\\)")))
      << run.output;
  const Json report = ReadReport(t.Join("failed.json"));
  EXPECT_EQ(report["outcome"]["status"], "failed");
  EXPECT_EQ(report["outcome"]["code"], 5);
  EXPECT_EQ(report["outcome"]["error_location"], m[1].str());
  EXPECT_EQ(report["outcome"]["message"],
            "Morlend detected run-time error 5 at " + m[1].str() + ".");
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
  const int pid =
      StartProcess({BuiltProgram("morlend"), "--report", report_path}, root, t.Join("out.txt"));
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
  const ProcessResult run =
      RunProcess({BuiltProgram("morlend"), "--report", t.Join("no/such/dir/r.json")}, root);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("morlend: cannot write the report " + t.Join("no/such/dir/r.json")),
            std::string::npos)
      << run.output;
  const ProcessResult usage = RunProcess({BuiltProgram("morlend"), "--report"}, root);
  EXPECT_EQ(usage.status, 2) << usage.output;
}

// An upload whose archiver times out, one whose archiver exits 3, one whose
// archiver is missing, one whose archiver leaves its FILE_ID.DIZ: the
// report and the check tell each; MORLEND.LOG stays as it was.
TEST(RunReport, EachUploadsArchiverOutcomeIsReported) {
  TempDir t;
  ASSERT_EQ(chmod(t.path().c_str(), 0755), 0);
  const std::string root = t.Join("bbs");
  BbsTree bbs(root);
  WriteBbsWithAreas(bbs, {{"Files", "FILES", "FILES\\"}});
  fs::create_directories(root + "/TEMP1");
  const auto script = [&](const std::string& name, const std::string& body) {
    const std::string path = t.Join(name);
    WriteFileBytes(path, "#!/bin/sh\n" + body + "\n");
    chmod(path.c_str(), 0755);
    return path;
  };
  ConfigRecord config = ConfigRecord::Default();
  config.SetSearchFileId(1);
  // ZIP: sleeps past the bound; ARJ: exits 3; LHA: missing.
  config.SetPkunzipPath(script("SLOW.SH", "exec sleep 30"));
  config.SetArjPath(script("FAILS.SH", "exit 3"));
  config.SetLhaPath(t.Join("NO-SUCH-ARCHIVER"));
  bbs.WriteConfig(config);
  bbs.WriteFile("FILES\\SLOW.ZIP", "PK\x03\x04 not much of an archive");
  bbs.WriteFile("FILES\\FAILS.ARJ", "\x60\xEA not much of an archive");
  bbs.WriteFile("FILES\\GONE.LZH", "xx-lh5- not much of an archive");
  bbs.WriteUpload("FILES\\PLAIN.TXT", 10);
  const std::string listing =
      "SLOW.ZIP     Slow\r\nFAILS.ARJ    Fails\r\nGONE.LZH     Gone\r\n"
      "PLAIN.TXT    Plain\r\n";
  bbs.WriteFile("FILES\\FILES.BBS", listing);

  struct Expected {
    const char* name;
    Json archiver;  // null: no archiver for it
    const char* check_line;
  };
  const Expected expected[] = {
      {"SLOW.ZIP",
       {{"outcome", "timed-out"},
        {"exit_status", nullptr},
        {"signal", nullptr},
        {"error", nullptr},
        {"file_id_taken", false}},
       "archiver: ended by the time bound"},
      {"FAILS.ARJ",
       {{"outcome", "exit-status"},
        {"exit_status", 3},
        {"signal", nullptr},
        {"error", nullptr},
        {"file_id_taken", false}},
       "archiver: exit status 3"},
      {"GONE.LZH",
       {{"outcome", "not-started"},
        {"exit_status", nullptr},
        {"signal", nullptr},
        {"error", 2},
        {"file_id_taken", false}},
       "archiver: failed to start (run-time error 2)"},
      {"PLAIN.TXT", nullptr, nullptr},
  };
  for (const bool check : {true, false}) {
    const std::string report = t.Join(check ? "check.json" : "run.json");
    std::vector<std::string> argv = {BuiltProgram("morlend"), "--archiver-timeout", "1", "--report",
                                     report};
    if (check) argv.push_back("--check");
    const ProcessResult r = RunProcess(argv, root);
    const Json doc = ReadReport(report);
    ASSERT_EQ(doc["areas"].size(), 1u) << r.output;
    const Json& entries = doc["areas"][0]["entries"];
    ASSERT_EQ(entries.size(), 4u) << r.output;
    for (size_t i = 0; i < 4; ++i) {
      const std::string label = std::string(check ? "check " : "run ") + expected[i].name;
      EXPECT_EQ(entries[i]["archiver"], expected[i].archiver) << label;
      if (check && expected[i].check_line != nullptr) {
        EXPECT_NE(r.output.find(expected[i].check_line), std::string::npos) << label << r.output;
      }
    }
  }
  const std::string log = bbs.ReadFile("MORLEND.LOG");
  EXPECT_EQ(log.find("archiver"), std::string::npos) << log;
}

// The report as a shell redirection would write it: standard output, a
// FIFO read by jq, /dev/stdout (root's link staying a link), a link to a
// file, a directory refused with the run's status kept.
TEST(RunReport, GoesWhereARedirectionWould) {
  TempDir t;
  const std::string root = t.Join("bbs");
  BbsTree bbs(root);
  WriteBbsWithAreas(bbs, {{"Files", "FILES", "FILES\\"}});
  bbs.WriteConfig();
  const std::string morlend = BuiltProgram("morlend");
  fs::create_directories(t.Join("reports"));
  // Run as root, MORLEND becomes the tree's user: a pipe root made (0600)
  // is still written, as a shell's redirection would be.
  if (geteuid() == 0) {
    ASSERT_EQ(chmod(t.path().c_str(), 0755), 0);
    for (const auto& entry : fs::recursive_directory_iterator(t.Join("bbs"))) {
      ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(lchown(t.Join("bbs").c_str(), 65534, 65534), 0);
    ASSERT_EQ(lchown(t.Join("reports").c_str(), 65534, 65534), 0);
  }

  // "-": the check's lines, then the document, on standard output.
  ProcessResult r = RunProcess({morlend, "--check", "--report", "-"}, root);
  EXPECT_EQ(r.status, 0) << r.output;
  const size_t json_start = r.output.find("{\n");
  ASSERT_NE(json_start, std::string::npos) << r.output;
  EXPECT_EQ(Json::parse(r.output.substr(json_start))["mode"], "check");

  // A FIFO read by jq.
  if (HaveCommand("jq")) {
    const std::string fifo = t.Join("report.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string jq_out = t.Join("jq.out");
    // Held open both ways until MORLEND is done, so jq's open and
    // MORLEND's meet whichever comes first, and jq's end of file comes
    // only after MORLEND's report.
    const int held = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const int jq = StartProcess({"jq", "-r", ".mode", fifo}, t.path(), jq_out);
    ASSERT_TRUE(WaitUntilOpenedForReadingBy(jq, fifo));
    r = RunProcess({morlend, "--check", "--report", fifo}, root);
    close(held);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(WaitProcess(jq), 0);
    EXPECT_EQ(ReadFileBytes(jq_out), "check\n");
    struct stat st;
    EXPECT_TRUE(lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  }

  // A shell's process substitution, read by jq.
  if (HaveCommand("jq") && HaveCommand("bash")) {
    r = RunProcess({"bash", "-c",
                    ShellQuote(morlend) + " --check --report >(jq -r .mode >" +
                        ShellQuote(t.Join("jq2.out")) + ") >/dev/null; wait"},
                   root);
    EXPECT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(WaitForFile(t.Join("jq2.out"), 6));
    EXPECT_EQ(ReadFileBytes(t.Join("jq2.out")), "check\n");
  }

  // /dev/stdout, a pipe here, written straight; the link stays.
  struct stat before;
  ASSERT_EQ(lstat("/dev/stdout", &before), 0);
  r = RunProcess({"sh", "-c", ShellQuote(morlend) + " --report /dev/stdout | cat"}, root);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("\"report_version\""), std::string::npos) << r.output;
  struct stat after;
  ASSERT_EQ(lstat("/dev/stdout", &after), 0);
  EXPECT_EQ(S_ISLNK(after.st_mode), S_ISLNK(before.st_mode));
  EXPECT_EQ(after.st_ino, before.st_ino);
  // A file there: replaced as a link's file is (the test's capture is the
  // file, so it then holds the report alone).
  if (geteuid() != 0) {
    r = RunProcess({morlend, "--report", "/dev/stdout"}, root);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.rfind("{\n", 0), 0u) << r.output;
  }

  // A link: its file replaced in its own directory, the link kept.
  WriteFileBytes(t.Join("reports/last.json"), "old");
  ASSERT_EQ(symlink(t.Join("reports/last.json").c_str(), t.Join("report.json").c_str()), 0);
  r = RunProcess({morlend, "--report", t.Join("report.json")}, root);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(fs::is_symlink(t.Join("report.json")));
  EXPECT_EQ(ReadReport(t.Join("reports/last.json"))["mode"], "run");

  // A directory: one line on stderr, the status as without the report.
  fs::create_directories(t.Join("dir"));
  r = RunProcess({morlend, "--check", "--report", t.Join("dir")}, root);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(
      r.output.find("morlend: cannot write the report " + t.Join("dir") + ": Is a directory\n"),
      std::string::npos)
      << r.output;
  EXPECT_TRUE(fs::is_empty(t.Join("dir")));
}

}  // namespace
}  // namespace mrl
