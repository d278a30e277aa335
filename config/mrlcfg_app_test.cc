/*
 * Drives the whole configuration program with scripted keys, then checks the screens captured at
 * each wait for a key, the final console and the bytes left in the scratch directory's
 * MORLEND.CFG. The first captured screen is the untouched menu, and in the switch cases screen i +
 * 1 shows the effect of key i. Menu rows count within the work window, which begins on screen row
 * 3 below the banner, hence the 2 added to them when a captured screen is read. Tests that need an
 * existing file write one first; the others rely on its absence to get the defaults.
 */
#include "config/mrlcfg_app.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/mrlcfg_fixture.h"

namespace mrl::testing {
namespace {

// What a save of untouched defaults leaves: the bytes of ConfigRecord::Default plus the version
// text stamped by the save, length 4 at byte 769 and "1.01" behind it. It has to change together
// with MORLEND_VERSION.
std::vector<uint8_t> DefaultFileBytes() {
  std::vector<uint8_t> bytes(1115, 0);
  bytes[769] = 4;
  bytes[770] = '1';
  bytes[771] = '.';
  bytes[772] = '0';
  bytes[773] = '1';
  bytes[775] = 1;
  bytes[1114] = '+';
  return bytes;
}

// A record file with recognisable reserved bytes and tail.
std::vector<uint8_t> PatternedFileBytes(size_t size) {
  // The size must be at least 1115, since byte 1114 is set below.
  std::vector<uint8_t> bytes(size);
  // The sum is cut to a byte: at 776 it is 5435, stored as 3Bh. The pattern repeats only after 256
  // bytes, so data shifted by a few bytes would not match.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  bytes[0] = 0;  // SearchFileId
  bytes[1] = 6;  // ArjPath "C:\ARJ"
  std::copy_n("C:\\ARJ", 6, bytes.begin() + 2);
  // Only the length is cleared. The pattern stays in the unused text bytes behind it, so the
  // rewrite test also shows that those come back unchanged.
  bytes[257] = 0;  // PkunzipPath empty
  bytes[513] = 0;  // LhaPath empty
  bytes[769] = 3;  // ConfigVersion "old"
  std::copy_n("old", 3, bytes.begin() + 770);
  bytes[775] = 0;  // NotifySysOp
  bytes[1114] = '>';
  return bytes;
}

class ConfigMenuTest : public ProgramTest {};

// The row and the value column count from 1 within the work window, not the screen.
struct MenuLineCase {
  int row;
  std::string letter;
  std::string label;
  int value_column;
  std::string value;
};

TEST_F(ConfigMenuTest, MenuWithoutConfigFileShowsDefaults) {
  EXPECT_EQ(RunProgram({Key('Q')}), 0);
  ASSERT_GE(screens.size(), 1u);
  const ScreenCells& menu = screens[0];
  auto text = [&](int column, int row, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i)
      out += static_cast<char>(CellOf(menu, column + static_cast<int>(i), row + 2).ch);
    return out;
  };
  const MenuLineCase cases[] = {
      {2, "A. ", "Search for FILE_ID.DIZ  : ", 31, "No"},
      {3, "B. ", "Location of ARJ.EXE     : ", 31, ""},
      {4, "C. ", "Location of PKUNZIP.EXE : ", 31, ""},
      {5, "D. ", "Location of LHA.EXE     : ", 31, ""},
      {6, "E. ", "Note to SysOp if problem occurs : ", 39, "Yes"},
      {7, "F. ", "Extended description character  : ", 39, "+"},
      {9, "Q. ", "Quit", 9, ""},
  };
  for (const MenuLineCase& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    EXPECT_EQ(text(2, c.row, 3), c.letter);
    EXPECT_EQ(text(5, c.row, c.label.size()), c.label);
    // Checks the table against itself: the first label has 26 characters from column 5, so its
    // value must start at 31.
    EXPECT_EQ(5 + static_cast<int>(c.label.size()), c.value_column);
    // One cell more than the value is read, so a value longer than expected fails too.
    EXPECT_EQ(text(c.value_column, c.row, c.value.size() + 1), c.value + " ");
    for (int x = 2; x < 5; ++x) EXPECT_EQ(CellOf(menu, x, c.row + 2).attr, 0x1E);
    for (int x = 5; x < c.value_column; ++x) EXPECT_EQ(CellOf(menu, x, c.row + 2).attr, 0x13);
    for (size_t i = 0; i < c.value.size(); ++i) {
      EXPECT_EQ(CellOf(menu, c.value_column + static_cast<int>(i), c.row + 2).attr, 0x1F);
    }
  }
  // Nothing else on the work window; the banner above it.
  for (int row : {1, 8, 10, 23}) EXPECT_EQ(text(1, row, 80), std::string(80, ' ')) << row;
  // The mask 70h keeps the background bits, and 10h among them is blue.
  EXPECT_NE(CellOf(menu, 1, 1).attr & 0x70, 0x10);  // banner is not blue
  EXPECT_EQ(CellOf(menu, 1, 3).attr & 0x70, 0x10);  // work window is
  EXPECT_NE(Trimmed(RowOf(menu, 1)).find("Morlend Configuration Program version 1.01"),
            std::string::npos);

  // Quitting at once still creates the file, with the defaults and the version in it.
  EXPECT_EQ(ReadBytes(ConfigFile()), DefaultFileBytes());
}

TEST_F(ConfigMenuTest, ClosingNoticeAfterQuit) {
  EXPECT_EQ(RunProgram({Key('Q')}), 0);
  // The 43 cells take in the blank that follows the colon.
  EXPECT_EQ(WorkText(1, 3, 43), "Look for the latest update of Morlend at : ");
  EXPECT_EQ(WorkCell(1, 3).attr, 0x0E);
  EXPECT_EQ(Trimmed(WorkRow(4)), "");
  for (int row = 5; row <= 10; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Trimmed(WorkRow(row)), Trimmed(kUpdateSources[row - 5]));
    EXPECT_NE(Trimmed(WorkRow(row)), "");
    // The lines begin with three blanks, so column 5 falls on a character of the text.
    EXPECT_EQ(WorkCell(5, row).attr, 0x0A);
  }
  EXPECT_EQ(Trimmed(WorkRow(11)), "");
  EXPECT_EQ(console.WhereX(), 1);
  EXPECT_EQ(console.WhereY(), 12);
  EXPECT_TRUE(console.CursorVisible());
}

TEST_F(ConfigMenuTest, SwitchesShowAtTheirFixedPlacesAndAreSaved) {
  // A twice, then E, lower case and extended keys as letters.
  struct Case {
    std::string name;
    std::vector<uint16_t> keys;
    int column, row;
    std::vector<std::string> shown;  // after each key but the last
    uint8_t search_file_id, notify;
  };
  const Case cases[] = {
      {"A twice", {Key('A'), Key('A'), Key('Q')}, 31, 2, {"Yes", "No "}, 0, 1},
      {"a once", {Key('a'), Key('q')}, 31, 2, {"Yes"}, 1, 1},
      {"F7 acts as A", {kF7, Key('Q')}, 31, 2, {"Yes"}, 1, 1},
      {"E", {Key('E'), Key('Q')}, 39, 6, {"No "}, 0, 0},
      {"e twice", {Key('e'), Key('e'), Key('Q')}, 39, 6, {"No ", "Yes"}, 0, 1},
      {"PgDn quits", {kPgDn}, 31, 2, {}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    // Each case needs a fresh start, or the switches saved by the case before would be loaded. The
    // error code argument keeps a missing file from throwing.
    fs::remove(ConfigFile(), ignored);
    EXPECT_EQ(RunProgram(c.keys), 0);
    for (size_t i = 0; i < c.shown.size(); ++i) {
      ASSERT_GT(screens.size(), i + 1);
      const ScreenCells& after = screens[i + 1];
      std::string seen;
      for (int x = 0; x < 3; ++x)
        seen += static_cast<char>(CellOf(after, c.column + x, c.row + 2).ch);
      EXPECT_EQ(seen, c.shown[i]) << "after key " << i;
      for (int x = 0; x < 3; ++x) EXPECT_EQ(CellOf(after, c.column + x, c.row + 2).attr, 0x1F);
    }
    // The last key ends the program and has no later capture, so its result is checked in the
    // file. For PgDn this is the only proof that it quit through the save and not through a break.
    const std::vector<uint8_t> saved = ReadBytes(ConfigFile());
    ASSERT_EQ(saved.size(), 1115u);
    EXPECT_EQ(saved[0], c.search_file_id);
    EXPECT_EQ(saved[775], c.notify);
  }
}

TEST_F(ConfigMenuTest, ExtDescCharEdit) {
  struct Case {
    std::string name;
    std::vector<uint16_t> keys;
    uint8_t saved;
  };
  const Case cases[] = {
      {"tilde", {Key('F'), Key('~'), kEnter, Key('Q')}, '~'},
      {"lower-case f", {Key('f'), Key('#'), kEnter, Key('q')}, '#'},
      {"Backspace keeps the old one", {Key('F'), kBackspace, kEnter, Key('Q')}, '+'},
      {"Esc is a character", {Key('F'), kEsc, kEnter, Key('Q')}, 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove(ConfigFile(), ignored);
    EXPECT_EQ(RunProgram(c.keys), 0);
    // The screen as the key after the edit's Enter was awaited.
    const ScreenCells& after = screens[screens.size() - 1];
    // In the Backspace case this checks the redraw: the field was emptied, yet the kept + must be
    // on the screen again.
    EXPECT_EQ(CellOf(after, 39, 7 + 2).ch, c.saved);
    EXPECT_EQ(CellOf(after, 39, 7 + 2).attr, 0x1F);
    const std::vector<uint8_t> saved = ReadBytes(ConfigFile());
    ASSERT_EQ(saved.size(), 1115u);
    EXPECT_EQ(saved[1114], c.saved);
  }
}

TEST_F(ConfigMenuTest, QuitWithoutChangesRewritesTheFile) {
  // A longer file is read from its first record and cut to it.
  const std::vector<uint8_t> before = PatternedFileBytes(2000);
  WriteBytes(ConfigFile(), before);
  EXPECT_EQ(RunProgram({Key('Q')}), 0);
  const std::vector<uint8_t> after = ReadBytes(ConfigFile());
  ASSERT_EQ(after.size(), 1115u);
  for (size_t i = 0; i < 1115; ++i) {
    // Only the length and the four version characters may change. Byte 774 is compared as well:
    // "1.01" fills four of the five places, and the spare one must keep its old content.
    if (i >= 769 && i <= 773) continue;
    ASSERT_EQ(after[i], before[i]) << "byte " << i;
  }
  EXPECT_EQ(after[769], 4);
  EXPECT_EQ(std::string(after.begin() + 770, after.begin() + 774), "1.01");
  // The loaded values were shown.
  const ScreenCells& menu = screens[0];
  std::string arj;
  for (int x = 31; x < 37; ++x) arj += static_cast<char>(CellOf(menu, x, 3 + 2).ch);
  EXPECT_EQ(arj, "C:\\ARJ");
  EXPECT_EQ(CellOf(menu, 39, 7 + 2).ch, '>');
  EXPECT_EQ(CellOf(menu, 39, 6 + 2).ch, 'N');
}

TEST_F(ConfigMenuTest, SearchFileIdOtherThanOneShowsNo) {
  std::vector<uint8_t> bytes = DefaultFileBytes();
  // Nonzero but not 1: the menu shows No, so A has to store 1. A toggle that tested for zero would
  // store 0 instead.
  bytes[0] = 2;
  WriteBytes(ConfigFile(), bytes);
  EXPECT_EQ(RunProgram({Key('A'), Key('Q')}), 0);
  EXPECT_EQ(CellOf(screens[0], 31, 4).ch, 'N');
  EXPECT_EQ(CellOf(screens[0], 32, 4).ch, 'o');
  EXPECT_EQ(ReadBytes(ConfigFile())[0], 1);
}

TEST_F(ConfigMenuTest, LongArjPathPushesTheLinesBelowDown) {
  std::vector<uint8_t> bytes = DefaultFileBytes();
  // The parts are 3 + 49 + 8 = 60 characters. Written from column 31, 50 of them fit in the
  // 80-column row and the last 10 wrap to the next.
  const std::string path = "C:\\" + std::string(49, 'P') + "\\ARJ.EXE";
  ASSERT_EQ(path.size(), 60u);
  bytes[1] = 60;
  std::copy(path.begin(), path.end(), bytes.begin() + 2);
  WriteBytes(ConfigFile(), bytes);
  EXPECT_EQ(RunProgram({Key('E'), Key('Q')}), 0);

  const ScreenCells& menu = screens[0];
  auto row_text = [&](int row) { return Trimmed(RowOf(menu, row + 2)); };
  // The expected text keeps its leading blank because menu lines start in column 2.
  EXPECT_EQ(row_text(3), " B. Location of ARJ.EXE     : " + path.substr(0, 50));
  EXPECT_EQ(row_text(4), path.substr(50));
  // Line C follows the wrapped tail on row 4, so it and the lines after it stand one row lower
  // than in the default menu.
  EXPECT_EQ(row_text(5), " C. Location of PKUNZIP.EXE :");
  EXPECT_EQ(row_text(6), " D. Location of LHA.EXE     :");
  EXPECT_EQ(row_text(7), " E. Note to SysOp if problem occurs : Yes");
  EXPECT_EQ(row_text(8), " F. Extended description character  : +");
  EXPECT_EQ(row_text(10), " Q. Quit");

  // E still writes at row 6, over line D's row.
  const ScreenCells& after = screens[1];
  std::string at_row6;
  for (int x = 39; x < 42; ++x) at_row6 += static_cast<char>(CellOf(after, x, 6 + 2).ch);
  EXPECT_EQ(at_row6, "No ");
  EXPECT_EQ(ReadBytes(ConfigFile())[775], 0);
}

TEST_F(ConfigMenuTest, ShortFileGivesTheError100Report) {
  WriteBytes(ConfigFile(), std::vector<uint8_t>(100, 0x55));
  EXPECT_EQ(RunProgram({Key('Q')}), 0);
  EXPECT_TRUE(screens.empty());  // no key was ever read
  const std::string error_line = Trimmed(WorkRow(2));
  const std::string prefix = "MrlCfg detected run-time error 100 at ";
  ASSERT_EQ(error_line.substr(0, prefix.size()), prefix);
  const std::string where = error_line.substr(prefix.size());
  // Four hex digits, a colon, four more and the full stop make ten characters. The address may
  // differ between builds, so only its form is tested, and that it is not zero.
  ASSERT_EQ(where.size(), 10u);
  EXPECT_EQ(where[4], ':');
  EXPECT_EQ(where[9], '.');
  for (size_t i : {0, 1, 2, 3, 5, 6, 7, 8}) {
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(where[i])) ||
                (where[i] >= 'A' && where[i] <= 'F'))
        << where;
  }
  EXPECT_NE(where, "0000:0000.");
  EXPECT_EQ(Trimmed(WorkRow(3)),
            "MORLEND.CFG is not a Morlend 1.01 configuration file.  Please delete it.");
  EXPECT_EQ(Trimmed(WorkRow(1)), "");
  EXPECT_EQ(Trimmed(WorkRow(4)), "");
  EXPECT_EQ(WorkCell(1, 2).attr, 0x0F);
  EXPECT_EQ(WorkCell(80, 23).attr, 0x0F);  // the whole window cleared in 0Fh
  // The report fills rows 2 and 3 and an empty line takes row 4, which leaves the cursor on row 5.
  EXPECT_EQ(console.WhereY(), 5);
  EXPECT_TRUE(console.CursorVisible());
  // The error in Load skips the save, so the unusable file stays for the SysOp to delete.
  EXPECT_EQ(ReadBytes(ConfigFile()), std::vector<uint8_t>(100, 0x55));
}

TEST_F(ConfigMenuTest, EmptyFileAlsoGivesTheReport) {
  // An empty file still exists and opens, so the read fails; the defaults are used only when
  // opening fails.
  WriteBytes(ConfigFile(), {});
  EXPECT_EQ(RunProgram({Key('Q')}), 0);
  EXPECT_EQ(Trimmed(WorkRow(3)),
            "MORLEND.CFG is not a Morlend 1.01 configuration file.  Please delete it.");
  EXPECT_TRUE(ReadBytes(ConfigFile()).empty());
}

TEST_F(ConfigMenuTest, ReadOnlyFileShowsDefaultsAndFailsTheSaveQuietly) {
  const std::vector<uint8_t> before = PatternedFileBytes(1115);
  WriteBytes(ConfigFile(), before);
  fs::permissions(ConfigFile(), fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(RunProgram({Key('A'), Key('Q')}), 0);
  // Shown as defaults: the file could not be opened read-write.
  EXPECT_EQ(CellOf(screens[0], 39, 6 + 2).ch, 'Y');
  EXPECT_EQ(CellOf(screens[0], 39, 7 + 2).ch, '+');
  // No closing notice, no message: the menu stays as it was.
  EXPECT_EQ(Trimmed(WorkRow(3)), " B. Location of ARJ.EXE     :");
  EXPECT_EQ(ReadBytes(ConfigFile()), before);
  // The failed save left before its own CursorOn, so the exit handler must have shown the cursor.
  EXPECT_TRUE(console.CursorVisible());
  // Nothing left beside it.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(scratch.path())) ++entries;
  // The one entry is MORLEND.CFG; a second would be the new copy written beside it and not cleared
  // away.
  EXPECT_EQ(entries, 1u);
}

TEST_F(ConfigMenuTest, BreakDuringTheMenuEndsQuietlyAndSavesNothing) {
  // The script runs out while the menu waits: the program ends as on a
  // hang-up, through the exit handler, with status 0 and no file.
  EXPECT_EQ(RunProgram({Key('A')}), 0);
  EXPECT_FALSE(fs::exists(ConfigFile()));
  // The switch did change on the screen, so it is only the save that the break prevented.
  EXPECT_EQ(CellOf(console.Cells(), 31, 4).ch, 'Y');
  EXPECT_TRUE(console.CursorVisible());
}

TEST_F(ConfigMenuTest, ConfigPathIsTakenAtStartUp) {
  Script({Key('Q')});
  // Built by hand, because the program object is needed after the run to ask for its path.
  Dos dos(RealFileSystem(), clock, drives);
  ConfigProgram program(dos, console);
  ExitChain chain;
  EXPECT_EQ(program.Main(chain), 0);
  EXPECT_EQ(program.config_path(), (scratch.path() / "MORLEND.CFG").string());
}

TEST_F(ConfigMenuTest, OlderExitProceduresRunAfterTheHandler) {
  // Ten bytes are too few for a record, so the body fails with 100 and the handler has a nonzero
  // code to clear. No key is scripted, as the failure comes before the first wait.
  WriteBytes(ConfigFile(), std::vector<uint8_t>(10, 0));
  Script({});
  Dos dos(RealFileSystem(), clock, drives);
  ConfigProgram program(dos, console);
  ExitChain chain;
  // A start value the run does not produce: if it were still there, the older procedure would not
  // have run.
  uint16_t seen_code = 1234;
  // Installed before Main adds the program's handler. The chain runs the newest first, so this one
  // sees the state that handler left.
  chain.Install([&](ExitState& state) { seen_code = state.code; });
  EXPECT_EQ(program.Main(chain), 0);
  EXPECT_EQ(seen_code, 0);  // the handler set the code to 0 before it
}

}  // namespace
}  // namespace mrl::testing
