// A disk that fills under a running MORLEND: a tiny tmpfs, filled to leave
// a little more room each round. MORLEND.LOG keeps whole lines only, the
// records stay whole, MORLEND.CFG intact, and a rerun with room completes.
// Needs root and a mount that works (skipped otherwise); the same points
// are met in-process through the failing file system in import/.
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/files.h"
#include "testing/process.h"
#include "testing/run_log_check.h"
#include "testing/temp_dir.h"
#include "tests/e2e_bbs.h"
#include "tools/bbs_tree.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;

constexpr int kUploads = 200;

class TinyDisk {
 public:
  explicit TinyDisk(const std::string& path) : path_(path) {
    fs::create_directories(path_);
    mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=8m") == 0;
  }
  ~TinyDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  int64_t Free() const {
    struct statvfs vfs {};
    statvfs(path_.c_str(), &vfs);
    return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_bsize);
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

std::string Name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%03d.TXT", i);
  return name;
}

void MakeTree(const std::string& root) {
  BbsTree bbs(root);
  WriteBbsWithAreas(bbs, {{"Uploads", "UPLOADS", "FILES\\"}});
  bbs.WriteConfig();
  std::string listing;
  for (int i = 0; i < kUploads; ++i) {
    bbs.WriteUpload("FILES\\" + Name(i), 1);
    std::string column = Name(i);
    column.resize(13, ' ');
    listing +=
        column + "Upload " + std::to_string(i) +
        (i % 3 == 0 ? " with a description long enough to need an extended line\r\n" : "\r\n");
  }
  bbs.WriteFile("FILES\\FILES.BBS", listing);
}

// Leaves about `room` bytes free: a filler takes the rest.
void FillLeaving(const TinyDisk& disk, const std::string& filler, int64_t room) {
  std::ofstream out(filler, std::ios::binary);
  const std::string page(4096, 'f');
  while (disk.Free() > room + 4096 && out.write(page.data(), page.size())) out.flush();
}

TEST(FullDisk, WholeLogLinesAtEveryPointAndARerunCompletes) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  TempDir tmp;
  TinyDisk disk(tmp.path() + "/disk");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const std::string root = tmp.path() + "/disk/bbs";
  const std::string filler = tmp.path() + "/disk/FILLER";
  int ended_on_full = 0;
  for (int pages = 0; pages <= 16; ++pages) {
    const std::string what = std::to_string(pages) + " pages left";
    fs::remove_all(root);
    fs::remove(filler);
    MakeTree(root);
    const std::string config = ReadFileBytes(root + "/MORLEND.CFG");
    FillLeaving(disk, filler, pages * 4096);
    const ProcessResult r = RunProcess({BuiltProgram("morlend")}, root);
    // 0: the report completed (also for a disk that filled); 101: the
    // disk was too full even for the report's own log lines.
    EXPECT_TRUE(r.status == 0 || r.status == 101) << what << ": " << r.status << r.output;
    if (r.output.find("run-time error 101") != std::string::npos) ++ended_on_full;

    std::vector<LogBlock> blocks;
    std::string why;
    EXPECT_TRUE(ParseRunLog(ReadFileIfExists(root + "/MORLEND.LOG").value_or(""), &blocks, &why))
        << what << ": " << why;
    for (const char* file : {"/DATA/UPLOADS.DIR", "/DATA/EXTENDED.DAT"}) {
      const std::string bytes = ReadFileIfExists(root + file).value_or("");
      EXPECT_EQ(bytes.size() % (std::string(file).ends_with(".DIR") ? 146 : 204), 0u)
          << what << file;
    }
    EXPECT_EQ(ReadFileBytes(root + "/MORLEND.CFG"), config) << what;

    fs::remove(filler);
    const ProcessResult again = RunProcess({BuiltProgram("morlend")}, root);
    EXPECT_EQ(again.status, 0) << what << again.output;
    BbsTree bbs(root);
    std::set<std::string> names;
    const auto entries = bbs.ReadDir("UPLOADS");
    for (const auto& e : entries) names.insert(e.FileName());
    EXPECT_EQ(entries.size(), static_cast<size_t>(kUploads)) << what;
    EXPECT_EQ(names.size(), static_cast<size_t>(kUploads)) << what;
    ASSERT_TRUE(ParseRunLog(ReadFileBytes(root + "/MORLEND.LOG"), &blocks, &why))
        << what << ": " << why;
    EXPECT_TRUE(blocks.back().closed) << what;
  }
  EXPECT_GT(ended_on_full, 3);
}

}  // namespace
}  // namespace mrl
