/*
 * Exercises the whole-file writers on real files in a temporary directory. The fixture puts a
 * fault-injecting file system between Dos and the disk, so a chosen step of TryReplaceFile can be
 * made to fail. Most tests then check three things: the returned code, the bytes under the file's
 * name, and the directory listing, which would show a temporary left behind. The last test calls
 * WriteFileAtomically directly on host paths.
 */
#include "runtime/whole_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "runtime/error.h"
#include "testing/faulty_file_system.h"
#include "testing/fixed_clock.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

// A view of the string's own bytes, not a copy: the string must live until the call that takes the
// span returns.
std::span<const uint8_t> Bytes(const std::string& text) {
  return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Members are built in the order of declaration, so dos_ must stay below faulty_ and clock_, which
// its constructor takes.
class ReplaceFileTest : public ::testing::Test {
 protected:
  // Nothing but the named files is left in the directory (no temporary).
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename());
    }
    // directory_iterator gives no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
  FixedClock clock_{LocalDateTime{}};
  FaultyFileSystem faulty_{RealFileSystem()};
  Dos dos_{faulty_, clock_};
  const std::string old_ = "old contents";
  const std::string new_ = "new contents, longer";
};

TEST_F(ReplaceFileTest, ReplacesAndKeepsPermissions) {
  dir_.WriteFile("CFG.CFG", old_);
  dir_.Chmod("CFG.CFG", 0640);
  // The name is given in lower case on purpose: it must resolve to the existing CFG.CFG, whose
  // spelling is kept, and not create a second file.
  EXPECT_EQ(TryReplaceFile(dos_, dir_.Join("cfg.cfg"), Bytes(new_)), 0);
  EXPECT_EQ(dir_.ReadFile("CFG.CFG"), new_);
  struct stat st;
  ASSERT_EQ(stat(dir_.Join("CFG.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"CFG.CFG"}));
}

TEST_F(ReplaceFileTest, CreatesMissingFileUnderGivenName) {
  ReplaceFile(dos_, dir_.Join("New.Cfg"), Bytes(new_));
  EXPECT_EQ(dir_.ReadFile("New.Cfg"), new_);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"New.Cfg"}));
}

// The first four faults strike at successive steps of the replacement, and the last stops it
// before the temporary exists. The codes are the DOS ones that TryReplaceFile returns, not errno
// values.
TEST_F(ReplaceFileTest, FailureKeepsOldFileAndRemovesTemporary) {
  dir_.WriteFile("CFG.CFG", old_);
  const struct {
    const char* what;
    std::function<void()> inject;
    int code;
  } cases[] = {
      {"disk full", [&] { faulty_.LimitBytesWritten(faulty_.bytes_written() + 4); }, 101},
      {"write fails", [&] { faulty_.FailWritesAfter(0); }, 101},
      {"sync fails", [&] { faulty_.FailSync(EIO); }, 162},
      {"rename fails", [&] { faulty_.FailRename(EIO); }, 162},
      {"temporary cannot be opened", [&] { faulty_.FailOpen("CFG.CFG.$$$", EMFILE); }, 4},
  };
  for (const auto& c : cases) {
    // Clears the previous row's fault, so that each row fails for its own reason alone.
    faulty_.Heal();
    c.inject();
    EXPECT_EQ(TryReplaceFile(dos_, dir_.Join("CFG.CFG"), Bytes(new_)), c.code) << c.what;
    EXPECT_EQ(dir_.ReadFile("CFG.CFG"), old_) << c.what;
    EXPECT_EQ(Entries(), (std::vector<std::string>{"CFG.CFG"})) << c.what;
  }
}

TEST_F(ReplaceFileTest, ReadOnlyFileOrNewFileInReadOnlyDirectoryGives5Untouched) {
  dir_.WriteFile("RO.CFG", old_);
  dir_.Chmod("RO.CFG", 0444);
  EXPECT_EQ(TryReplaceFile(dos_, dir_.Join("RO.CFG"), Bytes(new_)), 5);
  EXPECT_EQ(dir_.ReadFile("RO.CFG"), old_);

  dir_.MakeDir("Locked");
  dir_.WriteFile("Locked/CFG.CFG", old_);
  dir_.Chmod("Locked", 0555);
  // The file is missing and its directory is read-only, so there is neither an entry to rewrite
  // nor leave to make one.
  EXPECT_EQ(TryReplaceFile(dos_, dir_.Join("Locked/NEW.CFG"), Bytes(new_)), 5);
  EXPECT_FALSE(dir_.Exists("Locked/NEW.CFG"));

  // The error must carry the caller's position, taken by the default argument of ReplaceFile. The
  // call has to stay exactly two lines below this one.
  const uint32_t line = SourceLocation::current().line() + 2;
  try {
    ReplaceFile(dos_, dir_.Join("RO.CFG"), Bytes(new_));
    FAIL();
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), 5);
    EXPECT_EQ(error.where().second, line);
  }
}

// A main directory that takes no new entry still gets its configuration
// rewritten, where it stands, when the file itself may be written.
TEST_F(ReplaceFileTest, WritableFileInReadOnlyDirectoryIsRewrittenInPlace) {
  dir_.MakeDir("Locked");
  // The old text is longer than the new, 29 bytes against 12, so without the Truncate after the
  // write its last 17 bytes would remain.
  dir_.WriteFile("Locked/CFG.CFG", new_ + " and more");
  dir_.Chmod("Locked", 0555);
  EXPECT_EQ(TryReplaceFile(dos_, dir_.Join("Locked/CFG.CFG"), Bytes(old_)), 0);
  EXPECT_EQ(dir_.ReadFile("Locked/CFG.CFG"), old_);
  dir_.Chmod("Locked", 0755);
  EXPECT_EQ(Entries(), std::vector<std::string>{"Locked"});
}

TEST_F(ReplaceFileTest, AStaleTemporaryFromAKilledRewriteIsRemoved) {
  dir_.WriteFile("CFG.CFG", old_);
  // The name must match the one TryReplaceFile builds, the host path plus ".$$$".
  dir_.WriteFile("CFG.CFG.$$$", "half");
  EXPECT_EQ(TryReplaceFile(dos_, dir_.Join("CFG.CFG"), Bytes(new_)), 0);
  EXPECT_EQ(dir_.ReadFile("CFG.CFG"), new_);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"CFG.CFG"}));
}

// A user who may not give the new copy the old one's owner or group (a
// SysOp in the BBS's group): the file is rewritten where it stands, which
// keeps them, rather than replaced by one of its own.
TEST_F(ReplaceFileTest, AnOwnerThatCannotBeKeptRewritesInPlace) {
  class OtherOwner : public ForwardingFileSystem {
   public:
    using ForwardingFileSystem::ForwardingFileSystem;
    // Only the target's path ends in "/CFG.CFG"; the temporary ends in ".$$$" and keeps its real
    // owner. The two therefore differ, SetOwner is tried, and its EPERM leads to the rewrite in
    // place.
    FileStatus Stat(const std::string& path) override {
      FileStatus status = inner_.Stat(path);
      if (path.ends_with("/CFG.CFG")) status.owner += 1000;  // another user's file
      return status;
    }
    int SetOwner(const std::string&, uint32_t, uint32_t) override { return EPERM; }
  } fs{RealFileSystem()};
  Dos dos(fs, clock_);
  dir_.WriteFile("CFG.CFG", old_);
  struct stat before, after;
  ASSERT_EQ(stat(dir_.Join("CFG.CFG").c_str(), &before), 0);
  EXPECT_EQ(TryReplaceFile(dos, dir_.Join("CFG.CFG"), Bytes(new_)), 0);
  ASSERT_EQ(stat(dir_.Join("CFG.CFG").c_str(), &after), 0);
  EXPECT_EQ(dir_.ReadFile("CFG.CFG"), new_);
  // The same inode proves that the file was rewritten; a rename would have put the temporary's
  // inode under the name.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"CFG.CFG"}));
}

// The step both whole-file writers share: the new bytes appear only by
// the rename; a failure before it leaves the old file and no copy.
TEST(WriteFileAtomicallyTest, OldBytesStayUntilTheRename) {
  TempDir dir;
  dir.WriteFile("R.JSON", "old");
  FileSystem& fs = RealFileSystem();
  const std::string host = dir.Join("R.JSON"), temp = host + ".partial";
  // The hook runs once the temporary is complete. Its non-zero result stops the rename and comes
  // back unchanged, not turned into a DOS code.
  EXPECT_EQ(WriteFileAtomically(fs, host, temp, "new", [](const std::string&) { return EPERM; }),
            EPERM);
  EXPECT_EQ(dir.ReadFile("R.JSON"), "old");
  EXPECT_FALSE(std::filesystem::exists(temp));
  std::string seen;
  EXPECT_EQ(WriteFileAtomically(fs, host, temp, "new",
                                [&](const std::string& made) {
                                  seen = made;
                                  return 0;
                                }),
            0);
  // The hook gets the temporary's path, not the final one, so it can still adjust the new copy
  // before it becomes visible.
  EXPECT_EQ(seen, temp);
  EXPECT_EQ(dir.ReadFile("R.JSON"), "new");
  EXPECT_FALSE(std::filesystem::exists(temp));
}

}  // namespace
}  // namespace mrl
