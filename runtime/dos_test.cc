/*
 * Runs Dos against real files in a temporary directory mapped as drive C, so host permissions,
 * links and name case take part in the results. The fixture builds a small tree and a new Dos for
 * each test; tests of relative names first move the process itself with chdir, since that is the
 * directory Dos starts from. Existing entries are expected back in the case stored on disk,
 * whatever case the DOS name used. Returned DOS numbers are compared directly, and the throwing
 * forms are checked through RunError.
 */
#include "runtime/dos.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include <gtest/gtest.h>

#include "runtime/error.h"
#include "testing/fixed_clock.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

class DosTest : public ::testing::Test {
 protected:
  DosTest() {
    // Mixed-case names, so that a DOS name in capitals reaches them only through the match that
    // ignores case.
    dir_.MakeDir("BBS/Data");
    dir_.MakeDir("Other");
    dir_.WriteFile("BBS/Data/Files.bbs", "x");
    DriveMap drives;
    // The letter goes in as lower case while the tests write both C: and c:, so their lookups
    // depend on the map ignoring case.
    drives.Map('c', dir_.path());
    dos_ = std::make_unique<Dos>(RealFileSystem(), clock_, drives);
  }

  // Members are destroyed in reverse order: dos_ goes before clock_, to which it keeps a
  // reference, and this guard, built before the temporary directory, goes last.
  CurrentDirectoryGuard cwd_guard_;
  TempDir dir_;
  FixedClock clock_{LocalDateTime{}};
  std::unique_ptr<Dos> dos_;
};

TEST_F(DosTest, ResolveDosNames) {
  // Relative rows count from here: "C:" alone gives BBS, and "C:DATA\FILES.BBS" is looked up below
  // it.
  ASSERT_EQ(chdir(dir_.Join("BBS").c_str()), 0);
  const std::string root = dir_.path();
  // A name without a drive stays relative on the host ("Data/Files.bbs"), while "C:" in front
  // makes it absolute. A "." component is dropped but ".." is kept for the host to follow. A
  // missing last component is no error and keeps its case; a missing directory, or a file used as
  // one, is 3.
  const struct {
    std::string name;
    int code;
    std::string host;  // expected host path when code is 0
  } cases[] = {
      {"C:\\BBS\\DATA\\FILES.BBS", 0, root + "/BBS/Data/Files.bbs"},
      {"c:/bbs/data/files.bbs", 0, root + "/BBS/Data/Files.bbs"},
      {"C:\\BBS\\DATA\\FILES.BBS   ", 0, root + "/BBS/Data/Files.bbs"},
      {"C:\\BBS.\\DATA  \\FILES.BBS.", 0, root + "/BBS/Data/Files.bbs"},
      {"C:\\\\BBS\\DATA\\", 0, root + "/BBS/Data"},
      {"C:\\BBS\\DATA\\New.Txt", 0, root + "/BBS/Data/New.Txt"},
      {"C:\\BBS\\DATA\\NEW.TXT  ", 0, root + "/BBS/Data/NEW.TXT"},
      {"C:\\BBS\\NOPE\\NEW.TXT", 3, ""},
      {"C:\\BBS\\DATA\\FILES.BBS\\X", 3, ""},
      {"D:\\X", 3, ""},
      {"", 2, ""},
      {"C:\\", 0, root},
      {"C:", 0, root + "/BBS"},  // the drive's current directory
      {"C:DATA\\FILES.BBS", 0, root + "/BBS/Data/Files.bbs"},
      {"DATA\\FILES.BBS", 0, "Data/Files.bbs"},
      {"\\BBS\\DATA", 0, root + "/BBS/Data"},  // root of the current drive
      {root + "/bbs/DATA/files.bbs", 0, root + "/BBS/Data/Files.bbs"},
      {root + "/BBS/Data/../Data/Files.bbs", 0, root + "/BBS/Data/../Data/Files.bbs"},
      {"C:\\BBS\\.\\DATA\\FILES.BBS", 0, root + "/BBS/Data/Files.bbs"},
  };
  for (const auto& c : cases) {
    // The host path is compared only on success; a failing row promises nothing about what is left
    // in it.
    std::string host = "unset";
    EXPECT_EQ(dos_->Resolve(c.name, &host), c.code) << c.name;
    if (c.code == 0) {
      EXPECT_EQ(host, c.host) << c.name;
    }
  }
}

// A name resolves as it would alone, whatever name came before it (names
// in one directory share that directory's split).
TEST_F(DosTest, EachNameResolvesAsAloneWhateverCameBefore) {
  ASSERT_EQ(chdir(dir_.Join("BBS").c_str()), 0);
  const std::string root = dir_.path();
  // Names that share a directory in different spellings, mixed with ones that must not share it:
  // other drives, relative forms, and last components that are empty, "." or "..".
  const std::vector<std::string> names = {
      "C:\\BBS\\DATA\\FILES.BBS",
      "C:\\BBS\\DATA\\NEW.TXT",
      "C:\\BBS\\DATA\\",
      "C:\\BBS\\DATA\\.",
      "C:\\BBS\\DATA\\..",
      "C:\\BBS\\DATA\\FILES.BBS. ",
      "C:FILES.BBS",
      "FILES.BBS",
      "DATA\\FILES.BBS",
      "C:DATA\\FILES.BBS",
      "\\BBS\\DATA\\FILES.BBS",
      "D:\\BBS\\DATA\\FILES.BBS",
      "C:\\BBS\\NOPE\\X",
      root + "/BBS/Data/Files.bbs",
      root + "/BBS/Data/New.txt",
  };
  DriveMap drives;
  drives.Map('c', dir_.path());
  // Each ordered pair is tried, a name after itself included: 15 names give 225 pairs. dos_ lives
  // through them all and so carries over its last split, while fresh has none to reuse.
  for (const std::string& before : names) {
    for (const std::string& name : names) {
      std::string ignored;
      // The result is ignored because some of these names fail, and a failed name must not affect
      // the next one either.
      dos_->Resolve(before, &ignored);
      std::string host, alone;
      Dos fresh(RealFileSystem(), clock_, drives);
      const int code = fresh.Resolve(name, &alone);
      EXPECT_EQ(dos_->Resolve(name, &host), code) << before << " then " << name;
      if (code == 0) {
        EXPECT_EQ(host, alone) << before << " then " << name;
      }
    }
  }
}

// Needs a host file system that tells case apart, since both files must exist side by side.
TEST_F(DosTest, ResolvePrefersExactEntry) {
  dir_.WriteFile("Other/foo.txt", "lower");
  dir_.WriteFile("Other/FOO.TXT", "upper");
  std::string host;
  ASSERT_EQ(dos_->Resolve("C:\\OTHER\\foo.txt", &host), 0);
  EXPECT_EQ(host, dir_.Join("Other/foo.txt"));
  ASSERT_EQ(dos_->Resolve("C:\\OTHER\\FOO.TXT", &host), 0);
  EXPECT_EQ(host, dir_.Join("Other/FOO.TXT"));
  ASSERT_EQ(dos_->Resolve("C:\\OTHER\\Foo.Txt", &host), 0);
  // Foo.Txt matches neither file exactly, so either one is a correct answer; the test fixes no
  // order between them.
  EXPECT_TRUE(host == dir_.Join("Other/foo.txt") || host == dir_.Join("Other/FOO.TXT"));
}

TEST(DosDriveOfTest, ALetterAndAColonInFront) {
  // The second character must be the colon, so "CC:\X" has no drive. The byte 0x84 is negative
  // where char is signed and must still not count as a letter.
  const struct {
    const char* name;
    std::optional<char> drive;
  } cases[] = {{"C:\\BBS", 'C'},        {"d:", 'D'},
               {"z:FILES.BBS", 'Z'},    {"\\BBS", std::nullopt},
               {"1:\\X", std::nullopt}, {"C", std::nullopt},
               {"", std::nullopt},      {"\x84:\\X", std::nullopt},
               {"CC:\\X", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(DosDriveOf(c.name), c.drive) << c.name;
}

// The write rule as the opens keep it, and for a check made ahead of a run
// as another user, that user's permission bits as well.
TEST_F(DosTest, CheckWriteAsTheOpensDecide) {
  dir_.WriteFile("BBS/RO.DAT", "x");
  // Without the owner's write bit the file counts as read-only, so the refusal holds even when the
  // tests run as root, whom the host would let write.
  chmod(dir_.Join("BBS/RO.DAT").c_str(), 0444);
  dir_.WriteFile("BBS/GROUP.DAT", "x");
  chmod(dir_.Join("BBS/GROUP.DAT").c_str(), 0664);
  dir_.MakeDir("BBS/Shut");
  chmod(dir_.Join("BBS/Shut").c_str(), 0555);
  // Must be neither the files' owner nor 0, because uid 0 passes the permission bits unchecked.
  const uint32_t owner = getuid() == 0 ? 4242 : getuid() + 1;  // not the files' owner
  const WhoRuns stranger{owner, {}};
  // Differs from stranger only in the group. With mode 0664 the group's write bit is set and the
  // others' is not, so this user gets 0 and stranger gets 5.
  const WhoRuns in_group{owner, {static_cast<uint32_t>(getgid())}};
  // For a missing file the answer comes from its directory, so the last row relies on BBS having
  // no write bit for others.
  const struct {
    const char* label;
    const char* name;
    bool may_create;
    const WhoRuns* who;
    int code;
  } cases[] = {
      {"writable file", "C:\\BBS\\DATA\\FILES.BBS", false, nullptr, 0},
      {"read-only file, even to root", "C:\\BBS\\RO.DAT", true, nullptr, 5},
      {"a directory", "C:\\BBS\\DATA", true, nullptr, 5},
      {"missing, not to be made", "C:\\BBS\\NEW.DAT", false, nullptr, 2},
      {"missing, made in a writable directory", "C:\\BBS\\NEW.DAT", true, nullptr, 0},
      {"missing, its directory read-only", "C:\\BBS\\SHUT\\NEW.DAT", true, nullptr, 5},
      {"missing directory on the way", "C:\\NONE\\NEW.DAT", true, nullptr, 3},
      {"unmapped drive", "Q:\\NEW.DAT", true, nullptr, 3},
      {"another user without write permission", "C:\\BBS\\GROUP.DAT", false, &stranger, 5},
      {"another user in the file's group", "C:\\BBS\\GROUP.DAT", false, &in_group, 0},
      {"another user, directory without permission", "C:\\BBS\\NEW.DAT", true, &stranger, 5},
  };
  for (const auto& c : cases) {
    FileStatus status;
    EXPECT_EQ(dos_->CheckWrite(c.name, c.may_create, &status, c.who), c.code) << c.label;
  }
  chmod(dir_.Join("BBS/Shut").c_str(), 0755);
}

// A refused option leaves the map as it was: "C=" comes after C was mapped, yet C still names
// /srv/bbs. The directory text is kept as given, relative or with blanks, and nothing here
// requires it to exist.
TEST(DriveMapTest, ParsesOption) {
  DriveMap drives;
  EXPECT_TRUE(drives.MapOption("c=/srv/bbs"));
  EXPECT_TRUE(drives.MapOption("D=rel dir"));
  EXPECT_FALSE(drives.MapOption("CC=/x"));
  EXPECT_FALSE(drives.MapOption("1=/x"));
  EXPECT_FALSE(drives.MapOption("C="));
  EXPECT_FALSE(drives.MapOption("C"));
  EXPECT_EQ(drives.Letters(), (std::vector<char>{'C', 'D'}));
  EXPECT_EQ(drives.HostDirectory('C'), "/srv/bbs");
  EXPECT_EQ(drives.HostDirectory('d'), "rel dir");
  EXPECT_FALSE(drives.HostDirectory('E').has_value());
}

TEST_F(DosTest, DeleteRefusesWhatDosWould) {
  dir_.WriteFile("Other/GO.TXT", "x");
  dir_.WriteFile("Other/RO.TXT", "x");
  // On the host, removing a file depends on its directory's permissions, not its own, so unlink
  // alone would delete this one.
  dir_.Chmod("Other/RO.TXT", 0444);
  dir_.MakeDir("Locked");
  dir_.WriteFile("Locked/IN.TXT", "x");
  // Here the file is writable and only its directory is read-only; that must be enough to refuse.
  dir_.Chmod("Locked", 0555);

  EXPECT_EQ(dos_->TryDelete("C:\\OTHER\\MISSING.TXT"), 2);
  EXPECT_EQ(dos_->TryDelete("C:\\NOPE\\MISSING.TXT"), 3);
  EXPECT_EQ(dos_->TryDelete("C:\\OTHER\\RO.TXT"), 5);
  EXPECT_TRUE(dir_.Exists("Other/RO.TXT"));
  EXPECT_EQ(dos_->TryDelete("C:\\LOCKED\\IN.TXT"), 5);
  EXPECT_TRUE(dir_.Exists("Locked/IN.TXT"));
  EXPECT_EQ(dos_->TryDelete("C:\\OTHER"), 5);
  EXPECT_EQ(dos_->TryDelete("c:\\other\\go.txt"), 0);
  EXPECT_FALSE(dir_.Exists("Other/GO.TXT"));

  // The 2 is the distance from this line to the Delete call, whose own line becomes the error's
  // location through the default argument. Adding or removing a line between them breaks the
  // check.
  const uint32_t line = SourceLocation::current().line() + 2;
  try {
    dos_->Delete("C:\\OTHER\\MISSING.TXT");
    FAIL();
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), 2);
    EXPECT_EQ(error.where().second, line);
  }
}

// Stores a user.DOSATTRIB value; false where the file system has no user xattrs.
bool SetDosAttrib(const std::string& path, const void* value, size_t size) {
  // Flags of 0 create the attribute or replace an existing one.
  return setxattr(path.c_str(), "user.DOSATTRIB", value, size, 0) == 0;
}

// Keeps the order of the entries, so comparing the names also checks the sorting.
std::vector<std::string> Names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> names;
  for (const DirEntry& entry : entries) names.push_back(entry.name);
  return names;
}

TEST_F(DosTest, FindEntriesByMask) {
  dir_.MakeDir("F/SUB");
  dir_.WriteFile("F/A.TXT", "a");
  dir_.WriteFile("F/.dot", "h");
  dir_.WriteFile("F/RO.TXT", "r");
  dir_.Chmod("F/RO.TXT", 0444);
  // A pipe is listed only when the mask has kSystem, as the searches below show.
  ASSERT_EQ(mkfifo(dir_.Join("F/PIPE").c_str(), 0644), 0);
  // A link to a directory is listed as a directory, with is_link set to tell it from a real one.
  ASSERT_EQ(symlink("SUB", dir_.Join("F/LINKDIR").c_str()), 0);
  dir_.WriteFile("F/HID.TXT", "h");
  // The size of 3 stores the text without its terminating zero.
  const bool xattrs = SetDosAttrib(dir_.Join("F/HID.TXT"), "0x2", 3);

  constexpr auto kTested = Dos::ReadOnlyBit::kTested;
  constexpr auto kLeftOut = Dos::ReadOnlyBit::kLeftOut;
  std::vector<DirEntry> entries;
  ASSERT_EQ(dos_->FindEntriesIn(dir_.Join("F"), attr::kDirectory, kTested, &entries), 0);
  std::vector<std::string> expected = {"A.TXT", "LINKDIR", "RO.TXT", "SUB"};
  // Without the attribute HID.TXT is an ordinary file, so it belongs at index 1, right after
  // A.TXT.
  if (!xattrs) expected.insert(expected.begin() + 1, "HID.TXT");
  EXPECT_EQ(Names(entries), expected);
  for (const DirEntry& entry : entries) {
    if (entry.name == "LINKDIR") {
      EXPECT_TRUE(entry.is_link);
      EXPECT_TRUE(entry.attributes & attr::kDirectory);
    }
    if (entry.name == "SUB") {
      EXPECT_FALSE(entry.is_link);
    }
    if (entry.name == "RO.TXT") {
      EXPECT_TRUE(entry.attributes & attr::kReadOnly);
    }
  }
  // Left out, the same entries come without it.
  std::vector<DirEntry> without;
  ASSERT_EQ(dos_->FindEntriesIn(dir_.Join("F"), attr::kDirectory, kLeftOut, &without), 0);
  // Must stop the test on a mismatch, because the loop indexes both lists by the size of one.
  ASSERT_EQ(Names(without), Names(entries));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(without[i].attributes, entries[i].attributes & ~attr::kReadOnly) << entries[i].name;
    EXPECT_EQ(without[i].is_link, entries[i].is_link) << entries[i].name;
  }

  // A mask of 0 drops the directories but still yields RO.TXT: being read-only never keeps an
  // entry out.
  ASSERT_EQ(dos_->FindEntriesIn(dir_.Join("F"), 0, kTested, &entries), 0);
  expected = {"A.TXT", "RO.TXT"};
  if (!xattrs) expected.insert(expected.begin() + 1, "HID.TXT");
  EXPECT_EQ(Names(entries), expected);

  // The mask adds to the ordinary files rather than selecting hidden ones alone. A leading dot
  // makes .dot hidden, and it sorts first because '.' comes before the letters.
  ASSERT_EQ(dos_->FindEntriesIn(dir_.Join("F"), attr::kHidden, kTested, &entries), 0);
  EXPECT_EQ(Names(entries), (std::vector<std::string>{".dot", "A.TXT", "HID.TXT", "RO.TXT"}));

  ASSERT_EQ(dos_->FindEntriesIn(dir_.Join("F"), attr::kSystem, kTested, &entries), 0);
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"A.TXT", "PIPE", "RO.TXT"}));

  EXPECT_EQ(dos_->FindEntriesIn(dir_.Join("NOPE"), attr::kDirectory, kLeftOut, &entries), 3);
  // A path that exists but is a file gives the same 3 as a missing one.
  EXPECT_EQ(dos_->FindEntriesIn(dir_.Join("F/A.TXT"), attr::kDirectory, kLeftOut, &entries), 3);
  if (!xattrs) GTEST_SKIP() << "no user xattrs on /tmp";
}

TEST_F(DosTest, CurrentDirectoryInDosFormOnMappedDrive) {
  ASSERT_EQ(chdir(dir_.Join("BBS").c_str()), 0);
  EXPECT_EQ(dos_->CurrentDirectory(), "C:\\BBS");
  EXPECT_EQ(dos_->FullPath("MORLEND.CFG"), "C:\\BBS\\MORLEND.CFG");
  // Worked out on the text alone: ".." takes BBS off C:\BBS and "." vanishes, though no directory
  // X exists.
  EXPECT_EQ(dos_->FullPath("..\\X\\.\\Y.TXT"), "C:\\X\\Y.TXT");
  EXPECT_EQ(dos_->FullPath("\\ARJ\\"), "C:\\ARJ\\");
  EXPECT_EQ(dos_->FullPath("C:ARJ.EXE"), "C:\\BBS\\ARJ.EXE");
  // An unmapped drive is no error here; the name comes back unchanged.
  EXPECT_EQ(dos_->FullPath("D:\\ARJ"), "D:\\ARJ");

  EXPECT_EQ(dos_->TryChangeDirectory("c:\\bbs\\data"), 0);
  // The part below the drive shows the stored case, Data, not the "data" that was asked for.
  EXPECT_EQ(dos_->CurrentDirectory(), "C:\\BBS\\Data");
  EXPECT_EQ(dos_->TryChangeDirectory("C:\\"), 0);
  EXPECT_EQ(dos_->CurrentDirectory(), "C:\\");
  // The root already ends in a backslash, so none may be added before the name.
  EXPECT_EQ(dos_->FullPath("MORLEND.CFG"), "C:\\MORLEND.CFG");
  char buffer[4096];
  // Asks the host directly, to prove that the process moved and not just a value kept inside Dos.
  ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
  EXPECT_EQ(std::string(buffer), dir_.path());

  EXPECT_EQ(dos_->TryChangeDirectory("C:\\NOPE"), 3);
  EXPECT_EQ(dos_->TryChangeDirectory("C:\\BBS\\DATA\\FILES.BBS"), 3);
  EXPECT_EQ(dos_->TryChangeDirectory("E:\\"), 3);
  EXPECT_THROW(dos_->ChangeDirectory("C:\\NOPE"), RunError);
}

TEST_F(DosTest, CurrentDirectoryAsHostPathOffDrives) {
  TempDir elsewhere;
  // A directory outside the mapped tree has no DOS form, so results switch to host paths and "\"
  // becomes "/".
  ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
  EXPECT_EQ(dos_->CurrentDirectory(), elsewhere.path());
  EXPECT_EQ(dos_->FullPath("MORLEND.CFG"), elsewhere.path() + "/MORLEND.CFG");
  EXPECT_EQ(dos_->FullPath("SUB\\A.TXT"), elsewhere.path() + "/SUB/A.TXT");
  EXPECT_EQ(dos_->FullPath("/srv/bbs/../x"), "/srv/x");
}

}  // namespace
}  // namespace mrl
