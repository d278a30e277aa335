// A run as root keeps the BBS's files the BBS's own: MORLEND as a process,
// run by root on a tree owned by an unprivileged user, and that user then
// opening everything the run left.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/process.h"
#include "testing/temp_dir.h"
#include "tools/bbs_tree.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kBbsUser = 65534;
constexpr gid_t kBbsGroup = 65534;

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Opens each file as the BBS's user for reading and for appending; returns
// the ones that failed.
std::vector<std::string> FailingForBbsUser(const std::vector<std::string>& paths) {
  int status = 0;
  const std::string text = InChild(
      [&paths] {
        if (setgroups(0, nullptr) != 0 || setgid(kBbsGroup) != 0 || setuid(kBbsUser) != 0) {
          _exit(2);
        }
        std::string lines;
        for (const std::string& path : paths) {
          const int fd = open(path.c_str(), O_RDWR | O_APPEND);
          char byte;
          if (fd < 0 || read(fd, &byte, 0) < 0 || write(fd, "", 0) < 0) lines += path + "\n";
          if (fd >= 0) close(fd);
        }
        return lines;
      },
      &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::vector<std::string> failing;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    failing.push_back(text.substr(start, end - start));
  }
  return failing;
}

TEST(Ownership, ARootRunLeavesEverythingToTheBbsUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as root and to chown";
  TempDir tmp;
  // The BBS's user must reach its tree.
  ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
  const std::string root = tmp.path() + "/bbs";
  BbsTree bbs(root);
  bbs.WriteGeneral("DATA\\", "MSGS\\", "TEMP\\");
  bbs.WriteScheme();
  bbs.WriteAreas({{"Uploads", "UPLOADS", "FILES\\"}, {"Locked", "LOCKED", "LOCKED\\"}});
  bbs.WriteUsers({{"Sam Sysop", "Sam"}});
  ConfigRecord config = ConfigRecord::Default();
  config.SetNotifySysOp(1);
  bbs.WriteConfig(config);
  bbs.WriteUpload("FILES\\FOO.ZIP", 100);
  bbs.WriteUpload("FILES\\BAR.ZIP", 100);
  bbs.WriteFile("FILES\\FILES.BBS",
                "FOO.ZIP      First\r\nBAR.ZIP      Second, with a description long enough to be "
                "split into an extended line\r\n");
  fs::create_directories(root + "/MSGS");
  fs::create_directories(root + "/LOCKED");
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    ASSERT_EQ(lchown(entry.path().c_str(), kBbsUser, kBbsGroup), 0);
  }
  ASSERT_EQ(lchown(root.c_str(), kBbsUser, kBbsGroup), 0);
  ASSERT_EQ(chmod((root + "/MORLEND.CFG").c_str(), 0660), 0);
  const struct stat config_before = StatOf(root + "/MORLEND.CFG");

  // A normal run: the .DIR files, EXTENDED.DAT and MORLEND.LOG are made,
  // MORLEND.CFG rewritten.
  ProcessResult r = RunProcess({BuiltProgram("morlend")}, root);
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_EQ(bbs.ReadDir("UPLOADS").size(), 2u) << r.output;
  const struct stat config_after = StatOf(root + "/MORLEND.CFG");
  EXPECT_EQ(config_after.st_uid, kBbsUser);
  EXPECT_EQ(config_after.st_gid, kBbsGroup);
  EXPECT_EQ(config_after.st_mode & 07777, config_before.st_mode & 07777);
  EXPECT_FALSE(fs::exists(root + "/MORLEND.CFG.$$$"));

  // A failing run (a listing that cannot be deleted): the SysOp's mail is made.
  bbs.WriteUpload("LOCKED\\X.ZIP", 10);
  bbs.WriteFile("LOCKED\\FILES.BBS", "X.ZIP        locked\r\n");
  ASSERT_EQ(lchown((root + "/LOCKED/X.ZIP").c_str(), kBbsUser, kBbsGroup), 0);
  ASSERT_EQ(lchown((root + "/LOCKED/FILES.BBS").c_str(), kBbsUser, kBbsGroup), 0);
  ASSERT_EQ(chmod((root + "/LOCKED").c_str(), 0555), 0);
  r = RunProcess({BuiltProgram("morlend")}, root);
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_TRUE(fs::exists(root + "/MSGS/EMAIL.HDR")) << r.output;

  const std::vector<std::string> made = {
      root + "/DATA/UPLOADS.DIR", root + "/DATA/LOCKED.DIR", root + "/DATA/EXTENDED.DAT",
      root + "/MORLEND.LOG",      root + "/MSGS/EMAIL.HDR",  root + "/MSGS/EMAIL.DAT",
  };
  for (const std::string& path : made) {
    const struct stat st = StatOf(path);
    EXPECT_EQ(st.st_uid, kBbsUser) << path;
    EXPECT_EQ(st.st_gid, kBbsGroup) << path;
  }
  std::vector<std::string> all = made;
  all.push_back(root + "/MORLEND.CFG");
  all.push_back(root + "/DATA/USERS.DAT");
  EXPECT_EQ(FailingForBbsUser(all), std::vector<std::string>{});
}

}  // namespace
}  // namespace mrl
