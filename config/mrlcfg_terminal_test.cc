// MRLCFG in a real terminal: tmux at 80 x 25 runs build/mrlcfg, the keys
// go in with send-keys, the screen comes back with capture-pane, and the
// saved MORLEND.CFG is read. Skipped where tmux is missing.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/mrlcfg_fixture.h"
#include "testing/process.h"
#include "testing/sgr_parameters.h"
#include "testing/tmux_session.h"

namespace mrl::testing {
namespace {

std::string ProgramPath() { return BuiltProgram("mrlcfg"); }

// MRLCFG run in `dir` with `arguments` as the shell splits them.
class MrlcfgSession : public TmuxSession {
 public:
  MrlcfgSession(const fs::path& dir, const std::string& arguments, int columns = 80, int rows = 25)
      : TmuxSession(ShellQuote(ProgramPath()) + " " + arguments, dir.string(), columns, rows) {}
};

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveCommand("tmux")) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(fs::exists(ProgramPath())) << ProgramPath();
  }
  fs::path ConfigFile() const { return scratch.path() / "MORLEND.CFG"; }
  // The MORLEND.CFG a finished session saved: whole, 1115 bytes.
  void ReadSaved(std::vector<uint8_t>* saved) const {
    *saved = ReadBytes(ConfigFile());
    ASSERT_EQ(saved->size(), 1115u);
  }
  ScratchDirectory scratch;
};

// B's locator: waits for the list to show `listed`, moves `downs` rows
// down and takes that row; the menu then shows `chosen` as ARJ.EXE's
// location.
void PickArjLocation(MrlcfgSession& tmux, const std::string& listed, int downs,
                     const std::string& chosen) {
  tmux.Keys("B");
  ASSERT_TRUE(tmux.WaitFor("Locations found"));
  ASSERT_TRUE(tmux.WaitFor(listed));
  for (int i = 0; i < downs; ++i) tmux.Keys("Down");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("Q. Quit"));
  EXPECT_EQ(tmux.Line(5), " B. Location of ARJ.EXE     : " + chosen);
}

TEST_F(TerminalTest, MenuKeysAndSave) {
  MrlcfgSession tmux(scratch.path(), "");
  ASSERT_TRUE(tmux.WaitFor("Q. Quit"));
  EXPECT_NE(tmux.Line(1).find("Morlend Configuration Program version 1.01"), std::string::npos);
  EXPECT_EQ(tmux.Line(4), " A. Search for FILE_ID.DIZ  : No");
  EXPECT_EQ(tmux.Line(5), " B. Location of ARJ.EXE     :");
  EXPECT_EQ(tmux.Line(6), " C. Location of PKUNZIP.EXE :");
  EXPECT_EQ(tmux.Line(7), " D. Location of LHA.EXE     :");
  EXPECT_EQ(tmux.Line(8), " E. Note to SysOp if problem occurs : Yes");
  EXPECT_EQ(tmux.Line(9), " F. Extended description character  : +");
  EXPECT_EQ(tmux.Line(11), " Q. Quit");

  tmux.Keys("A");
  ASSERT_TRUE(tmux.WaitFor("FILE_ID.DIZ  : Yes"));
  tmux.Keys("a");
  ASSERT_TRUE(tmux.WaitUntil([&] { return tmux.Line(4) == " A. Search for FILE_ID.DIZ  : No"; }));
  tmux.Keys("e");
  ASSERT_TRUE(tmux.WaitFor("problem occurs : No"));
  tmux.Keys("F");
  tmux.Keys("~");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("character  : ~"));
  tmux.Keys("F7");  // acts as A
  ASSERT_TRUE(tmux.WaitFor("FILE_ID.DIZ  : Yes"));
  tmux.Keys("q");
  ASSERT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(tmux.Line(5), "Look for the latest update of Morlend at :");
  EXPECT_NE(tmux.Line(7), "");
  EXPECT_NE(tmux.Line(12), "");

  std::vector<uint8_t> saved;
  ASSERT_NO_FATAL_FAILURE(ReadSaved(&saved));
  EXPECT_EQ(saved[0], 1);
  EXPECT_EQ(saved[775], 0);
  EXPECT_EQ(saved[1114], '~');
  EXPECT_EQ(saved[769], 4);
  EXPECT_EQ(std::string(saved.begin() + 770, saved.begin() + 774), "1.01");
}

TEST_F(TerminalTest, EditKeysAndPgDn) {
  // Backspace keeps the character, Esc makes it 27; PgDn quits as Q does.
  struct Case {
    std::vector<std::string> keys;
    uint8_t saved;
  };
  const Case cases[] = {
      {{"F", "BSpace", "Enter", "NPage"}, '+'},
      {{"F", "Escape", "Enter", "NPage"}, 27},
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    fs::remove(ConfigFile(), ignored);
    MrlcfgSession tmux(scratch.path(), "");
    ASSERT_TRUE(tmux.WaitFor("Q. Quit"));
    for (const std::string& key : c.keys) tmux.Keys(key);
    ASSERT_EQ(tmux.WaitForExit(), 0);
    std::vector<uint8_t> saved;
    ASSERT_NO_FATAL_FAILURE(ReadSaved(&saved));
    EXPECT_EQ(saved[1114], c.saved);
  }
}

TEST_F(TerminalTest, ExistingFileKeptAndCut) {
  std::vector<uint8_t> before(2000);
  for (size_t i = 0; i < before.size(); ++i) before[i] = static_cast<uint8_t>(i % 251);
  const std::string path = "C:\\" + std::string(49, 'P') + "\\ARJ.EXE";
  before[0] = 0;
  before[1] = 60;
  std::copy(path.begin(), path.end(), before.begin() + 2);
  before[257] = 0;
  before[513] = 0;
  before[775] = 1;
  before[1114] = '+';
  WriteBytes(ConfigFile(), before);

  MrlcfgSession tmux(scratch.path(), "");
  ASSERT_TRUE(tmux.WaitFor("Q. Quit"));
  // The 60-character path wraps and pushes C to Q down one row.
  EXPECT_EQ(tmux.Line(5), " B. Location of ARJ.EXE     : " + path.substr(0, 50));
  EXPECT_EQ(tmux.Line(6), path.substr(50));
  EXPECT_EQ(tmux.Line(7), " C. Location of PKUNZIP.EXE :");
  EXPECT_EQ(tmux.Line(12), " Q. Quit");
  tmux.Keys("E");
  // E still writes at row 6 of the window, over line D.
  const std::string line_d = " D. Location of LHA.EXE     :" + std::string(9, ' ') + "No";
  ASSERT_TRUE(tmux.WaitUntil([&] { return tmux.Line(8) == line_d; })) << tmux.Line(8);
  tmux.Keys("Q");
  ASSERT_EQ(tmux.WaitForExit(), 0);

  std::vector<uint8_t> after;
  ASSERT_NO_FATAL_FAILURE(ReadSaved(&after));
  for (size_t i = 0; i < 1115; ++i) {
    if ((i >= 769 && i <= 773) || i == 775) continue;
    ASSERT_EQ(after[i], before[i]) << "byte " << i;  // Reserved and the rest kept
  }
  EXPECT_EQ(after[775], 0);
  EXPECT_EQ(std::string(after.begin() + 770, after.begin() + 774), "1.01");
}

TEST_F(TerminalTest, ShortFileReport) {
  WriteBytes(ConfigFile(), std::vector<uint8_t>(100, 7));
  MrlcfgSession tmux(scratch.path(), "");
  ASSERT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(tmux.Line(4).substr(0, 38), "MrlCfg detected run-time error 100 at ");
  EXPECT_EQ(tmux.Line(5),
            "MORLEND.CFG is not a Morlend 1.01 configuration file.  Please delete it.");
  EXPECT_EQ(ReadBytes(ConfigFile()), std::vector<uint8_t>(100, 7));
}

TEST_F(TerminalTest, LocatorOnAMappedDrive) {
  Touch(scratch.path() / "c" / "UTILITIES" / "ARCHIVE" / "ARJ.EXE");
  Touch(scratch.path() / "c" / "ARJ" / "ARJ.EXE");
  MrlcfgSession tmux(scratch.path(), "--drive C=" + ShellQuote((scratch.path() / "c").string()));
  ASSERT_TRUE(tmux.WaitFor("Q. Quit"));
  // First the build's own front-end beside the program, then the drive's
  // finds in the order of the search.
  ASSERT_NO_FATAL_FAILURE(
      PickArjLocation(tmux, "C:\\UTILITIES\\ARCHIVE\\...", 2, "C:\\UTILITIES\\ARCHIVE\\ARJ.EXE"));
  tmux.Keys("Q");
  ASSERT_EQ(tmux.WaitForExit(), 0);
  std::vector<uint8_t> saved;
  ASSERT_NO_FATAL_FAILURE(ReadSaved(&saved));
  EXPECT_EQ(std::string(saved.begin() + 2, saved.begin() + 2 + saved[1]),
            "C:\\UTILITIES\\ARCHIVE\\ARJ.EXE");
}

// The default size of xterm and PuTTY: 24 of the 25 rows, the view
// following the cursor; the menu, an edit, the locator and the closing
// notice all fit.
TEST_F(TerminalTest, At80x24EveryScreenFits) {
  Touch(scratch.path() / "c" / "ARJ" / "ARJ.EXE");
  MrlcfgSession tmux(scratch.path(), "--drive C=" + ShellQuote((scratch.path() / "c").string()), 80,
                     24);
  ASSERT_TRUE(tmux.WaitFor("Q. Quit"));
  EXPECT_NE(tmux.Line(1).find("Morlend Configuration Program version 1.01"), std::string::npos);
  EXPECT_EQ(tmux.Line(4), " A. Search for FILE_ID.DIZ  : No");
  tmux.Keys("F");
  tmux.Keys("~");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("character  : ~"));
  // The build's own front-end comes first, then the drive's.
  ASSERT_NO_FATAL_FAILURE(PickArjLocation(tmux, "C:\\ARJ\\ARJ.EXE", 1, "C:\\ARJ\\ARJ.EXE"));
  tmux.Keys("Q");
  ASSERT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(tmux.Line(5), "Look for the latest update of Morlend at :");
  std::vector<uint8_t> saved;
  ASSERT_NO_FATAL_FAILURE(ReadSaved(&saved));
  EXPECT_EQ(saved[1114], '~');
}

TEST_F(TerminalTest, NoColourAndAsciiLocaleAndAResize) {
  const std::string copy = (scratch.path() / "terminal-bytes").string();
  TmuxSession tmux("sleep 0.5; NO_COLOR=1 LC_ALL=C " + ShellQuote(ProgramPath()),
                   scratch.path().string(), 80, 25);
  tmux.CopyOutputTo(copy);
  ASSERT_TRUE(tmux.WaitFor("Q. Quit"));
  // The terminal is made smaller and larger again while a key is awaited:
  // each time the screen is drawn anew at the new size.
  tmux.Resize(80, 24);
  ASSERT_TRUE(tmux.WaitFor("Q. Quit"));
  EXPECT_NE(tmux.Line(1).find("Morlend Configuration Program"), std::string::npos);
  tmux.Resize(100, 30);
  ASSERT_TRUE(tmux.WaitUntil([&] { return tmux.Line(4) == " A. Search for FILE_ID.DIZ  : No"; }));
  std::string coloured;
  for (const std::string& row : tmux.Capture(true)) coloured += row;
  tmux.Keys("Q");
  ASSERT_EQ(tmux.WaitForExit(), 0);
  // No colour: the pane holds no foreground or background colour.
  for (const int n : SgrParameters(coloured)) {
    // 39 and 49 are the default colours, as tmux writes them back.
    EXPECT_FALSE((n >= 30 && n <= 48 && n != 39) || (n >= 90 && n <= 107)) << coloured;
  }
  // The locale has no characters above 7Fh: none was sent.
  const std::vector<uint8_t> sent = ReadBytes(copy);
  EXPECT_GT(sent.size(), 1000u);
  for (uint8_t byte : sent) ASSERT_LT(byte, 0x80);
}

TEST_F(TerminalTest, TooSmallATerminalChangesNothing) {
  MrlcfgSession tmux(scratch.path(), "", 60, 20);
  EXPECT_EQ(tmux.WaitForExit(), 1);
  EXPECT_TRUE(tmux.WaitFor("mrlcfg: needs a terminal of at least 80 x 24 characters."));
  EXPECT_FALSE(fs::exists(ConfigFile()));
}

TEST(ProgramWithoutTerminalTest, SaysSoAndChangesNothing) {
  ScratchDirectory scratch;
  const ProcessResult run = RunProcess({ProgramPath()}, scratch.path().string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "mrlcfg: needs a terminal: its standard input is not one.\n");
  EXPECT_FALSE(fs::exists(scratch.path() / "MORLEND.CFG"));
}

TEST(ProgramOptionsTest, HelpVersionAndBadArguments) {
  const ProcessResult version = RunProcess({ProgramPath(), "--version"});
  EXPECT_EQ(version.output, "Morlend Configuration Program version 1.01\n");
  EXPECT_EQ(version.status, 0);
  const ProcessResult help = RunProcess({ProgramPath(), "--help"});
  EXPECT_NE(help.output.find("--drive L=DIR"), std::string::npos);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(RunProcess({ProgramPath(), "--bogus"}).status, 2);
  EXPECT_EQ(RunProcess({ProgramPath(), "--drive", "nonsense"}).status, 2);
}

}  // namespace
}  // namespace mrl::testing
