// The command-line convention of the three programs and the sample maker,
// run as processes: help, version, "--", unknown options, a negative
// uploader number, a bad --drive; a refused command line leaves the BBS
// tree untouched, and so do a help or version that cannot be written. Then
// the stderr line and --exit-status of failed runs, and --quiet.
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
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

// Builds a fresh tree whose two listings each name a different upload: FILES.BBS names FOO.ZIP and
// -x names BAR.ZIP. A test can thus tell which listing a run took by the entry it made and the
// listing it left behind.
void MakeTree(BbsTree& bbs) {
  WriteBbsWithAreas(bbs, {{"Utilities", "UTIL", "FILES\\"}});
  bbs.WriteConfig();
  bbs.WriteUpload("FILES\\FOO.ZIP", 1234);
  bbs.WriteUpload("FILES\\BAR.ZIP", 99);
  bbs.WriteFile("FILES\\FILES.BBS", "FOO.ZIP      First file\r\n");
  bbs.WriteFile("FILES\\-x", "BAR.ZIP      Named by a dash\r\n");
}

// Every entry of the tree with its size and modification time.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  return TreeState(root, kEntrySize | kEntryTime);
}

struct Outputs {
  int status;
  std::string out, err;
};

// A missing file reads as "", so a caller cannot tell it from an empty one.
std::string Slurp(const std::string& path) { return ReadFileIfExists(path).value_or(""); }

// Runs a program in dir with stdout and stderr kept apart (in scratch).
Outputs RunSplit(const std::vector<std::string>& argv, const std::string& dir,
                 const std::string& scratch, const std::string& env = "") {
  // env goes in unquoted so that the shell sees an assignment; it must be in shell form already,
  // such as A=1. The words of argv are quoted one by one and reach the program unchanged.
  std::string command = env.empty() ? "" : env + " ";
  for (const auto& a : argv) command += ShellQuote(a) + " ";
  // The captures go to scratch, not dir: files made in dir would show up in a Snapshot of the tree
  // and look like changes by the program.
  command += ">" + ShellQuote(scratch + "/out") + " 2>" + ShellQuote(scratch + "/err");
  ProcessResult r = RunProcess({"/bin/sh", "-c", command}, dir);
  return Outputs{r.status, Slurp(scratch + "/out"), Slurp(scratch + "/err")};
}

// Counts line ends, not lines begun: "a\n" gives 1, "" and "a" both give 0. A result of 1
// therefore also shows that a newline was written.
int Lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

TEST(CommandLine, TableOfCasesForEveryProgram) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    int status;
    std::string out_start;  // stdout holds this ("": stdout empty)
    std::string err;        // stderr exactly, "$" marking any one line
    // Set for help and version as well as for errors. False only leaves the tree unchecked; it
    // does not demand a change.
    bool refused;           // nothing may change in the BBS tree
  };
  const std::string no_dir = "C=/nonexistent/mrl-no-such-dir";
  // Status 2 marks a command line that was turned down, status 1 a failure after it was accepted.
  // For mrllist, "-x" gives 2 as an unknown option, while "--", "-x" gives 1 because the word is
  // then an operand that leads to an error. The same "-5" is taken by morlend and refused by
  // mrllist and mrlcfg.
  const std::vector<Case> cases = {
      {"morlend", {"-h"}, 0, "Usage: morlend", "", true},
      {"morlend", {"--help"}, 0, "Usage: morlend", "", true},
      {"morlend", {"-V"}, 0, "Morlend version 1.01\n", "", true},
      {"morlend", {"--version"}, 0, "Morlend version 1.01\n", "", true},
      {"morlend", {"-x"}, 2, "", "morlend: unknown option '-x' (try 'morlend --help')\n", true},
      {"morlend", {"--frobnicate", "7"}, 2, "", "$", true},
      {"morlend",
       {"--drive", no_dir},
       2,
       "",
       "morlend: --drive " + no_dir + ": no such directory (try 'morlend --help')\n",
       true},
      {"morlend", {"--drive"}, 2, "", "$", true},
      {"morlend", {"-5"}, 0, "Morlend version 1.01", "", false},
      // Past the uploader numbers still an operand (then the listing's name), not an option.
      {"morlend", {"-32769"}, 0, "Morlend version 1.01", "", false},
      {"morlend", {"--archiver-timeout", "0"}, 2, "", "$", true},
      {"morlend", {"--archiver-timeout=5x"}, 2, "", "$", true},
      {"morlend", {"--archiver-timeout"}, 2, "", "$", true},
      {"morlend", {"--archiver-timeout=5"}, 0, "Morlend version 1.01", "", false},
      {"morlend", {"--", "-x"}, 0, "Morlend version 1.01", "", false},
      {"mrllist", {"-h"}, 0, "Usage: mrllist", "", true},
      {"mrllist", {"--version"}, 0, "mrllist version 1.01\n", "", true},
      {"mrllist", {"-V"}, 0, "mrllist version 1.01\n", "", true},
      {"mrllist", {"-x"}, 2, "", "mrllist: unknown option '-x' (try 'mrllist --help')\n", true},
      {"mrllist", {"-5"}, 2, "", "$", true},
      {"mrllist", {"--drive=" + no_dir}, 2, "", "$", true},
      {"mrllist", {"--", "-x"}, 1, "", "$", true},
      {"mrllist", {"--raw", "--", "UTIL"}, 0, "Utilities", "", true},
      {"mrlcfg", {"-h"}, 0, "Usage: mrlcfg", "", true},
      {"mrlcfg", {"--help"}, 0, "Usage: mrlcfg", "", true},
      {"mrlcfg", {"-V"}, 0, "Morlend Configuration", "", true},
      {"mrlcfg", {"-x"}, 2, "", "mrlcfg: unknown option '-x' (try 'mrlcfg --help')\n", true},
      {"mrlcfg",
       {"foo"},
       2,
       "",
       "mrlcfg: takes no arguments, got 'foo' (try 'mrlcfg --help')\n",
       true},
      {"mrlcfg", {"-5"}, 2, "", "$", true},
      {"mrlcfg", {"--", "-x"}, 2, "", "$", true},
      {"mrlcfg", {"--drive", no_dir}, 2, "", "$", true},
      // Not a terminal: refused before anything is read.
      {"mrlcfg", {}, 1, "", "$", true},
      {"make-sample-bbs", {"-h", "NEW"}, 0, "Usage: make-sample-bbs", "", true},
      {"make-sample-bbs", {"--help"}, 0, "Usage: make-sample-bbs", "", true},
      {"make-sample-bbs", {"-V", "NEW"}, 0, "make-sample-bbs version 1.01\n", "", true},
      {"make-sample-bbs", {"--version"}, 0, "make-sample-bbs version 1.01\n", "", true},
      {"make-sample-bbs",
       {"-x", "NEW"},
       2,
       "",
       "make-sample-bbs: unknown option '-x' (try 'make-sample-bbs --help')\n",
       true},
      {"make-sample-bbs", {}, 2, "", "$", true},
      {"make-sample-bbs", {"NEW", "OTHER"}, 2, "", "$", true},
      {"make-sample-bbs", {"--archivers=", "NEW"}, 2, "", "$", true},
      {"make-sample-bbs", {"--", "-x"}, 0, "Sample BBS written to -x\n", "", false},
  };
  for (const Case& c : cases) {
    // Each case gets its own tree, since the accepted morlend runs import uploads and would alter
    // what the next case starts from.
    TempDir t, scratch;
    BbsTree bbs(t.path());
    MakeTree(bbs);
    std::string shown = c.program;
    for (const auto& a : c.args) shown += " " + a;
    SCOPED_TRACE(shown);
    // Taken after MakeTree and before the program starts, so that a difference can come only from
    // the run.
    const auto before = Snapshot(t.path());
    std::vector<std::string> argv{BuiltProgram(c.program)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const Outputs r = RunSplit(argv, t.path(), scratch.path());
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (c.out_start.empty()) {
      EXPECT_EQ(r.out, "");
    } else {
      // The text may stand anywhere in stdout, so output before or after it does not matter.
      EXPECT_NE(r.out.find(c.out_start), std::string::npos) << r.out;
    }
    // With "$" the wording is free but the shape is not: one line end, and the program's name with
    // a colon in front. The case mrlcfg "-5" passes with whatever reason follows "mrlcfg: ".
    if (c.err == "$") {
      EXPECT_EQ(Lines(r.err), 1) << r.err;
      EXPECT_TRUE(r.err.starts_with(c.program + ": ")) << r.err;
    } else {
      EXPECT_EQ(r.err, c.err);
    }
    if (c.refused) {
      EXPECT_EQ(Snapshot(t.path()), before);
    }
  }
}

// Help or version into a full device: status 1, one line on stderr, and
// nothing else done (not even the sample the operand asks for).
TEST(CommandLine, HelpOrVersionThatCannotBeWrittenFails) {
  // Writes to /dev/full fail with ENOSPC, which gives the "No space left on device" expected
  // below.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const std::string program : {"morlend", "mrlcfg", "mrllist", "make-sample-bbs"}) {
    for (const std::string option : {"-h", "--help", "-V", "--version"}) {
      SCOPED_TRACE(program + " " + option);
      TempDir t, scratch;
      BbsTree bbs(t.path());
      MakeTree(bbs);
      const auto before = Snapshot(t.path());
      // Only stdout goes to the full device; stderr must stay writable, as the error line is read
      // from it. NEW is a relative name, so anything made for it would land in t and show in the
      // second Snapshot.
      const std::string command = ShellQuote(BuiltProgram(program)) + " " + option +
                                  " NEW >/dev/full 2>" + ShellQuote(scratch.Join("err"));
      const ProcessResult r = RunProcess({"/bin/sh", "-c", command}, t.path());
      EXPECT_EQ(r.status, 1);
      // Among these four options the letter h occurs only in -h and --help; "--version" has none.
      // Another option added to the loop must keep to that or this choice goes wrong.
      const std::string what = option.find('h') != std::string::npos ? "the help" : "the version";
      EXPECT_EQ(Slurp(scratch.Join("err")),
                program + ": cannot write " + what + ": No space left on device\n");
      EXPECT_EQ(Snapshot(t.path()), before);
    }
  }
}

TEST(CommandLine, NegativeUploaderAndDashListingAreTaken) {
  TempDir t, scratch;
  BbsTree bbs(t.path());
  MakeTree(bbs);
  // The number comes before "--" because it is recognised without it, while -x would be refused as
  // an unknown option if it stood there.
  Outputs r = RunSplit({BuiltProgram("morlend"), "-5", "--", "-x"}, t.path(), scratch.path());
  EXPECT_EQ(r.status, 0) << r.err;
  // Status 0 alone proves little, because a failed run without --exit-status gives 0 too. The
  // summary line, the stored entry and the consumed listing show that the import took place.
  EXPECT_NE(r.out.find("1 file(s) uploaded and 0 duplicate(s)."), std::string::npos) << r.out;
  const auto entries = bbs.ReadDir("UTIL");
  // Must stop the test here, as entries[0] is read next.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].UploaderNum(), -5);
  // The listing that was named is gone and the default one remains, so -x was used in place of
  // FILES.BBS, not along with it.
  EXPECT_FALSE(bbs.Exists("FILES\\-x"));
  EXPECT_TRUE(bbs.Exists("FILES\\FILES.BBS"));
}

struct FailureCase {
  std::string name;
  std::function<void(BbsTree&)> spoil;
  int code;
  // A fragment, because the full line also holds the temporary directory's path, which differs
  // from run to run. The host paths here start just below the tree's root.
  std::string err_part;
};

// The report's failure cases: the stderr line with and without
// --exit-status, the status only with it.
TEST(ExitStatus, FailedRunsGiveTheirCodeOnlyWhenAsked) {
  const std::vector<FailureCase> cases = {
      {"missing MORLEND.CFG", [](BbsTree& b) { fs::remove(b.root() / "MORLEND.CFG"); }, 2,
       "/MORLEND.CFG: file not found (run-time error 2 at "},
      {"missing SCHEME.DAT", [](BbsTree& b) { fs::remove(b.root() / "DATA" / "SCHEME.DAT"); }, 2,
       "/DATA/SCHEME.DAT: file not found (run-time error 2 at "},
      {"read-only download directory",
       [](BbsTree& b) {
         // Takes write permission from the directory, not from the listing: on POSIX systems,
         // removing or replacing an entry depends on the directory's bits.
         fs::permissions(b.root() / "FILES", fs::perms::owner_write, fs::perm_options::remove);
       },
       5, "/FILES/FILES.BBS: access denied"},
      {"unmapped drive",
       [](BbsTree& b) {
         // Changes one field of the record already in the tree, so the drive letter is the only
         // thing wrong. No --drive is given in this test, which leaves C: without a directory.
         GeneralRecord rec = b.general();
         rec.SetDataPath("C:\\BBS\\DATA\\");
         b.WriteGeneral(rec);
       },
       3,
       "C:\\BBS\\DATA\\SCHEME.DAT: drive C: is not mapped to a host directory; give --drive C=DIR"},
  };
  for (const FailureCase& c : cases) {
    // The tree is built and spoiled anew for both passes, so the second does not meet what the
    // first run left.
    for (bool asked : {false, true}) {
      SCOPED_TRACE(c.name + (asked ? " --exit-status" : ""));
      TempDir t, scratch;
      BbsTree bbs(t.path());
      MakeTree(bbs);
      c.spoil(bbs);
      std::vector<std::string> argv{BuiltProgram("morlend")};
      if (asked) argv.push_back("--exit-status");
      const Outputs r = RunSplit(argv, t.path(), scratch.path());
      EXPECT_EQ(r.status, asked ? c.code : 0);
      EXPECT_EQ(Lines(r.err), 1) << r.err;
      EXPECT_TRUE(r.err.starts_with("morlend: ")) << r.err;
      EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
      // Checked in both passes: the option changes the exit status, not the report on stdout.
      EXPECT_NE(r.out.find("Morlend detected run-time error " + std::to_string(c.code)),
                std::string::npos);
    }
  }
}

TEST(ExitStatus, CtrlBreakIs255) {
  TempDir t, scratch;
  BbsTree bbs(t.path());
  // Needs enough uploads that the run is still importing when the signal arrives.
  WriteBigArea(
      bbs, 3000, [](int) { return 10; }, [](int) { return "a file"; });
  const std::string dir = t.path() + "/DATA/BIG.DIR";
  // exec replaces the shell with morlend, so pid is the program's own. Without it the SIGINT could
  // go to the shell and the status could be the shell's.
  const int pid = StartProcess({"/bin/sh", "-c",
                                "exec " + BuiltProgram("morlend") + " --exit-status 2>" +
                                    ShellQuote(scratch.path() + "/err")},
                               t.path(), scratch.path() + "/out");
  WaitForEntries(dir, 20);
  kill(pid, SIGINT);
  const int status = WaitProcess(pid);
  // Has to come before the status check: with all 3000 entries stored, the signal came too late to
  // interrupt the import and 255 cannot be expected.
  if (bbs.ReadDir("BIG").size() == 3000u) GTEST_SKIP() << "the run ended before the signal";
  EXPECT_EQ(status, 255);
  EXPECT_EQ(Slurp(scratch.path() + "/err"),
            "morlend: ended by Ctrl-Break, SIGTERM or SIGHUP (run-time error 255)\n");
}

TEST(Quiet, NothingOnStdoutUnlessTheRunFails) {
  TempDir t, scratch;
  BbsTree bbs(t.path());
  MakeTree(bbs);
  Outputs ok = RunSplit({BuiltProgram("morlend"), "--quiet"}, t.path(), scratch.path());
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, "");
  EXPECT_EQ(ok.err, "");
  // Shows that the silent run did its work and was not silent for having done nothing.
  EXPECT_EQ(bbs.ReadDir("UTIL").size(), 1u);
  // The second run reuses the tree, now without its configuration, to get run-time error 2. Its
  // status is still 0 because --exit-status is not given.
  fs::remove(t.path() + "/MORLEND.CFG");
  Outputs failed = RunSplit({BuiltProgram("morlend"), "-q"}, t.path(), scratch.path());
  EXPECT_EQ(failed.status, 0);
  EXPECT_NE(failed.out.find("Morlend detected run-time error 2 at "), std::string::npos)
      << failed.out;
  EXPECT_EQ(Lines(failed.err), 1);
}

}  // namespace
}  // namespace mrl::e2e
