/*
 * Builds a small tree with one file inside the root and one beside it, then checks which paths
 * count as inside and that calls reaching outside are refused without touching the outer file.
 */
#include "testing/confined_file_system.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace mrl {
namespace {

TEST(ConfinedFileSystem, ReachesOnlyItsTree) {
  TempDir tmp;
  tmp.MakeDir("root/sub");
  tmp.WriteFile("root/sub/IN.DAT", "in");
  tmp.WriteFile("OUT.DAT", "out");
  CurrentDirectoryGuard cwd;
  // Relative cases start from root/sub: ".." is the root itself and still inside, "../.." is its
  // parent and outside.
  ASSERT_EQ(chdir(tmp.Join("root/sub").c_str()), 0);
  ConfinedFileSystem fs(RealFileSystem(), tmp.Join("root"));
  struct Case {
    std::string path;
    bool inside;
  } cases[] = {
      {tmp.Join("root"), true},
      {tmp.Join("root/sub/IN.DAT"), true},
      {"IN.DAT", true},
      {"../sub/./IN.DAT", true},
      {"..", true},
      {"../..", false},
      {"../../OUT.DAT", false},
      {tmp.Join("root/../OUT.DAT"), false},
      {tmp.Join("rootless"), false},
      {"/etc/passwd", false},
  };
  // "rootless" begins with the same letters as "root" but is another directory, so a plain string
  // prefix test would fail here.
  for (const Case& c : cases) {
    EXPECT_EQ(fs.Inside(c.path), c.inside) << c.path;
    if (!c.inside) {
      std::unique_ptr<HostFile> file;
      EXPECT_EQ(fs.Open(c.path, OpenMode::kRead, &file), EACCES) << c.path;
    }
  }
  EXPECT_FALSE(fs.Stat("../../OUT.DAT").exists);
  EXPECT_TRUE(fs.Stat("IN.DAT").exists);
  EXPECT_EQ(fs.Remove("../../OUT.DAT"), EACCES);
  EXPECT_EQ(tmp.ReadFile("OUT.DAT"), "out");
  // The source is inside and only the target is outside; both ends have to be inside for a rename.
  EXPECT_EQ(fs.Rename("IN.DAT", "../../MOVED.DAT"), EACCES);
  EXPECT_TRUE(tmp.Exists("root/sub/IN.DAT"));
}

}  // namespace
}  // namespace mrl
