// Nothing of a decoder outlives MORLEND: Shrink uploads whose decoder never
// ends, run with --archiver-timeout 1 as root and as a plain user, MORLEND
// then ended by SIGTERM; a second later no decoder runs.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "packing/zip_writer.h"
#include "testing/files.h"
#include "testing/legacy_encoders.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "tests/e2e_bbs.h"
#include "tools/bbs_tree.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;

// The processes whose program is `program` (their argv[0]).
std::vector<int> Running(const std::string& program) {
  std::vector<int> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    const std::string cmdline =
        ReadFileIfExists("/proc/" + std::string(entry->d_name) + "/cmdline").value_or("");
    if (cmdline.substr(0, cmdline.find('\0')) == program && ProcessRunning(pid)) {
      found.push_back(pid);
    }
  }
  closedir(proc);
  return found;
}

TEST(DecoderLeftovers, NoDecoderOutlivesMorlendAsRootOrAsAPlainUser) {
  if (!HaveCommand("sleep")) GTEST_SKIP() << "needs sleep to stand in a decoder that never ends";
  const bool root = geteuid() == 0;
  if (root && !HaveCommand("setpriv")) GTEST_SKIP() << "needs setpriv to run as a plain user";
  TempDir tmp;
  ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
  // The decoder: a copy of sleep under a name of its own, started by a
  // stand-in for 7zz.
  const std::string decoder = tmp.Join("never-ending-decoder");
  fs::copy_file(fs::canonical("/bin/sleep"), decoder);
  ASSERT_EQ(chmod(decoder.c_str(), 0755), 0);
  const std::string stand_in = tmp.Join("7zz");
  WriteFileBytes(stand_in, "#!/bin/sh\nexec " + decoder + " 600\n");
  ASSERT_EQ(chmod(stand_in.c_str(), 0755), 0);
  setenv("MORLEND_7ZZ", stand_in.c_str(), 1);

  struct Case {
    const char* label;
    bool as_plain_user;
  };
  std::vector<Case> cases = {{"as the test's user", false}};
  if (root) cases.push_back({"as a plain user", true});
  for (const Case& c : cases) {
    const std::string tree = tmp.Join(c.as_plain_user ? "bbs-user" : "bbs-root");
    BbsTree bbs(tree);
    WriteBbsWithAreas(bbs, {{"Uploads", "UPLOADS", "FILES\\"}});
    fs::create_directories(tree + "/TEMP1");
    ConfigRecord config = ConfigRecord::Default();
    config.SetSearchFileId(1);
    config.SetPkunzipPath(BuiltFrontEnd("PKUNZIP.EXE"));
    bbs.WriteConfig(config);
    std::string listing;
    for (int i = 0; i < 6; ++i) {
      // A Shrink member goes to the decoder.
      ZipMember member("FILE_ID.DIZ", ShrinkLiterals(std::string(4000, 'x')));
      member.method = 1;
      member.size = 4000;
      const std::string name = "BOMB" + std::to_string(i) + ".ZIP";
      bbs.WriteFile("FILES\\" + name, MakeZip({member}));
      listing += name + std::string(13 - name.size(), ' ') + "Bomb\r\n";
    }
    bbs.WriteFile("FILES\\FILES.BBS", listing);
    std::vector<std::string> argv = {BuiltProgram("morlend"), "--archiver-timeout", "1"};
    if (c.as_plain_user) {
      for (const auto& entry : fs::recursive_directory_iterator(tree)) {
        ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
      }
      ASSERT_EQ(lchown(tree.c_str(), 65534, 65534), 0);
      argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    const int pid = StartProcess(argv, tree, tmp.Join("out.txt"));
    // A decoder runs; then at least one bound passes before the SIGTERM.
    for (int i = 0; i < 3000 && Running(decoder).empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(Running(decoder).empty()) << c.label << ": no decoder was started";
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    kill(pid, SIGTERM);
    WaitProcess(pid);
    // Killed at MORLEND's end; a loaded machine may take a moment to reap
    // them, so the look is repeated for a few seconds before it counts.
    for (int i = 0; i < 50 && !Running(decoder).empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(Running(decoder), std::vector<int>{}) << c.label;
    for (const int left : Running(decoder)) kill(left, SIGKILL);
  }
  unsetenv("MORLEND_7ZZ");
}

}  // namespace
}  // namespace mrl
