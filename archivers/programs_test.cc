// The three built programs run as MORLEND runs them: separate arguments,
// no shell, the "> nul" of a DOS line arriving as two more words.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "packing/zip_writer.h"
#include "testing/files.h"
#include "testing/process.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

const std::string kDiz = "Best Door Ever v1.0\r\nA door for your BBS\r\n";

// An ARJ local header holds its own CRC-32; a stored name changed in place
// needs it recomputed. Only names of equal length are swapped.
std::string ReplaceArjName(std::string arj, const std::string& from, const std::string& to) {
  const size_t at = arj.find(from);
  // An empty result tells the caller that the name was not found or that the lengths differ, which
  // would shift the header fields behind it.
  if (at == std::string::npos || from.size() != to.size()) return {};
  // Searching backwards from the name finds the nearest header mark before it, and so the header
  // that holds the name rather than an earlier one.
  const size_t header = arj.rfind("\x60\xEA", at);
  // The header size is 16 bits, low byte first: bytes 2E 00 give 46. The casts keep bytes from 80h
  // up from turning negative and filling the high bits.
  const size_t size = static_cast<unsigned char>(arj[header + 2]) |
                      static_cast<unsigned char>(arj[header + 3]) << 8;
  arj.replace(at, from.size(), to);
  // The CRC covers the `size` bytes after the two-byte mark and two-byte length, and is stored
  // right behind them, low byte first. It has to be computed after the name is replaced.
  const uint32_t crc = Crc32(std::string_view(arj).substr(header + 4, size));
  for (int i = 0; i < 4; ++i) arj[header + 4 + size + i] = static_cast<char>(crc >> (8 * i));
  return arj;
}

// Gives each test its own root with an existing FILES directory for the archives. TEMP1 is only
// named, so a test that does not create it also shows that the program makes its own destination.
class ProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override { mkdir(files_.c_str(), 0755); }

  // Members are initialized in declaration order, and both paths below are built from this one, so
  // it has to stay first.
  TempDir root_;
  const std::string files_ = root_.Join("FILES");
  const std::string work_ = root_.Join("TEMP1");
};

TEST_F(ProgramsTest, PkunzipWithTheLineMorlendPasses) {
  // The member is stored in lower case but asked for in upper case; the file must match regardless
  // and appear under the requested spelling.
  WriteFileBytes(files_ + "/X.ZIP", MakeZip({{"README.TXT", "r"}, {"file_id.diz", kDiz}}));
  const auto run = RunProcess({BuiltProgram("archivers/PKUNZIP.EXE"), "-e", "-o", files_ + "/X.ZIP",
                               work_ + "/", "FILE_ID.DIZ"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ReadFileIfExists(work_ + "/FILE_ID.DIZ"), kDiz);
  // The full listing also proves that README.TXT, which was not asked for, stayed in the archive.
  EXPECT_EQ(TreeOf(work_), std::vector<std::string>{"FILE_ID.DIZ"});
}

TEST_F(ProgramsTest, LhaWithTheLineMorlendPasses) {
  if (!HaveCommand("jlha")) GTEST_SKIP() << "jlha is not installed";
  WriteFileBytes(files_ + "/FILE_ID.DIZ", kDiz);
  // Run inside FILES, so that the member is given to jlha as a bare name without a directory.
  ASSERT_EQ(RunProcess({"jlha", "a", "X.LZH", "FILE_ID.DIZ"}, files_).status, 0);
  const auto run = RunProcess({BuiltProgram("archivers/LHA.EXE"), "e", files_ + "/X.LZH",
                               work_ + "/", "FILE_ID.DIZ", ">", "nul"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ReadFileIfExists(work_ + "/FILE_ID.DIZ"), kDiz);
  EXPECT_EQ(TreeOf(work_), std::vector<std::string>{"FILE_ID.DIZ"});
}

TEST_F(ProgramsTest, ArjWithTheLineMorlendPasses) {
  if (!HaveCommand("arj")) GTEST_SKIP() << "arj is not installed";
  mkdir((files_ + "/DOOR").c_str(), 0755);
  // Stored below DOOR, so the extraction also has to drop a directory part to land flat in the
  // destination.
  WriteFileBytes(files_ + "/DOOR/FILE_ID.DIZ", kDiz);
  WriteFileBytes(files_ + "/README.TXT", "r");
  ASSERT_EQ(RunProcess({"arj", "a", "X.ARJ", "DOOR/FILE_ID.DIZ", "README.TXT"}, files_).status, 0);
  // Without a trailing "/" arj would take a missing work directory for a
  // file name and extract into the current directory.
  for (const std::string& dest : {work_ + "/", work_}) {
    SCOPED_TRACE(dest);
    // Each round must start with the destination missing, or the second would find the directory
    // and file left by the first.
    RunProcess({"rm", "-rf", work_});
    const auto run = RunProcess({BuiltProgram("archivers/ARJ.EXE"), "e", "-y", files_ + "/X.ARJ",
                                 dest, "FILE_ID.DIZ", ">", "nul"},
                                root_.path());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadFileIfExists(work_ + "/FILE_ID.DIZ"), kDiz);
    // The program runs in the root directory, so a file extracted into the current directory by
    // mistake would show up here.
    EXPECT_FALSE(ReadFileIfExists(root_.Join("FILE_ID.DIZ")));
  }
}

TEST_F(ProgramsTest, ArjKeepsDotDotMembersInsideTheDestination) {
  if (!HaveCommand("arj")) GTEST_SKIP() << "arj is not installed";
  mkdir((files_ + "/aa").c_str(), 0755);
  WriteFileBytes(files_ + "/aa/FILE_ID.DIZ", kDiz);
  ASSERT_EQ(RunProcess({"arj", "a", "SRC.ARJ", "aa/FILE_ID.DIZ"}, files_).status, 0);
  // "aa/" and "../" are both three bytes, which lets the stored name become "../FILE_ID.DIZ"
  // without moving anything else in the header.
  const std::string hostile = ReplaceArjName(*ReadFileIfExists(files_ + "/SRC.ARJ"), "aa/", "../");
  ASSERT_FALSE(hostile.empty());
  WriteFileBytes(files_ + "/X.ARJ", hostile);
  // Created beforehand because the program is started in it; a ".." that was followed would then
  // lead to the root, which the listings cover.
  mkdir(work_.c_str(), 0755);

  const std::vector<std::string> before = TreeOf(root_.path());
  const auto run = RunProcess({BuiltProgram("archivers/ARJ.EXE"), "e", "-y", files_ + "/X.ARJ",
                               work_ + "/", "FILE_ID.DIZ", ">", "nul"},
                              work_);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(ReadFileIfExists(work_ + "/FILE_ID.DIZ"), kDiz);
  // The whole root may differ by exactly one new file. The list is sorted again because the added
  // name sits at the end and comparing vectors depends on order.
  std::vector<std::string> expected = before;
  expected.push_back("TEMP1/FILE_ID.DIZ");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(TreeOf(root_.path()), expected);
}

// Status 0 means the file was extracted, 1 that the archive was read but held no such name, and 2
// that the archive or the command line was unusable. "-README.TXT" after the destination expects
// 1, so there it counts as a name that was not found, not as a bad option.
TEST_F(ProgramsTest, ExitStatusTellsTheOutcome) {
  WriteFileBytes(files_ + "/X.ZIP", MakeZip({{"README.TXT", "r"}}));
  WriteFileBytes(files_ + "/BAD.ZIP", "PK garbage");
  const std::string pkunzip = BuiltProgram("archivers/PKUNZIP.EXE");
  const std::string lha = BuiltProgram("archivers/LHA.EXE");
  const struct {
    std::vector<std::string> argv;
    int status;
  } cases[] = {
      {{pkunzip, "-e", "-o", files_ + "/X.ZIP", work_ + "/", "FILE_ID.DIZ"}, 1},
      {{pkunzip, "-e", "-o", files_ + "/BAD.ZIP", work_ + "/", "FILE_ID.DIZ"}, 2},
      {{pkunzip, "-e", "-o", files_ + "/NONE.ZIP", work_ + "/", "FILE_ID.DIZ"}, 2},
      {{pkunzip, "-q", files_ + "/X.ZIP", work_ + "/", "FILE_ID.DIZ"}, 2},
      {{pkunzip}, 2},
      {{pkunzip, files_ + "/X.ZIP", work_ + "/", "-README.TXT"}, 1},
      {{pkunzip, files_ + "/X.ZIP", work_ + "/", "-e", "readme.txt"}, 0},
      {{lha, "e", files_ + "/X.ZIP", work_ + "/", "README.TXT", ">", "nul"}, 2},
      {{lha, "l", files_ + "/X.ZIP"}, 2},
      {{lha}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.argv));
    const auto run = RunProcess(c.argv);
    EXPECT_EQ(run.status, c.status) << run.output;
    // A status of 2 must come with some message; for 0 and 1 the exit code alone is checked.
    if (c.status == 2) {
      EXPECT_FALSE(run.output.empty());
    }
  }
}

}  // namespace
}  // namespace mrl
