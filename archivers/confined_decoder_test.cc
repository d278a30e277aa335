// The confined decoder: 7-Zip itself on real archives, and stand-ins that
// behave as a subverted decoder would (write files, hang, flood, prompt).
#include "archivers/confined_decoder.h"

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archivers/extract.h"
#include "packing/arj_writer.h"
#include "testing/files.h"
#include "testing/process.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

using Clock = std::chrono::steady_clock;

// Points the decoder at a shell script for the test's length.
class StandIn {
 public:
  StandIn(const TempDir& dir, const std::string& body) : path_(dir.Join("7zz-stand-in")) {
    WriteFileBytes(path_, "#!/bin/sh\n" + body);
    chmod(path_.c_str(), 0755);
    // Reachable for the unprivileged user the decoder runs as under root.
    chmod(dir.path().c_str(), 0755);
    setenv("MORLEND_7ZZ", path_.c_str(), 1);
  }
  ~StandIn() { unsetenv("MORLEND_7ZZ"); }

 private:
  std::string path_;
};

ConfinedRun Decode(std::chrono::milliseconds time, int64_t limit = 65536) {
  return DecodeWithSevenZip("arj", MakeArj({{"X", "x"}}), limit, Clock::now() + time);
}

// Each command as a decoder of its own: the decoder can start no other
// program, so each one takes the decoder's place (exec).
TEST(ConfinedDecoderTest, ASubvertedDecoderCanChangeNothing) {
  TempDir root;
  WriteFileBytes(root.Join("keep.txt"), "keep\n");
  const std::string r = root.path();
  const std::string commands[] = {
      "exec touch " + r + "/made",
      "exec mkdir " + r + "/dir",
      "exec ln -s /etc " + r + "/link",
      "exec ln " + r + "/keep.txt " + r + "/hard",
      "echo x > " + r + "/keep.txt",
      "echo y >> " + r + "/keep.txt",
      "exec chmod 4755 " + r + "/keep.txt",
      "exec rm -f " + r + "/keep.txt",
      "exec mv " + r + "/keep.txt " + r + "/moved",
      "exec touch made-here",
      "touch " + r + "/made-by-a-child; printf ran",
  };
  for (const std::string& command : commands) {
    const StandIn evil(root, command + "\nprintf decoded\n");
    chmod(root.path().c_str(), 0777);  // writable even for the unprivileged user
    const ConfinedRun run = Decode(std::chrono::seconds(20));
    EXPECT_TRUE(run.started) << command;
    EXPECT_EQ(run.output.find("ran"), std::string::npos) << command;
  }
  // And one decoder that gets as far as its own output.
  const StandIn writes(root, "printf decoded\n");
  EXPECT_EQ(Decode(std::chrono::seconds(20)).output, "decoded");
  EXPECT_EQ(TreeOf(root.path()), (std::vector<std::string>{"7zz-stand-in", "keep.txt"}));
  EXPECT_EQ(ReadFileIfExists(root.Join("keep.txt")), "keep\n");
  struct stat st;
  ASSERT_EQ(stat(root.Join("keep.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 06000, 0u);
}

TEST(ConfinedDecoderTest, NeverWaitsOnAPromptAndGetsItsImageOnDescriptor3) {
  TempDir root;
  const StandIn prompt(root,
                       "read answer; printf 'answer:%s;' \"$answer\"; exec head -c 2 /dev/fd/3\n");
  const ConfinedRun run = Decode(std::chrono::seconds(20));
  EXPECT_EQ(run.output, "answer:;\x60\xEA");
  EXPECT_EQ(run.exit_status, 0);
}

// The decoder can start no child (see the escape table): the hanging
// process itself is what the deadline ends.
TEST(ConfinedDecoderTest, AHangingDecoderIsKilledAtTheDeadline) {
  TempDir root;
  const StandIn hang(root, "echo $$; exec sleep 60\n");
  const auto start = Clock::now();
  const ConfinedRun run = Decode(std::chrono::milliseconds(500));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(run.timed_out);
  const pid_t group = std::atoi(run.output.c_str());
  ASSERT_GT(group, 0) << run.output;
  // Nobody is left in the group once the killed ones are reaped.
  for (int i = 0; i < 200 && kill(-group, 0) == 0; ++i) usleep(10000);
  EXPECT_NE(kill(-group, 0), 0);
}

// In a child of the test (as the user given, when not -1): the escape
// stand-in's lines, and whether it left anything running.
std::string EscapeLines(const TempDir& root, uid_t uid) {
  return InChild([&root, uid] {
    if (uid != static_cast<uid_t>(-1) &&
        (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) {
      _exit(3);
    }
    setenv("MORLEND_7ZZ", BuiltProgram("testing/escape_decoder").c_str(), 1);
    setenv("MRL_ESCAPE_FILE", root.Join("dir/keep.txt").c_str(), 1);
    setenv("MRL_ESCAPE_DIR", root.Join("dir").c_str(), 1);
    setenv("MRL_ESCAPE_PID", std::to_string(getppid()).c_str(), 1);
    const ConfinedRun run = DecodeWithSevenZip("arj", MakeArj({{"X", "x"}}), 65536,
                                               Clock::now() + std::chrono::seconds(20));
    return run.output + (run.exit_status == 0 ? "" : "status " + run.error);
  });
}

TEST(ConfinedDecoderTest, EveryEscapeOfASubvertedDecoderIsRefused) {
  struct Case {
    const char* label;
    uid_t uid;  // -1: as the test runs
    bool needs_root;
  };
  const Case cases[] = {{"as the test's user", static_cast<uid_t>(-1), false},
                        {"as a plain user", 4321, true}};
  for (const Case& c : cases) {
    if (c.needs_root && geteuid() != 0) continue;
    TempDir root;
    root.MakeDir("dir");
    WriteFileBytes(root.Join("dir/keep.txt"), "keep\n");
    const uid_t owner = c.uid == static_cast<uid_t>(-1) ? geteuid() : c.uid;
    // The file belongs to the decoder's user where it may change it at all.
    const uid_t file_owner = geteuid() == 0 && c.uid == static_cast<uid_t>(-1) ? 65534 : owner;
    ASSERT_EQ(chown(root.Join("dir/keep.txt").c_str(), file_owner, file_owner), 0);
    ASSERT_EQ(chown(root.Join("dir").c_str(), file_owner, file_owner), 0);
    chmod(root.path().c_str(), 0755);
    struct stat before;
    ASSERT_EQ(stat(root.Join("dir/keep.txt").c_str(), &before), 0);
    const std::string lines = EscapeLines(root, c.uid);
    EXPECT_NE(lines.find("fork refused"), std::string::npos) << c.label << ":\n" << lines;
    // Threads it may make, under a process limit as a second wall.
    EXPECT_NE(lines.find("thread made"), std::string::npos) << c.label << ":\n" << lines;
    EXPECT_NE(lines.find("process-limit set"), std::string::npos) << c.label << ":\n" << lines;
    EXPECT_EQ(lines.find("DONE"), std::string::npos) << c.label << ":\n" << lines;
    EXPECT_EQ(lines.find("status"), std::string::npos) << c.label << ":\n" << lines;
    struct stat after;
    ASSERT_EQ(stat(root.Join("dir/keep.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode) << c.label;
    EXPECT_EQ(after.st_uid, before.st_uid) << c.label;
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << c.label;
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.label;
    EXPECT_EQ(TreeOf(root.Join("dir")), std::vector<std::string>{"keep.txt"}) << c.label;
    EXPECT_EQ(ReadFileIfExists(root.Join("dir/keep.txt")), "keep\n") << c.label;
  }
}

// The decoder's empty directory is made in TMPDIR (a host whose /tmp is
// read-only sets it elsewhere).
TEST(ConfinedDecoderTest, ItsScratchDirectoryFollowsTmpdir) {
  TempDir root;
  root.MakeDir("scratch");
  chmod(root.Join("scratch").c_str(), 0777);
  const StandIn pwd(root, "printf decoded\n");
  const char* saved = std::getenv("TMPDIR");
  const std::string before = saved != nullptr ? saved : "";
  struct Case {
    const char* label;
    std::string tmpdir;
    bool decodes;
  };
  const Case cases[] = {{"an existing TMPDIR", root.Join("scratch"), true},
                        {"a TMPDIR that does not exist", root.Join("missing"), false}};
  for (const Case& c : cases) {
    setenv("TMPDIR", c.tmpdir.c_str(), 1);
    const ConfinedRun run = Decode(std::chrono::seconds(20));
    EXPECT_EQ(run.output == "decoded", c.decodes) << c.label << ": " << run.error;
    if (!c.decodes) {
      EXPECT_NE(run.error.find("cannot make an empty directory"), std::string::npos) << c.label;
    }
    EXPECT_EQ(TreeOf(root.Join("scratch")), std::vector<std::string>{}) << c.label;
  }
  if (saved != nullptr) {
    setenv("TMPDIR", before.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

TEST(ConfinedDecoderTest, OutputPastTheLimitIsCutAndTheDecoderKilled) {
  TempDir root;
  const StandIn flood(root, "exec cat /dev/zero\n");
  const ConfinedRun run = Decode(std::chrono::seconds(20), 1000);
  EXPECT_TRUE(run.cut);
  EXPECT_EQ(run.output, std::string(1000, '\0'));
}

TEST(ConfinedDecoderTest, AMissingDecoderIsReportedByItsPackage) {
  setenv("MORLEND_7ZZ", "/nonexistent/7zz", 1);
  const ConfinedRun run = Decode(std::chrono::seconds(20));
  unsetenv("MORLEND_7ZZ");
  EXPECT_FALSE(run.started);
  EXPECT_NE(run.error.find("7zip"), std::string::npos) << run.error;
}

// Archives made by Debian's arj with each compressed method, and one whose
// member is 30 MB of zeros in about a kilobyte.
TEST(ConfinedDecoderTest, RealArjMethodsAndABombThroughSevenZip) {
  if (!HaveCommand("arj") || !HaveCommand("7zz")) GTEST_SKIP() << "arj or 7zz is not installed";
  TempDir root;
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Hello there, line " + std::to_string(i) + " of the DIZ\r\n";
  WriteFileBytes(root.Join("FILE_ID.DIZ"), text);
  for (const std::string method : {"1", "2", "3", "4"}) {
    SCOPED_TRACE("method " + method);
    const std::string archive = root.Join("M" + method + ".ARJ");
    ASSERT_EQ(
        RunProcess({"arj", "a", "-y", "-m" + method, archive, "FILE_ID.DIZ"}, root.path()).status,
        0);
    const ExtractResult result =
        ExtractMembers(ArchiveFormat::kArj, archive, root.Join("out"), {"FILE_ID.DIZ"}, {});
    EXPECT_EQ(result.Status(), ExtractStatus::kExtracted)
        << ::testing::PrintToString(result.messages);
    EXPECT_EQ(ReadFileIfExists(root.Join("out/FILE_ID.DIZ")), text);
    RunProcess({"rm", "-rf", root.Join("out")});
  }
  const std::string bomb_dir = root.Join("bomb");
  WriteFileBytes(bomb_dir + "/FILE_ID.DIZ", std::string(30 << 20, '\0'));
  ASSERT_EQ(RunProcess({"arj", "a", "-y", "-m1", "B.ARJ", "FILE_ID.DIZ"}, bomb_dir).status, 0);
  const auto start = Clock::now();
  const ExtractResult bomb = ExtractMembers(ArchiveFormat::kArj, bomb_dir + "/B.ARJ",
                                            root.Join("out"), {"FILE_ID.DIZ"}, {});
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(bomb.Status(), ExtractStatus::kExtracted);
  EXPECT_EQ(ReadFileIfExists(root.Join("out/FILE_ID.DIZ")), std::string(65536, '\0'));
}

}  // namespace
}  // namespace mrl
