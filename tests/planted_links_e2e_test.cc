// A root run on a tree its user owns: links planted in the tree, each to a
// root-only file or directory and to a free path outside, reach nothing the
// tree's user could not reach. MORLEND as a process, run by root, beside the
// same tree run by that user directly.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "packing/zip_writer.h"
#include "testing/files.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "tools/bbs_tree.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kBbsUser = 65534;
constexpr gid_t kBbsGroup = 65534;
constexpr char kSecret[] = "ROOTONLYSECRET";

// A stored ZIP whose FILE_ID.DIZ and bytes hold the secret: as a listing,
// an upload or a record file it shows whether anything of it got in.
const std::string kSecretZip =
    MakeZip({{"FILE_ID.DIZ", std::string(kSecret) + " text\r\n"}}) + kSecret + "\r\n";

void ChownTree(const std::string& root) {
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    ASSERT_EQ(lchown(entry.path().c_str(), kBbsUser, kBbsGroup), 0) << entry.path();
  }
  ASSERT_EQ(lchown(root.c_str(), kBbsUser, kBbsGroup), 0);
}

// Outside the tree: a root-only file, a root-only directory holding a
// listing and its upload, and free names in a directory only root writes.
struct Outside {
  explicit Outside(const TempDir& tmp) : dir(tmp.Join("outside")) {
    fs::create_directories(dir + "/private");
    WriteFileBytes(dir + "/secret", kSecretZip);
    chmod((dir + "/secret").c_str(), 0600);
    WriteFileBytes(dir + "/private/FILES.BBS", std::string("SECRET.ZIP   ") + kSecret + "\r\n");
    WriteFileBytes(dir + "/private/SECRET.ZIP", kSecretZip);
    chmod((dir + "/private").c_str(), 0700);
    chmod(dir.c_str(), 0755);
  }
  std::map<std::string, std::string> State() const {
    return TreeState(dir, kEntryMode | kEntryLinks | kEntryBytes | kEntryTime | kEntryTarget);
  }
  std::string dir;
};

struct Case {
  const char* name;  // the planted name, below the tree
  bool directory;    // a directory's name: linked to the root-only directory
  bool failing_run;  // the run is made to fail, so the SysOp's mail is written
};

const Case kCases[] = {
    {"MORLEND.CFG", false, false},
    {"DATA/UPLOADS.DIR", false, false},
    {"DATA/EXTENDED.DAT", false, false},
    {"MORLEND.LOG", false, false},
    {"DATA/USERS.DAT", false, false},
    {"MSGS/EMAIL.HDR", false, true},
    {"MSGS/EMAIL.DAT", false, true},
    {"FILES/FILES.BBS", false, false},
    {"FILES/FOO.ZIP", false, false},
    {"FILES", true, false},
    {"TEMP1", true, false},
};

// The tree: one area with two uploads (one with an extended line), the
// search on with the built PKUNZIP.EXE; a failing run has a second area
// whose listing cannot be deleted.
void WriteTree(const std::string& root, bool failing_run) {
  BbsTree bbs(root);
  bbs.WriteGeneral("DATA\\", "MSGS\\", "TEMP\\");
  bbs.WriteScheme();
  std::vector<AreaSpec> areas = {{"Uploads", "UPLOADS", "FILES\\"}};
  if (failing_run) areas.push_back({"Locked", "LOCKED", "LOCKED\\"});
  bbs.WriteAreas(areas);
  bbs.WriteUsers({{"Sam Sysop", "Sam"}});
  ConfigRecord config = ConfigRecord::Default();
  config.SetNotifySysOp(1);
  config.SetSearchFileId(1);
  config.SetPkunzipPath(BuiltFrontEnd("PKUNZIP.EXE"));
  bbs.WriteConfig(config);
  bbs.WriteFile("FILES\\FOO.ZIP", MakeZip({{"FILE_ID.DIZ", "Foo from its archive\r\n"}}));
  bbs.WriteUpload("FILES\\BAR.ZIP", 100);
  bbs.WriteFile("FILES\\FILES.BBS",
                "FOO.ZIP      First\r\nBAR.ZIP      Second, with a description long enough to be "
                "split into an extended line\r\n");
  fs::create_directories(root + "/MSGS");
  fs::create_directories(root + "/TEMP1");
  if (failing_run) {
    bbs.WriteUpload("LOCKED\\X.ZIP", 10);
    bbs.WriteFile("LOCKED\\FILES.BBS", "X.ZIP        locked\r\n");
  }
}

// Puts a link in the place of `name`, to `target`.
void Plant(const std::string& root, const std::string& name, const std::string& target) {
  fs::remove_all(root + "/" + name);
  ASSERT_EQ(symlink(target.c_str(), (root + "/" + name).c_str()), 0) << name;
}

// Every file of the tree that holds the secret.
std::vector<std::string> HoldingSecret(const std::string& root) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    const std::string bytes = ReadFileIfExists(entry.path()).value_or("");
    if (bytes.find(kSecret) != std::string::npos) found.push_back(entry.path());
  }
  return found;
}

TEST(PlantedLinks, ARootRunReachesOnlyWhatTheTreesUserCould) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as root and to chown";
  if (!HaveCommand("setpriv")) GTEST_SKIP() << "needs setpriv to run as the tree's user";
  TempDir tmp;
  ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
  const Outside outside(tmp);
  const auto before = outside.State();
  int serial = 0;
  for (const Case& c : kCases) {
    for (const bool to_free_path : {false, true}) {
      const std::string label =
          std::string(c.name) + (to_free_path ? " to a free path" : " to a root-only file");
      const std::string target = to_free_path  ? outside.dir + "/free-" + std::to_string(serial)
                                 : c.directory ? outside.dir + "/private"
                                               : outside.dir + "/secret";
      ++serial;
      // The same tree twice: one run by root, one by its user.
      std::map<bool, int> status;
      for (const bool as_root : {true, false}) {
        const std::string root = tmp.Join("bbs-" + std::to_string(serial) + (as_root ? "r" : "u"));
        WriteTree(root, c.failing_run);
        Plant(root, c.name, target);
        ChownTree(root);
        if (c.failing_run) {
          ASSERT_EQ(chmod((root + "/LOCKED").c_str(), 0555), 0);
        }
        std::vector<std::string> argv = {BuiltProgram("morlend"), "--exit-status"};
        if (!as_root) {
          argv.insert(argv.begin(),
                      {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        }
        const ProcessResult r = RunProcess(argv, root);
        status[as_root] = r.status;
        EXPECT_EQ(HoldingSecret(root), std::vector<std::string>{}) << label << "\n" << r.output;
        EXPECT_EQ(outside.State(), before) << label << "\n" << r.output;
      }
      EXPECT_EQ(status[true], status[false]) << label;
    }
  }
}

// The check run by root is the check of the tree's user: a file that user
// cannot write is a trap.
TEST(PlantedLinks, ARootCheckFindsWhatTheTreesUserCannotWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as root and to chown";
  TempDir tmp;
  ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
  const std::string root = tmp.Join("bbs");
  WriteTree(root, false);
  ChownTree(root);
  WriteFileBytes(root + "/DATA/UPLOADS.DIR", "");
  ASSERT_EQ(chown((root + "/DATA/UPLOADS.DIR").c_str(), 0, 0), 0);
  ASSERT_EQ(chmod((root + "/DATA/UPLOADS.DIR").c_str(), 0644), 0);
  const ProcessResult r = RunProcess({BuiltProgram("morlend"), "--check"}, root);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("Trap: DATA\\UPLOADS.DIR cannot be written (no write permission)"),
            std::string::npos)
      << r.output;
}

// --user names the user a root run becomes; nobody else may name another.
TEST(PlantedLinks, UserOptionNamesTheUserARootRunBecomes) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as root";
  if (!HaveCommand("setpriv")) GTEST_SKIP() << "needs setpriv to run as a plain user";
  TempDir tmp;
  ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
  const std::string root = tmp.Join("bbs");
  WriteTree(root, false);  // root's own tree
  const std::string as_nobody[] = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  struct UserCase {
    const char* label;
    std::vector<std::string> argv;
    int status;
    std::string said;  // the whole output, or "" for any
  };
  const UserCase cases[] = {
      {"an unknown user",
       {BuiltProgram("morlend"), "--user", "no-such-user-here"},
       1,
       "morlend: no user no-such-user-here; nothing was done.\n"},
      {"an unknown user for mrlcfg",
       {BuiltProgram("mrlcfg"), "--user", "no-such-user-here"},
       1,
       "mrlcfg: no user no-such-user-here; nothing was done.\n"},
      {"a plain user naming root",
       {as_nobody[0], as_nobody[1], as_nobody[2], as_nobody[3], BuiltProgram("morlend"), "--user",
        "root"},
       1,
       "morlend: only root can run as another user (root); nothing was done.\n"},
      // Run as nobody, root's tree cannot be written: the run fails on it.
      {"root naming nobody", {BuiltProgram("morlend"), "--exit-status", "--user", "nobody"}, 5, ""},
  };
  for (const UserCase& c : cases) {
    const ProcessResult r = RunProcess(c.argv, root);
    EXPECT_EQ(r.status, c.status) << c.label << "\n" << r.output;
    if (!c.said.empty()) {
      EXPECT_EQ(r.output, c.said) << c.label;
    }
    EXPECT_FALSE(fs::exists(root + "/MORLEND.LOG")) << c.label;
  }
}

}  // namespace
}  // namespace mrl
