#include "runtime/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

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
  const unsigned char binary_hidden[] = {0, 0, 5, 0, 5, 0, 0, 0, 0x11, 0, 0, 0, 0x22, 0, 0, 0,
                                         0, 0, 0, 0, 0, 0, 0, 0};
  const unsigned char binary_plain[] = {0, 0, 5, 0, 5, 0, 0, 0, 0x11, 0, 0, 0, 0x20, 0, 0, 0,
                                        0, 0, 0, 0, 0, 0, 0, 0};
  const unsigned char text_then_block[] = {'0', 'x', '2', '0', 0, 0, 3, 0, 3, 0, 0, 0,
                                           0x11, 0, 0, 0, 0x20, 0, 0, 0};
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

}  // namespace
}  // namespace mrl
