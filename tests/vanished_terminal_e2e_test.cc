// A terminal that goes away under a running MORLEND: its pseudo-terminal's
// master is closed at moments spread over the run. The run ends as for a
// hang-up, its log block complete, and never aborts.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "packing/zip_writer.h"
#include "testing/files.h"
#include "testing/process.h"
#include "testing/run_log_check.h"
#include "testing/temp_dir.h"
#include "tools/bbs_tree.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;

constexpr int kUploads = 40;

std::string Name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%03d.ZIP", i);
  return name;
}

// ZIP uploads whose archiver takes a little while each, so the run lasts
// long enough to be cut off anywhere.
void MakeTree(const std::string& root) {
  fs::remove_all(root);
  BbsTree bbs(root);
  bbs.WriteGeneral("DATA\\", "MSGS\\", "TEMP\\");
  bbs.WriteScheme();
  bbs.WriteAreas({{"Uploads", "UPLOADS", "FILES\\"}});
  bbs.WriteUsers({{"Sam Sysop", "Sam"}});
  fs::create_directories(root + "/TEMP1");
  const std::string zip = MakeZip({{"README", "x"}});
  std::string listing;
  for (int i = 0; i < kUploads; ++i) {
    bbs.WriteFile("FILES\\" + Name(i), zip);
    std::string column = Name(i);
    column.resize(13, ' ');
    listing += column + "Upload number " + std::to_string(i) + "\r\n";
  }
  bbs.WriteFile("FILES\\FILES.BBS", listing);
  const std::string archiver = root + "/SLOW.SH";
  WriteFileBytes(archiver, "#!/bin/sh\nsleep 0.02\n");
  chmod(archiver.c_str(), 0755);
  ConfigRecord config = ConfigRecord::Default();
  config.SetSearchFileId(1);
  config.SetPkunzipPath(archiver);
  bbs.WriteConfig(config);
}

// MORLEND on the slave side of a new pseudo-terminal, its controlling
// terminal; returns its pid and the master.
int StartInTerminal(const std::string& root, int* master) {
  int slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(master, &slave, nullptr, nullptr, &size) != 0) return -1;
  const std::string program = BuiltProgram("morlend");
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(slave);
    close(*master);
    if (chdir(root.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm", 1);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
    execl(program.c_str(), program.c_str(), "--exit-status", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  return pid;
}

TEST(VanishedTerminal, ClosedAtMomentsSpreadOverTheRun) {
  TempDir tmp;
  const std::string root = tmp.path() + "/bbs";
  uint32_t seed = 20261221;
  int hung_up = 0;
  for (int round = 0; round < 12; ++round) {
    seed = seed * 1103515245u + 12345u;
    const int delay_ms = static_cast<int>((seed >> 8) % 1200);
    const std::string what = "closed after " + std::to_string(delay_ms) + " ms";
    MakeTree(root);
    int master = -1;
    const int pid = StartInTerminal(root, &master);
    ASSERT_GT(pid, 0);
    // The moments count from its first output: before that its signal
    // handlers may not stand yet, and a hang-up then ends it as for any
    // program (a slow sanitizer build starts late).
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    const auto started = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (read(master, buffer, sizeof buffer) <= 0 && std::chrono::steady_clock::now() < started) {
      usleep(1000);
    }
    // Read what it draws (so it never waits on a full terminal), then hang up.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms);
    while (std::chrono::steady_clock::now() < until) {
      if (read(master, buffer, sizeof buffer) <= 0) usleep(2000);
    }
    close(master);
    const int status = WaitProcess(pid);
    if (status == 128 + SIGHUP) {
      // Hung up before the program had even begun: nothing was touched.
      EXPECT_FALSE(fs::exists(root + "/MORLEND.LOG")) << what;
      EXPECT_FALSE(fs::exists(root + "/DATA/UPLOADS.DIR")) << what;
      continue;
    }
    // 255: ended as for a hang-up; 0: it had finished. Never an abort.
    ASSERT_TRUE(status == 255 || status == 0) << what << ": status " << status;
    if (status == 255) ++hung_up;

    std::vector<LogBlock> blocks;
    std::string why;
    ASSERT_TRUE(ParseRunLog(ReadFileBytes(root + "/MORLEND.LOG"), &blocks, &why))
        << what << ": " << why;
    ASSERT_EQ(blocks.size(), 1u) << what;
    EXPECT_TRUE(blocks[0].closed) << what;
    EXPECT_EQ(blocks[0].Has("X|Ctrl-Break Abort"), status == 255) << what;

    const ProcessResult again = RunProcess({BuiltProgram("morlend")}, root);
    EXPECT_EQ(again.status, 0) << what;
    BbsTree bbs(root);
    EXPECT_EQ(bbs.ReadDir("UPLOADS").size(), static_cast<size_t>(kUploads)) << what;
  }
  RecordProperty("hung_up", hung_up);
  EXPECT_GT(hung_up, 3);
}

}  // namespace
}  // namespace mrl
