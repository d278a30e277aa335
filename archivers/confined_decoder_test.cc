// The confined decoder: 7-Zip itself on real archives, and stand-ins that
// behave as a subverted decoder would (write files, hang, flood, prompt).
#include "archivers/confined_decoder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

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

TEST(ConfinedDecoderTest, ASubvertedDecoderCanChangeNothing) {
  TempDir root;
  WriteFileBytes(root.Join("keep.txt"), "keep\n");
  const std::string r = root.path();
  const StandIn evil(root, "touch " + r + "/made; mkdir " + r + "/dir; ln -s /etc " + r +
                               "/link; ln " + r + "/keep.txt " + r + "/hard; echo x > " + r +
                               "/keep.txt; echo y >> " + r + "/keep.txt; chmod 4755 " + r +
                               "/keep.txt; rm -f " + r + "/keep.txt; mv " + r + "/keep.txt " + r +
                               "/moved; touch made-here; printf decoded\n");
  chmod(root.path().c_str(), 0777);  // writable even for the unprivileged user
  const ConfinedRun run = Decode(std::chrono::seconds(20));
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.output, "decoded");
  EXPECT_EQ(TreeOf(root.path()), (std::vector<std::string>{"7zz-stand-in", "keep.txt"}));
  EXPECT_EQ(ReadFileIfExists(root.Join("keep.txt")), "keep\n");
  struct stat st;
  ASSERT_EQ(stat(root.Join("keep.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 06000, 0u);
}

TEST(ConfinedDecoderTest, NeverWaitsOnAPromptAndGetsItsImageOnDescriptor3) {
  TempDir root;
  const StandIn prompt(root, "read answer; printf 'answer:%s;' \"$answer\"; head -c 2 /dev/fd/3\n");
  const ConfinedRun run = Decode(std::chrono::seconds(20));
  EXPECT_EQ(run.output, "answer:;\x60\xEA");
  EXPECT_EQ(run.exit_status, 0);
}

TEST(ConfinedDecoderTest, AHangingDecoderAndItsChildrenAreKilledAtTheDeadline) {
  TempDir root;
  const StandIn hang(root, "echo $$; sleep 60 & sleep 60\n");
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
    ASSERT_EQ(RunProcess({"arj", "a", "-y", "-m" + method, archive, "FILE_ID.DIZ"}, root.path())
                  .status,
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
