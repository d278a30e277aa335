/*
 * Checks the exact wording of the failure line against real files in a temporary directory, and
 * the exit status on both sides of 256.
 */
#include "import/failure_line.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace mrl {
namespace {

TEST(FailureLine, NamesTheHostPathOrTheMissingDrive) {
  TempDir tmp;
  CurrentDirectoryGuard here;
  // Relative names resolve against this directory, so the bare MORLEND.CFG below comes out with
  // the temporary path in front.
  ASSERT_EQ(chdir(tmp.path().c_str()), 0);
  std::filesystem::create_directory(tmp.path() + "/DATA");
  tmp.WriteFile("DATA/scheme.dat", "");
  DriveMap drives;
  drives.Map('D', tmp.path());
  Dos dos(RealFileSystem(), SystemClock(), drives);
  // The location prints as two groups of four hex digits, so {1, 0x42} becomes 0001:0042.
  const ExitState missing{dos::kFileNotFound, ErrorLocation{1, 0x42}};
  EXPECT_EQ(
      FailureLine(dos, "MORLEND.CFG", missing),
      "morlend: " + tmp.path() + "/MORLEND.CFG: file not found (run-time error 2 at 0001:0042)");
  // Found ignoring case, through a mapped drive.
  EXPECT_EQ(FailureLine(dos, "D:\\DATA\\SCHEME.DAT", ExitState{dos::kAccessDenied, {}}),
            "morlend: " + tmp.path() +
                "/DATA/scheme.dat: access denied (read-only file, directory or medium) (run-time "
                "error 5 at 0000:0000)");
  // Only D is mapped. The name keeps its lower-case c:, while the drive letter in the hint is
  // upper case.
  EXPECT_EQ(FailureLine(dos, "c:\\BBS\\DATA\\SCHEME.DAT", ExitState{dos::kPathNotFound, {}}),
            "morlend: c:\\BBS\\DATA\\SCHEME.DAT: drive C: is not mapped to a host directory; "
            "give --drive C=DIR (run-time error 3)");
  // A break is not the file's doing, so FILES.BBS must not appear in the line.
  EXPECT_EQ(FailureLine(dos, "FILES.BBS", ExitState{dos::kCtrlBreak, {}}),
            "morlend: ended by Ctrl-Break, SIGTERM or SIGHUP (run-time error 255)");
  // A directory missing on the way: the name as the records give it.
  EXPECT_EQ(FailureLine(dos, "NONE\\X.DAT", ExitState{dos::kPathNotFound, {}}),
            "morlend: NONE\\X.DAT: path not found (run-time error 3 at 0000:0000)");
}

TEST(FailureLine, StatusIsTheNumberBelow256) {
  EXPECT_EQ(FailureStatus(2), 2);
  EXPECT_EQ(FailureStatus(162), 162);
  EXPECT_EQ(FailureStatus(255), 255);
  EXPECT_EQ(FailureStatus(300), 255);
}

}  // namespace
}  // namespace mrl
