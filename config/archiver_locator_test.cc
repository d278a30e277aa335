/*
 * Runs the archiver locator against real directory trees mapped to drive letters, with scripted
 * keys, and checks the finds, the stored path and the two panes. A test builds its tree with Drive
 * and Touch; RunLocator then scripts the keys, sets the work window, runs a locator and copies its
 * results into the fixture. The screens list holds the screen as it stood when a key was read, so
 * screens[n] shows the effect of the first n keys. Two tests swap a part of this setup: one the
 * key source, the other the file system.
 */
#include "config/archiver_locator.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/mrlcfg_app.h"
#include "testing/mrlcfg_fixture.h"

namespace mrl::testing {
namespace {

TEST(ShortenForDisplayTest, CutsLongTextsAndMarksTheCut) {
  struct Case {
    std::string text;
    size_t width;
    std::string shown;
  };
  // A text of exactly the width stays whole, and one character more brings the cut: 25 x's become
  // 21 and three dots. The 28-character path keeps its first 21 characters, and at width 3 only
  // the dots remain.
  const Case cases[] = {
      {"", 24, ""},
      {"C:\\ARJ\\ARJ.EXE", 24, "C:\\ARJ\\ARJ.EXE"},
      {std::string(24, 'x'), 24, std::string(24, 'x')},
      {std::string(25, 'x'), 24, std::string(21, 'x') + "..."},
      {"C:\\UTILITIES\\ARCHIVE\\ARJ.EXE", 24, "C:\\UTILITIES\\ARCHIVE\\..."},
      {"abcdef", 3, "..."},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    ShortenForDisplay(text, c.width);
    EXPECT_EQ(text, c.shown) << c.text;
  }
}

TEST(ArchiverFileNameTest, ByNumber) {
  EXPECT_EQ(ArchiverFileName(1), "ARJ.EXE");
  EXPECT_EQ(ArchiverFileName(2), "PKUNZIP.EXE");
  EXPECT_EQ(ArchiverFileName(3), "LHA.EXE");
  EXPECT_EQ(ArchiverFileName(4), "");
}

// Pane text of a screen, columns 43-67 (found) or 13-37 (scanning).
std::string PaneLine(const ScreenCells& cells, int left, int screen_row) {
  // Columns count from 1 and the string from 0, so left 43 starts at offset 42. Trailing blanks
  // are trimmed, which lets an unused pane line compare equal to an empty string.
  return Trimmed(RowOf(cells, screen_row).substr(static_cast<size_t>(left - 1), 25));
}
std::string FoundLine(const ScreenCells& cells, int line) { return PaneLine(cells, 43, 9 + line); }
std::string ScanLine(const ScreenCells& cells, int line) { return PaneLine(cells, 13, 9 + line); }

class LocatorTest : public ProgramTest {
 protected:
  // Drive letter L is the scratch directory's subdirectory l.
  fs::path Drive(char letter) {
    // 'C' gives the subdirectory c. It is created before it is mapped, so a drive is usable even
    // when a test puts nothing on it.
    const fs::path dir = scratch.path() / std::string(1, static_cast<char>(letter - 'A' + 'a'));
    fs::create_directories(dir);
    drives.Map(letter, dir.string());
    return dir;
  }

  // Runs the locator as the menu does, on the work window in 1Fh.
  void RunLocator(int archiver, std::vector<uint16_t> keys, bool typed_ahead = false) {
    Script(std::move(keys), typed_ahead);
    Dos dos(RealFileSystem(), clock, drives);
    // The window and colour must be set before Run, because the menu is drawn again in them once
    // the pick is stored.
    console.SetWindow(1, 3, 80, 25);
    console.SetTextAttr(0x1F);
    ArchiverLocator locator(dos, console, record, [this] { DrawConfigMenu(console, record); });
    locator.Run(archiver);
    // The locator ends with this function, so its list and count are copied out for the checks.
    locations = locator.Locations();
    found = locator.FoundCount();
  }

  // Only the first found entries of the fixed 64-entry list are results; the slots after them are
  // left out.
  std::vector<std::string> Found() const {
    return std::vector<std::string>(locations.begin(), locations.begin() + found);
  }

  ConfigRecord record = ConfigRecord::Default();
  ArchiverLocator::LocationList locations;
  uint16_t found = 0;
};

// C: comes before D: although D: was filled first, and within a drive the order is by name, not by
// creation. PKUNZIP.EXE and arj.exe.bak are there to show that only the exact name counts.
TEST_F(LocatorTest, FindsInDriveOrderThenDirectoryOrder) {
  const fs::path c = Drive('C');
  const fs::path d = Drive('D');
  Touch(d / "TOOLS" / "ARJ" / "ARJ.EXE");
  Touch(d / "AAA" / "README.TXT");
  Touch(c / "ARJ" / "ARJ.EXE");
  Touch(c / "ZIP" / "PKUNZIP.EXE");
  Touch(c / "ARJ" / "arj.exe.bak");
  RunLocator(kArjArchiver, {kEnter});

  EXPECT_EQ(Found(), (std::vector<std::string>{"C:\\ARJ\\ARJ.EXE", "D:\\TOOLS\\ARJ\\ARJ.EXE"}));
  EXPECT_EQ(record.ArjPath(), "C:\\ARJ\\ARJ.EXE");
  EXPECT_EQ(record.PkunzipPath(), "");
  EXPECT_EQ(fs::current_path(), scratch.path());

  // The pick list as it was first shown.
  ASSERT_EQ(screens.size(), 1u);
  // One key was scripted, so there is one screen: the pick list just before Enter was read.
  const ScreenCells& pick = screens[0];
  EXPECT_EQ(PaneLine(pick, 13, 8), "Scanning for ARJ.EXE");
  EXPECT_EQ(PaneLine(pick, 43, 8), "Locations found");
  EXPECT_EQ(CellOf(pick, 13, 8).attr, 0x1F);
  EXPECT_EQ(FoundLine(pick, 1), "C:\\ARJ\\ARJ.EXE");
  EXPECT_EQ(FoundLine(pick, 2), "D:\\TOOLS\\ARJ\\ARJ.EXE");
  EXPECT_EQ(FoundLine(pick, 3), "");
  // The selection bar covers all 25 columns of the pane line, not just the text; the second find,
  // a row lower, keeps the plain colour.
  for (int x = 43; x <= 67; ++x) EXPECT_EQ(CellOf(pick, x, 10).attr, 0x78) << x;
  EXPECT_EQ(CellOf(pick, 43, 11).attr, 0x1F);
  // Directories entered, from the scanning pane's third line.
  const std::vector<std::string> entered = {"C:\\ARJ", "C:\\ZIP", "D:\\AAA", "D:\\TOOLS",
                                            "D:\\TOOLS\\ARJ"};
  // D:\AAA holds no find and is listed all the same, and D:\TOOLS comes before its own
  // subdirectory, as depth-first order requires.
  for (size_t i = 0; i < entered.size(); ++i) {
    EXPECT_EQ(ScanLine(pick, static_cast<int>(i) + 3), entered[i]);
  }
  // The pick list's panel is the active one now: its frame is double.
  EXPECT_EQ(CellOf(pick, 11, 7).ch, 0xDA);
  // In code page 437 DAh and D9h are single-line corners, C9h and BCh double-line ones. The
  // scanning frame runs from column 11 to 39 and the found frame from 41 to 69, both on rows 7 to
  // 21.
  EXPECT_EQ(CellOf(pick, 39, 21).ch, 0xD9);
  EXPECT_EQ(CellOf(pick, 41, 7).ch, 0xC9);
  EXPECT_EQ(CellOf(pick, 69, 21).ch, 0xBC);
  EXPECT_EQ(CellOf(pick, 11, 7).attr, 0x10);  // dark edge on blue
  EXPECT_EQ(CellOf(pick, 39, 7).attr, 0x19);  // light edge

  // The menu is back, drawn on 1Fh, showing the pick.
  EXPECT_EQ(Trimmed(console.RowText(5)), " B. Location of ARJ.EXE     : C:\\ARJ\\ARJ.EXE");
  EXPECT_EQ(console.At(70, 20).attr, 0x1F);
}

TEST_F(LocatorTest, EachArchiverGoesToItsField) {
  const fs::path c = Drive('C');
  Touch(c / "BIN" / "ARJ.EXE");
  Touch(c / "BIN" / "LHA.EXE");
  Touch(c / "BIN" / "PKUNZIP.EXE");
  // A value already in the ARJ field shows that picks for the other two archivers leave it alone.
  record.SetArjPath("old arj");
  RunLocator(kPkunzipArchiver, {kEnter});
  EXPECT_EQ(record.PkunzipPath(), "C:\\BIN\\PKUNZIP.EXE");
  RunLocator(kLhaArchiver, {kEnter});
  EXPECT_EQ(record.LhaPath(), "C:\\BIN\\LHA.EXE");
  // The heading names LHA.EXE, so this screen has to come from the second run.
  EXPECT_EQ(PaneLine(screens[0], 13, 8), "Scanning for LHA.EXE");
  EXPECT_EQ(record.ArjPath(), "old arj");
}

TEST_F(LocatorTest, LongLocationIsShortenedOnScreenAndStoredInFull) {
  Touch(Drive('C') / "UTILITIES" / "ARCHIVE" / "ARJ.EXE");
  RunLocator(kArjArchiver, {kEnter});
  // Only the pane text is cut; the list keeps the full path, and that is what the record gets.
  EXPECT_EQ(FoundLine(screens[0], 1), "C:\\UTILITIES\\ARCHIVE\\...");
  EXPECT_EQ(record.ArjPath(), "C:\\UTILITIES\\ARCHIVE\\ARJ.EXE");
}

TEST_F(LocatorTest, TwelveFindsScrollThePickList) {
  const fs::path c = Drive('C');
  for (int i = 1; i <= 12; ++i) {
    // The zero in D01 to D09 makes name order equal number order; without it D10 would come before
    // D2.
    Touch(c / (std::string(i < 10 ? "D0" : "D") + std::to_string(i)) / "ARJ.EXE");
  }
  auto entry = [](int i) {
    return std::string(i < 10 ? "C:\\D0" : "C:\\D") + std::to_string(i) + "\\ARJ.EXE";
  };
  // Twelve entries need 11 Downs from first to last and 11 Ups back. One or two keys too many at
  // each end show that the selection stops there and does not wrap.
  std::vector<uint16_t> keys(13, kDown);
  keys.insert(keys.end(), 12, kUp);
  keys.push_back(kEnter);
  RunLocator(kArjArchiver, keys);
  ASSERT_EQ(found, 12);
  ASSERT_EQ(screens.size(), keys.size());

  // The visible part and the selected entry after so many Downs and Ups.
  struct View {
    size_t screen;  // keys taken before it
    int first;      // entry on the pane's first line
    int selected;
  };
  const View views[] = {
      {0, 1, 1},   {9, 1, 10}, {10, 2, 11}, {11, 3, 12}, {12, 3, 12},  // Down at the last entry
      {13, 3, 12},                                                     // still so
      {14, 3, 11}, {23, 2, 2}, {24, 1, 1},  {25, 1, 1},                // Up at the first entry
  };
  // The pane shows ten entries and scrolls only when the selection would leave it. After 10 Downs
  // entry 11 is selected and the view starts at 2; on the way up it stays at 3 until entry 2 is
  // reached, after 10 Ups.
  for (const View& v : views) {
    SCOPED_TRACE("after " + std::to_string(v.screen) + " keys");
    const ScreenCells& pick = screens[v.screen];
    for (int line = 1; line <= 10; ++line) {
      const int i = v.first + line - 1;
      EXPECT_EQ(FoundLine(pick, line), entry(i));
      EXPECT_EQ(CellOf(pick, 43, 9 + line).attr, i == v.selected ? 0x78 : 0x1F);
    }
    // Screen row 20 stays blank even while more entries exist than are shown.
    EXPECT_EQ(FoundLine(pick, 11), "");
  }
  EXPECT_EQ(record.ArjPath(), entry(1));
}

TEST_F(LocatorTest, DownAndEnterPicksThatEntry) {
  const fs::path c = Drive('C');
  Touch(c / "A" / "ARJ.EXE");
  Touch(c / "B" / "ARJ.EXE");
  Touch(c / "C" / "ARJ.EXE");
  // The selection goes from 1 to 2, to 3 and back to 2, which is B.
  RunLocator(kArjArchiver, {kDown, kDown, kUp, kEnter});
  EXPECT_EQ(record.ArjPath(), "C:\\B\\ARJ.EXE");
}

TEST_F(LocatorTest, EscapeAndOtherKeysOnlyRedraw) {
  const fs::path c = Drive('C');
  Touch(c / "A" / "ARJ.EXE");
  Touch(c / "B" / "ARJ.EXE");
  RunLocator(kArjArchiver, {kDown, kEsc, Key('q'), kPgDn, kEnter});
  // screens[1] is the list after Down, with B selected. Escape, q and PgDn must each leave it
  // exactly so: none of them ends the pick or moves the bar.
  EXPECT_EQ(screens[1], screens[2]);
  EXPECT_EQ(screens[1], screens[3]);
  EXPECT_EQ(screens[1], screens[4]);
  EXPECT_EQ(record.ArjPath(), "C:\\B\\ARJ.EXE");
}

TEST_F(LocatorTest, DirectoryNamedLikeTheArchiverIsFoundAndSearched) {
  Touch(Drive('C') / "ARJ.EXE" / "ARJ.EXE");
  RunLocator(kArjArchiver, {kEnter});
  // The directory itself is a find, listed before the one inside it, since a matching name is
  // reported before the directory is entered.
  EXPECT_EQ(Found(), (std::vector<std::string>{"C:\\ARJ.EXE", "C:\\ARJ.EXE\\ARJ.EXE"}));
}

TEST_F(LocatorTest, HiddenIsNotFoundReadOnlyIs) {
  const fs::path c = Drive('C');
  Touch(c / ".hidden" / "ARJ.EXE");  // a hidden directory is not entered
  Touch(c / "DOT" / ".ARJ.EXE");
  Touch(c / "RO" / "ARJ.EXE");
  fs::permissions(c / "RO" / "ARJ.EXE", fs::perms::owner_read);
  Touch(c / "ATTR" / "ARJ.EXE");
  const bool have_xattr =
      setxattr((c / "ATTR" / "ARJ.EXE").c_str(), "user.DOSATTRIB", "0x2", 3, 0) == 0;
  // Without extended attributes the file would be an ordinary find and spoil the list, so it is
  // removed. The remaining cases are still checked before the test reports itself as skipped.
  if (!have_xattr) fs::remove(c / "ATTR" / "ARJ.EXE");
  RunLocator(kArjArchiver, {kEnter});
  EXPECT_EQ(Found(), (std::vector<std::string>{"C:\\RO\\ARJ.EXE"}));
  if (!have_xattr) GTEST_SKIP() << "no user extended attributes here for the hidden bit";
}

TEST_F(LocatorTest, CaseOfTheNameMustMatch) {
  const fs::path c = Drive('C');
  // The host tells these names apart, and the search compares them as they are, so neither counts
  // as ARJ.EXE.
  Touch(c / "A" / "arj.exe");
  Touch(c / "B" / "Arj.Exe");
  RunLocator(kArjArchiver, {kEnter});
  EXPECT_EQ(found, 0);
}

TEST_F(LocatorTest, KeyBeforeTheSearchStopsEveryLevelAtItsFirstLook) {
  // Each level handles its first two entries, then sees the key.
  for (char letter : {'C', 'D'}) {
    const fs::path root = Drive(letter);
    // The single entry inside A or B is handled before any look at the keyboard, so the finds
    // there are kept although the key is already waiting. C is the third entry of its root and is
    // not reached.
    for (const char* dir : {"A", "B", "C"}) Touch(root / dir / "ARJ.EXE");
  }
  // The Down that stops the search is thrown away: Enter picks entry 1.
  RunLocator(kArjArchiver, {kDown, kEnter}, /*typed_ahead=*/true);
  // D: is cut short in the same way because the search leaves the key waiting between drives.
  EXPECT_EQ(Found(), (std::vector<std::string>{"C:\\A\\ARJ.EXE", "C:\\B\\ARJ.EXE", "D:\\A\\ARJ.EXE",
                                               "D:\\B\\ARJ.EXE"}));
  // Had the Down reached the pick list, Enter would have stored C:\B\ARJ.EXE.
  EXPECT_EQ(record.ArjPath(), "C:\\A\\ARJ.EXE");
  EXPECT_EQ(fs::current_path(), scratch.path());
}

// A keyboard whose first key is pressed after the search has looked a
// given number of times.
class LateKeys : public KeySource {
 public:
  LateKeys(int looks_before, std::vector<uint16_t> keys)
      : looks_before_(looks_before), keys_(keys.begin(), keys.end()) {}
  uint16_t Poll() override { return Take(); }
  uint16_t Wait() override { return Take(); }
  // The count goes up at each call, before the comparison. With looks_before 1 the first call says
  // no and the second says yes, and the answer stays yes until the keys are taken.
  bool KeyWaiting() override { return ++looks_ > looks_before_ && !keys_.empty(); }

 private:
  uint16_t Take() {
    // Neither Poll nor Wait blocks: with no keys left both return 0.
    if (keys_.empty()) return 0;
    const uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
  }
  int looks_before_;
  int looks_ = 0;
  std::deque<uint16_t> keys_;
};

TEST_F(LocatorTest, KeyDuringTheSearchStopsThatDriveAndTouchesLaterOnesBriefly) {
  const fs::path c = Drive('C');
  // Directories with a single entry make no look of their own, so only the root's looks count. It
  // looks after B and after C, and D, E and F are never entered.
  for (const char* dir : {"A", "B", "C", "D", "E", "F"}) Touch(c / dir / "ARJ.EXE");
  for (char letter : {'D', 'E'}) {
    const fs::path root = Drive(letter);
    for (const char* dir : {"A", "B", "C"}) Touch(root / dir / "ARJ.EXE");
  }
  Dos dos(RealFileSystem(), clock, drives);
  // The root of C: looks after B (no key yet) and after C (the key).
  console.SetKeySource(std::make_unique<LateKeys>(1, std::vector<uint16_t>{kDown, kEnter}));
  console.SetWindow(1, 3, 80, 25);
  ArchiverLocator locator(dos, console, record, [this] { DrawConfigMenu(console, record); });
  locator.Run(kArjArchiver);
  const std::vector<std::string> got(locator.Locations().begin(),
                                     locator.Locations().begin() + locator.FoundCount());
  // On D: and E: the key is already waiting at the first look, which comes after the second entry,
  // so A and B are found there and C is not.
  EXPECT_EQ(got, (std::vector<std::string>{"C:\\A\\ARJ.EXE", "C:\\B\\ARJ.EXE", "C:\\C\\ARJ.EXE",
                                           "D:\\A\\ARJ.EXE", "D:\\B\\ARJ.EXE", "E:\\A\\ARJ.EXE",
                                           "E:\\B\\ARJ.EXE"}));
  EXPECT_EQ(record.ArjPath(), "C:\\A\\ARJ.EXE");  // the Down was thrown away
}

TEST_F(LocatorTest, NothingFoundAndEnterStoresAnEmptyLocation) {
  Touch(Drive('C') / "DOS" / "COMMAND.COM");
  // The old path shows that Enter on an empty list really stores: it is replaced by an empty one.
  record.SetArjPath("C:\\OLD\\ARJ.EXE");
  RunLocator(kArjArchiver, {kDown, kUp, kEnter});
  EXPECT_EQ(found, 0);
  EXPECT_EQ(record.ArjPath(), "");
  for (const ScreenCells& pick : screens) {
    EXPECT_EQ(FoundLine(pick, 1), "");
    for (int x = 43; x <= 67; ++x) EXPECT_EQ(CellOf(pick, x, 10).attr, 0x78);
    EXPECT_EQ(CellOf(pick, 43, 11).attr, 0x1F);
  }
  EXPECT_EQ(screens[0], screens[2]);
}

TEST_F(LocatorTest, FindsPastSixtyFourAreNotKept) {
  const fs::path c = Drive('C');
  // Padding to three digits, as in D007, keeps name order equal to number order for all 70
  // directories.
  auto dir = [](int i) {
    std::string n = std::to_string(i);
    return "D" + std::string(3 - n.size(), '0') + n;
  };
  for (int i = 1; i <= 70; ++i) Touch(c / dir(i) / "ARJ.EXE");
  // 80 Downs are more than the 64 kept entries, so the selection must stop at the last of them,
  // D064.
  std::vector<uint16_t> keys(80, kDown);
  keys.push_back(kEnter);
  RunLocator(kArjArchiver, keys);
  EXPECT_EQ(found, 64);
  EXPECT_EQ(locations[63], "C:\\D064\\ARJ.EXE");
  EXPECT_EQ(record.ArjPath(), "C:\\D064\\ARJ.EXE");
  // The search went on to the end of the drive.
  EXPECT_EQ(ScanLine(screens[0], 11), "");
  EXPECT_EQ(ScanLine(screens[0], 10), "C:\\D070");
}

TEST_F(LocatorTest, UnusableDrivesAreSkippedAndFloppiesNeverSearched) {
  Touch(Drive('A') / "ARJ.EXE");
  Touch(Drive('B') / "ARJ.EXE");
  // E: is mapped to a directory that does not exist. The find on F: shows that the search passes
  // over it and goes on.
  drives.Map('E', (scratch.path() / "missing").string());
  Touch(Drive('F') / "ARJ.EXE");
  RunLocator(kArjArchiver, {kEnter});
  EXPECT_EQ(Found(), (std::vector<std::string>{"F:\\ARJ.EXE"}));
}

TEST_F(LocatorTest, DriveMappedToARelativeDirectory) {
  Touch(scratch.path() / "rel" / "X" / "ARJ.EXE");
  // The mapping is relative to the current directory, here the scratch directory, and must still
  // hold while the search is under way.
  drives.Map('C', "rel");
  RunLocator(kArjArchiver, {kEnter});
  EXPECT_EQ(Found(), (std::vector<std::string>{"C:\\X\\ARJ.EXE"}));
  EXPECT_EQ(fs::current_path(), scratch.path());
}

TEST_F(LocatorTest, StartsAndEndsInTheStartDirectoryOnADrive) {
  const fs::path c = Drive('C');
  Touch(c / "WORK" / "ARJ.EXE");
  // The start directory lies inside the searched drive, so the search passes through it and Run
  // still has to come back to it.
  fs::current_path(c / "WORK");
  RunLocator(kArjArchiver, {kEnter});
  EXPECT_EQ(fs::current_path(), c / "WORK");
}

TEST_F(LocatorTest, LinksAreNotFollowed) {
  const fs::path c = Drive('C');
  Touch(c / "REAL" / "ARJ.EXE");
  fs::create_directory_symlink(c / "REAL", c / "ALIAS");
  // LOOP leads back to the root of the drive, so following it would never end; following ALIAS
  // would report the file in REAL a second time.
  fs::create_directory_symlink(c, c / "REAL" / "LOOP");
  // A link that names a file is found as the file would be; a dangling
  // one is neither file nor directory.
  fs::create_directories(c / "LINKED");
  fs::create_symlink(c / "REAL" / "ARJ.EXE", c / "LINKED" / "ARJ.EXE");
  fs::create_directories(c / "DANGLING");
  fs::create_symlink(c / "nowhere", c / "DANGLING" / "ARJ.EXE");
  RunLocator(kArjArchiver, {kEnter});
  EXPECT_EQ(Found(), (std::vector<std::string>{"C:\\LINKED\\ARJ.EXE", "C:\\REAL\\ARJ.EXE"}));
  // Links to directories are shown as directories but never entered.
  EXPECT_EQ(ScanLine(screens[0], 3), "C:\\ALIAS");
  EXPECT_EQ(ScanLine(screens[0], 4), "C:\\DANGLING");
  EXPECT_EQ(ScanLine(screens[0], 5), "C:\\LINKED");
  EXPECT_EQ(ScanLine(screens[0], 6), "C:\\REAL");
  EXPECT_EQ(ScanLine(screens[0], 7), "C:\\REAL\\LOOP");
  EXPECT_EQ(ScanLine(screens[0], 8), "");
}

TEST_F(LocatorTest, ALocationTooLongForItsFieldIsStoredCut) {
  fs::path dir = Drive('C');
  std::string dos = "C:";
  // The thirty parts make a path of 360 characters with the drive and the file name, well over the
  // 255 that the field holds.
  for (int i = 0; i < 30; ++i) {
    const std::string part = "DIRECTORY" + std::to_string(i);
    dir /= part;
    dos += "\\" + part;
  }
  Touch(dir / "ARJ.EXE");
  RunLocator(kArjArchiver, {kEnter});
  const std::string full = dos + "\\ARJ.EXE";
  // Guards the test itself: with a shorter path the cut below would prove nothing.
  ASSERT_GT(full.size(), 255u);
  EXPECT_EQ(record.ArjPath(), full.substr(0, 255));
}

TEST_F(LocatorTest, LocatorFromTheMenuKeys) {
  Touch(Drive('C') / "ARC" / "LHA.EXE");
  // D starts the locator for LHA.EXE, Enter takes its only find and Q leaves the program with exit
  // code 0.
  EXPECT_EQ(RunProgram({Key('d'), kEnter, Key('Q')}), 0);
  EXPECT_EQ(saved_record.LhaPath(), "C:\\ARC\\LHA.EXE");
  const std::vector<uint8_t> saved = ReadBytes(ConfigFile());
  ASSERT_EQ(saved.size(), 1115u);
  // The field is a length byte followed by its text: 14 at offset 513, then the 14 characters at
  // 514 to 527.
  EXPECT_EQ(saved[513], 14);
  EXPECT_EQ(std::string(saved.begin() + 514, saved.begin() + 528), "C:\\ARC\\LHA.EXE");
  // The menu as it stood when Q was read: redrawn with the new path.
  EXPECT_EQ(Trimmed(RowOf(screens[2], 7)), " D. Location of LHA.EXE     : C:\\ARC\\LHA.EXE");
}

// The host's root seen inside the scratch directory, so the search from
// "/" can be tried on a small tree.
class RootedFileSystem : public ForwardingFileSystem {
 public:
  RootedFileSystem(FileSystem& inner, std::string root)
      : ForwardingFileSystem(inner), root_(std::move(root)) {}
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>* file) override {
    return inner_.Open(In(path), mode, file);
  }
  FileStatus Stat(const std::string& path) override { return inner_.Stat(In(path)); }
  bool HasHiddenAttribute(const std::string& path) override {
    return inner_.HasHiddenAttribute(In(path));
  }
  bool OnReadOnlyMount(const std::string& path) override {
    return inner_.OnReadOnlyMount(In(path));
  }
  int ListDirectory(const std::string& path, std::vector<std::string>* names) override {
    return inner_.ListDirectory(In(path), names);
  }
  int GetCurrentDirectory(std::string* path) override {
    std::string host;
    // On failure the error goes back and the caller's path is left untouched.
    if (const int err = inner_.GetCurrentDirectory(&host); err != 0) return err;
    *path = host.compare(0, root_.size(), root_) == 0 ? host.substr(root_.size()) : host;
    // At the pretended root itself nothing is left after the prefix is taken off, and the root is
    // named "/".
    if (path->empty()) *path = "/";
    return 0;
  }
  int SetCurrentDirectory(const std::string& path) override {
    return inner_.SetCurrentDirectory(In(path));
  }
  int RealPath(const std::string& path, std::string* real) override {
    return inner_.RealPath(In(path), real);
  }

 private:
  // Only absolute paths get the prefix, so "/usr" becomes root_ + "/usr". A relative path is
  // passed on as it is, because the host's current directory already lies below root_.
  std::string In(const std::string& path) const {
    return !path.empty() && path[0] == '/' ? root_ + path : path;
  }
  std::string root_;
};

TEST_F(LocatorTest, WithoutDrivesTheHostRootIsSearchedInHostForm) {
  const fs::path root = scratch.path() / "root";
  Touch(root / "usr" / "local" / "bin" / "ARJ.EXE");
  // The copies in proc, sys and dev must not be found, and the scanning pane does not list these
  // directories either.
  Touch(root / "proc" / "ARJ.EXE");
  Touch(root / "sys" / "x" / "ARJ.EXE");
  Touch(root / "dev" / "ARJ.EXE");
  fs::create_directories(root / "home");
  // The link is relative so that it leads to usr inside the pretended root; the host would resolve
  // an absolute target from its real root.
  fs::create_directory_symlink("../usr", root / "home" / "usr-link");
  // The start directory must lie inside the pretended root.
  fs::current_path(root / "home");
  RootedFileSystem rooted(RealFileSystem(), root.string());
  Dos dos(rooted, clock, drives);
  Script({kEnter});
  console.SetWindow(1, 3, 80, 25);
  ArchiverLocator locator(dos, console, record, [this] { DrawConfigMenu(console, record); });
  // No drive is mapped in this test, which is what makes "/" the only root.
  EXPECT_EQ(locator.SearchRoots(), (std::vector<std::string>{"/"}));
  locator.Run(kArjArchiver);
  ASSERT_EQ(locator.FoundCount(), 1);
  EXPECT_EQ(locator.Locations()[0], "/usr/local/bin/ARJ.EXE");
  EXPECT_EQ(record.ArjPath(), "/usr/local/bin/ARJ.EXE");
  // The link is shown as the directory it names, but not entered.
  const std::vector<std::string> entered = {"/home", "/home/usr-link", "/usr", "/usr/local",
                                            "/usr/local/bin"};
  for (size_t i = 0; i < entered.size(); ++i) {
    EXPECT_EQ(ScanLine(screens[0], static_cast<int>(i) + 3), entered[i]);
  }
  EXPECT_EQ(ScanLine(screens[0], 8), "");
  EXPECT_EQ(fs::current_path(), root / "home");
}

}  // namespace
}  // namespace mrl::testing
