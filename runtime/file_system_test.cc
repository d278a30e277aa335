#include "runtime/file_system.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace mrl {
namespace {

// Stores a user.DOSATTRIB value; false where the file system has no user xattrs.
bool SetDosAttrib(const std::string& path, const void* value, size_t size) {
  return setxattr(path.c_str(), "user.DOSATTRIB", value, size, 0) == 0;
}

TEST(FileSystemTest, HiddenBitForms) {
  TempDir dir;
  FileSystem& fs = RealFileSystem();
  // Samba's forms: hex text, hex text followed by its binary block, and the
  // binary block after an empty text (version 5: flags then attributes).
  const unsigned char binary_hidden[] = {0,    0, 5, 0, 5, 0, 0, 0, 0x11, 0, 0, 0,
                                         0x22, 0, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0};
  const unsigned char binary_plain[] = {0,    0, 5, 0, 5, 0, 0, 0, 0x11, 0, 0, 0,
                                        0x20, 0, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0};
  const unsigned char text_then_block[] = {'0', 'x', '2',  '0', 0, 0, 3,    0, 3, 0,
                                           0,   0,   0x11, 0,   0, 0, 0x20, 0, 0, 0};
  const unsigned char raw_byte[] = {0x02};
  const struct {
    const char* name;
    const void* value;
    size_t size;
    bool hidden;
  } cases[] = {
      {"T1", "0x2", 3, true},
      {"T2", "0x22", 5, true},  // with its NUL
      {"T3", "0x20", 4, false},
      {"T4", binary_hidden, sizeof binary_hidden, true},
      {"T5", binary_plain, sizeof binary_plain, false},
      {"T6", text_then_block, sizeof text_then_block, false},
      {"T7", raw_byte, sizeof raw_byte, true},
  };
  for (const auto& c : cases) {
    dir.WriteFile(c.name, "x");
    if (!SetDosAttrib(dir.Join(c.name), c.value, c.size)) GTEST_SKIP() << "no user xattrs";
    EXPECT_EQ(fs.HasHiddenAttribute(dir.Join(c.name)), c.hidden) << c.name;
  }
  dir.WriteFile("PLAIN", "x");
  EXPECT_FALSE(fs.HasHiddenAttribute(dir.Join("PLAIN")));
  EXPECT_FALSE(fs.HasHiddenAttribute(dir.Join("MISSING")));
}

// A plain status is the mode and times only: read-only is the owner-write
// bit, whatever the running user may do.
TEST(FileSystemTest, StatReportsOwnerWriteBit) {
  TempDir dir;
  FileSystem& fs = RealFileSystem();
  dir.WriteFile("RO", "abc");
  dir.Chmod("RO", 0444);
  dir.WriteFile("RW", "x");
  const FileStatus ro = fs.Stat(dir.Join("RO"));
  EXPECT_TRUE(ro.exists && ro.is_regular && ro.read_only);
  EXPECT_EQ(ro.size, 3);
  EXPECT_NE(ro.mtime_ns, 0);
  EXPECT_FALSE(fs.Stat(dir.Join("RW")).read_only);
  EXPECT_FALSE(fs.Stat(dir.Join("MISSING")).exists);
  EXPECT_FALSE(fs.OnReadOnlyMount(dir.path()));
}

// A watch made before the listing reports every later change of the
// directory's entries, and its end when the directory goes; a change to a
// file's content is none.
TEST(FileSystemTest, WatcherReportsChangesOfTheEntries) {
  TempDir dir;
  dir.MakeDir("AREA");
  dir.WriteFile("AREA/OLD.ZIP", "x");
  std::unique_ptr<DirectoryWatcher> watcher = RealFileSystem().NewDirectoryWatcher();
  ASSERT_NE(watcher, nullptr);
  std::vector<std::string> names;
  FileStatus status;
  int watch = -1;
  ASSERT_EQ(watcher->ListAndWatch(dir.Join("AREA"), &names, &status, &watch), 0);
  EXPECT_EQ(names, std::vector<std::string>{"OLD.ZIP"});
  EXPECT_TRUE(status.is_directory);
  EXPECT_EQ(status.inode, RealFileSystem().Stat(dir.Join("AREA")).inode);
  if (watch < 0) GTEST_SKIP() << "/tmp is not a file system whose changes are all reported";

  const auto changed = [&] {
    std::vector<int> watches;
    EXPECT_TRUE(watcher->TakeChanged(&watches));
    return std::count(watches.begin(), watches.end(), watch) > 0;
  };
  EXPECT_FALSE(changed()) << "nothing changed yet";
  dir.WriteFile("AREA/OLD.ZIP", "new content");
  EXPECT_FALSE(changed()) << "content written";
  const struct {
    const char* label;
    std::function<void()> change;
  } cases[] = {
      {"created", [&] { dir.WriteFile("AREA/NEW.ZIP", "x"); }},
      {"renamed",
       [&] { std::filesystem::rename(dir.Join("AREA/NEW.ZIP"), dir.Join("AREA/n.zip")); }},
      {"moved in",
       [&] {
         dir.WriteFile("IN.ZIP", "x");
         std::filesystem::rename(dir.Join("IN.ZIP"), dir.Join("AREA/IN.ZIP"));
       }},
      {"deleted", [&] { std::filesystem::remove(dir.Join("AREA/OLD.ZIP")); }},
      {"directory moved away",
       [&] { std::filesystem::rename(dir.Join("AREA"), dir.Join("GONE")); }},
  };
  for (const auto& c : cases) {
    c.change();
    EXPECT_TRUE(changed()) << c.label;
    EXPECT_FALSE(changed()) << c.label << ": told once";
  }
  std::filesystem::remove_all(dir.Join("GONE"));
  EXPECT_TRUE(changed()) << "directory removed";
  watcher->Unwatch(watch);  // ended already: no fault

  EXPECT_EQ(watcher->ListAndWatch(dir.Join("GONE"), &names, &status, &watch), ENOENT);
  EXPECT_EQ(watch, -1);
  dir.WriteFile("FILE", "x");
  EXPECT_EQ(watcher->ListAndWatch(dir.Join("FILE"), &names, &status, &watch), ENOTDIR);
}

}  // namespace
}  // namespace mrl
