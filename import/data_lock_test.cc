/*
 * Checks which directories are picked from RENEGADE.DAT and that a directory already locked is
 * refused. Each test builds a small tree, writes the record with WriteGeneral or by hand and
 * changes into the main directory, because the code under test opens RENEGADE.DAT by its bare
 * name. Paths are compared in their canonical form.
 */
#include "import/data_lock.h"

#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bbsfiles/general_record.h"
#include "runtime/clock.h"
#include "runtime/file_system.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;

// Brings relative results and absolute expectations to one form, also where the temporary
// directory is reached through a link. It throws for a path that does not exist, so both sides may
// hold existing directories only.
std::string Canonical(const std::string& path) { return fs::canonical(path).string(); }

void WriteGeneral(const std::string& main_dir, const std::string& data, const std::string& msg,
                  const Layout& layout = PreLayout()) {
  GeneralRecord general(layout);
  general.SetDataPath(data);
  general.SetMsgPath(msg);
  WriteFileBytes(main_dir + "/RENEGADE.DAT",
                 std::string(general.bytes().begin(), general.bytes().end()));
}

// Covers what is left out of the list: a mail directory equal to the data directory, the main
// directory itself (".\") and a directory that does not exist. The order is data first, then mail.
TEST(DataLock, TheDirectoriesRenegadeDatNames) {
  TempDir tmp;
  const std::string main_dir = tmp.Join("bbs");
  const std::string shared = tmp.Join("shared");
  fs::create_directories(main_dir + "/DATA");
  fs::create_directories(main_dir + "/MSGS");
  fs::create_directories(shared);
  struct Case {
    const char* label;
    std::string data, msg;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"DATA and MSGS apart", "DATA\\", "MSGS\\", {main_dir + "/DATA", main_dir + "/MSGS"}},
      {"the mail beside the data", "DATA\\", "DATA\\", {main_dir + "/DATA"}},
      {"the data in the main directory", ".\\", "MSGS\\", {main_dir + "/MSGS"}},
      {"a host path outside the tree", shared + "/", shared + "/", {shared}},
      {"a directory that does not exist", "GONE\\", "MSGS\\", {main_dir + "/MSGS"}},
  };
  for (const Case& c : cases) {
    WriteGeneral(main_dir, c.data, c.msg);
    // Declared before chdir, inside the loop, so that it takes note of the directory each case
    // starts from.
    CurrentDirectoryGuard here;
    ASSERT_EQ(chdir(main_dir.c_str()), 0);
    Dos dos(RealFileSystem(), SystemClock(), DriveMap());
    std::vector<std::string> got;
    for (const std::string& dir : DataDirectories(dos)) got.push_back(Canonical(dir));
    std::vector<std::string> expected;
    for (const std::string& dir : c.expected) expected.push_back(Canonical(dir));
    EXPECT_EQ(got, expected) << c.label;
  }
  fs::remove(main_dir + "/RENEGADE.DAT");
  CurrentDirectoryGuard here;
  ASSERT_EQ(chdir(main_dir.c_str()), 0);
  Dos dos(RealFileSystem(), SystemClock(), DriveMap());
  EXPECT_TRUE(DataDirectories(dos).empty()) << "without RENEGADE.DAT";
}

// The paths sit at other offsets in the later layouts: each is read in the
// layout RENEGADE.DAT's size names, and a size of no layout locks nothing
// (the run refuses that tree) unless --layout names one.
TEST(DataLock, EachLayoutsPathsAreTheOnesLocked) {
  TempDir tmp;
  const std::string main_dir = tmp.Join("bbs");
  fs::create_directories(main_dir + "/DATA");
  fs::create_directories(main_dir + "/MSGS");
  CurrentDirectoryGuard here;
  ASSERT_EQ(chdir(main_dir.c_str()), 0);
  Dos dos(RealFileSystem(), SystemClock(), DriveMap());
  const std::vector<std::string> both = {Canonical(main_dir + "/DATA"),
                                         Canonical(main_dir + "/MSGS")};
  auto got = [&dos](const Layout* named) {
    std::vector<std::string> dirs;
    for (const std::string& dir : DataDirectories(dos, named)) dirs.push_back(Canonical(dir));
    return dirs;
  };
  for (const Layout& layout : AllLayouts()) {
    WriteGeneral(main_dir, "DATA\\", "MSGS\\", layout);
    EXPECT_EQ(got(nullptr), both) << layout.name;
  }
  const Layout& y2k = *LayoutNamed("y2ka2");
  GeneralRecord general(y2k);
  general.SetDataPath("DATA\\");
  general.SetMsgPath("MSGS\\");
  // Two bytes more than the y2ka2 record make a size that fits no layout. With the layout named
  // the size is not looked at, and the record is read from the front of the file.
  WriteFileBytes(main_dir + "/RENEGADE.DAT",
                 std::string(general.bytes().begin(), general.bytes().end()) + "xx");
  EXPECT_TRUE(got(nullptr).empty()) << "a size of no layout";
  EXPECT_EQ(got(&y2k), both) << "named by --layout";
}

// Both attempts are made in this one process, so the lock has to belong to its RunLock object: one
// that belongs to the process would let the second attempt through.
TEST(DataLock, ADataDirectoryHeldElsewhereIsRefused) {
  TempDir tmp;
  const std::string main_dir = tmp.Join("bbs");
  const std::string shared = tmp.Join("shared");
  fs::create_directories(main_dir);
  fs::create_directories(shared);
  WriteGeneral(main_dir, shared + "/", shared + "/");
  CurrentDirectoryGuard here;
  ASSERT_EQ(chdir(main_dir.c_str()), 0);
  Dos dos(RealFileSystem(), SystemClock(), DriveMap());

  std::vector<std::unique_ptr<RunLock>> first;
  ASSERT_TRUE(LockDataDirectories(dos, "morlend", nullptr, &first));
  // Data and mail name the same directory, which must be locked once; a second attempt at it would
  // be refused by the first.
  ASSERT_EQ(first.size(), 1u);
  std::vector<std::unique_ptr<RunLock>> second;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(LockDataDirectories(dos, "morlend", nullptr, &second));
  const std::string said = testing::internal::GetCapturedStderr();
  // rfind with position 0 looks at the start alone, so this checks the beginning of the message.
  // The holder's description after it is left open.
  EXPECT_EQ(said.rfind("morlend: the BBS directory " + Canonical(shared) + " is in use by ", 0), 0u)
      << said;
  EXPECT_TRUE(said.ends_with("; nothing was done.\n")) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  // Destroying the RunLock objects releases the directory. The refused attempt added nothing to
  // second, so that list can be used again.
  first.clear();
  EXPECT_TRUE(LockDataDirectories(dos, "morlend", nullptr, &second)) << "once the first lets go";
}

}  // namespace
}  // namespace mrl
