/*
 * Runs ExtractMembers on real files in a temporary directory and judges it by what is on disk
 * afterwards as well as by status and messages. Some archives come from the zip and jlha programs,
 * and those tests are skipped where the program is missing; the others come from in-memory writers
 * that can state false sizes, checksums, modes and flags. Archives lie in one directory, DEST is a
 * second, and the rest of the tree is compared with a single known file. Several tests extract
 * repeatedly and remove the output between rounds, so that one round's file cannot stand in for
 * the next one's.
 */
#include "archivers/extract.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "packing/arj_writer.h"
#include "packing/lha_writer.h"
#include "packing/zip_writer.h"
#include "testing/files.h"
#include "testing/process.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

// 42 bytes with CR LF line ends, so a conversion of line ends on the way to DEST would fail the
// comparisons.
const std::string kDiz = "Best Door Ever v1.0\r\nA door for your BBS\r\n";

// Looks for a part of a message, so the tests depend on the key words and not on the full wording.
bool HasMessage(const ExtractResult& result, const std::string& part) {
  return std::any_of(result.messages.begin(), result.messages.end(),
                     [&](const std::string& m) { return m.find(part) != std::string::npos; });
}

std::string RandomBytes(size_t n, unsigned seed) {
  // The standard fixes the output of mt19937 for a given seed, so a failing case can be repeated
  // with the same bytes. Random bytes also hardly compress, which keeps archives made from them
  // about as large as the data.
  std::mt19937 engine(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(engine() & 0xFF);
  return bytes;
}

// Layout: root/in holds archives, root/work is DEST, root/outside.txt is
// a file that nothing may touch. Everything else under root must stay as
// it was.
class ExtractTest : public ::testing::Test {
 protected:
  // DEST is deliberately not made here: extraction has to create it, and tests that need something
  // in it beforehand make it themselves.
  void SetUp() override {
    mkdir((root_.Join("in")).c_str(), 0755);
    WriteFileBytes(outside_, "outside\n");
  }

  // Writes the bytes under root/in and returns the full path. A name used again replaces the
  // earlier archive, which the loops rely on.
  std::string Archive(const std::string& name, const std::string& bytes) {
    const std::string path = root_.Join("in/" + name);
    WriteFileBytes(path, bytes);
    return path;
  }

  // The defaults describe the common case: a ZIP archive, one wanted name, the normal limits and
  // overwriting allowed. Since overwriting is on, a second call in the same test replaces the
  // first call's output.
  ExtractResult Extract(const std::string& archive,
                        std::vector<std::string> names = {"FILE_ID.DIZ"},
                        const ExtractLimits& limits = {}, bool overwrite = true,
                        ArchiveFormat format = ArchiveFormat::kZip) {
    return ExtractMembers(format, archive, dest_, names, limits, overwrite);
  }

  // Entries of root outside in/ and work/.
  std::vector<std::string> OutsideEntries() {
    std::vector<std::string> entries;
    for (const std::string& e : TreeOf(root_.path())) {
      // rfind with position 0 is a prefix test, so "in/X.ZIP" and "work/FILE_ID.DIZ" are dropped
      // while a stray "FILE_ID.DIZ" directly under root stays in the list and fails the
      // comparison.
      if (e.rfind("in", 0) == 0 || e.rfind("work", 0) == 0) continue;
      entries.push_back(e);
    }
    return entries;
  }

  // Checks both ways of doing harm outside DEST: a new or missing entry changes the list, and a
  // write through a link changes the content of outside.txt.
  void ExpectOutsideUntouched() {
    EXPECT_EQ(OutsideEntries(), std::vector<std::string>{"outside.txt"});
    EXPECT_EQ(ReadFileIfExists(outside_), "outside\n");
  }

  std::vector<std::string> DestEntries() { return TreeOf(dest_); }

  TempDir root_;
  // Members are initialized in the order they are declared, so root_ has to stay above the two
  // paths built from it.
  const std::string dest_ = root_.Join("work");
  const std::string outside_ = root_.Join("outside.txt");
};

// --- archives made by the real tools ---------------------------------------

TEST_F(ExtractTest, ZipMadeByZip) {
  if (!HaveCommand("zip")) GTEST_SKIP() << "zip is not installed";
  const std::string src = root_.Join("in");
  WriteFileBytes(src + "/FILE_ID.DIZ", kDiz);
  WriteFileBytes(src + "/README.TXT", "read me\n");
  // zip runs inside the source directory so that the stored names carry no leading path.
  ASSERT_EQ(RunProcess({"zip", "-q", "X.ZIP", "FILE_ID.DIZ", "README.TXT"}, src).status, 0);

  const ExtractResult result = Extract(src + "/X.ZIP");
  EXPECT_EQ(result.Status(), ExtractStatus::kExtracted);
  EXPECT_EQ(result.written, std::vector<std::string>{"FILE_ID.DIZ"});
  // README.TXT is in the archive too; its absence here shows that only requested members are
  // written.
  EXPECT_EQ(DestEntries(), std::vector<std::string>{"FILE_ID.DIZ"});
  EXPECT_EQ(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"), kDiz);
  ExpectOutsideUntouched();
}

TEST_F(ExtractTest, LhaMadeByJlhaAtEveryHeaderLevelAndMethod) {
  if (!HaveCommand("jlha")) GTEST_SKIP() << "jlha is not installed";
  const std::string src = root_.Join("in");
  mkdir((src + "/DOOR").c_str(), 0755);
  WriteFileBytes(src + "/DOOR/file_id.diz", kDiz);
  // Large enough to be compressed (-lh5-, or -lh6- and -lh7- when asked),
  // not merely stored.
  WriteFileBytes(src + "/BIG.TXT", RandomBytes(60000, 1) + std::string(60000, 'x'));
  // The digit straight after "a" picks the header level and "o6" or "o7" the method, so "a0o7"
  // pairs level 0 with -lh7-. Each command gets an archive of its own, because "a" would add to
  // one that already exists.
  for (const std::string command : {"a0", "a1", "a2", "ao6", "ao7", "a0o7"}) {
    SCOPED_TRACE(command);
    const std::string archive = "X" + command + ".LZH";
    ASSERT_EQ(RunProcess({"jlha", command, archive, "BIG.TXT", "DOOR/file_id.diz"}, src).status, 0);
    const ExtractResult result =
        Extract(src + "/" + archive, {"FILE_ID.DIZ"}, {}, true, ArchiveFormat::kLha);
    EXPECT_EQ(result.Status(), ExtractStatus::kExtracted);
    // The member is stored in lower case below DOOR, yet the output has to carry the name as
    // requested and lie directly in DEST.
    EXPECT_EQ(DestEntries(), std::vector<std::string>{"FILE_ID.DIZ"});
    EXPECT_EQ(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"), kDiz);
    // Without this the next command could pass on the file left by this one.
    unlink((dest_ + "/FILE_ID.DIZ").c_str());
  }
  ExpectOutsideUntouched();
}

TEST_F(ExtractTest, SymlinkMemberMadeByZipIsSkipped) {
  if (!HaveCommand("zip")) GTEST_SKIP() << "zip is not installed";
  const std::string src = root_.Join("in");
  ASSERT_EQ(symlink(outside_.c_str(), (src + "/FILE_ID.DIZ").c_str()), 0);
  // With -y zip stores the link itself; without it the archive would hold the content of
  // outside.txt as a regular file and the test would prove nothing.
  ASSERT_EQ(RunProcess({"zip", "-q", "-y", "X.ZIP", "FILE_ID.DIZ"}, src).status, 0);

  const ExtractResult result = Extract(src + "/X.ZIP");
  // A skipped link is not an error: nothing is written and failed stays false, which Status()
  // turns into kNothingMatched.
  EXPECT_EQ(result.Status(), ExtractStatus::kNothingMatched);
  EXPECT_TRUE(HasMessage(result, "not a regular file"));
  EXPECT_TRUE(DestEntries().empty());
  ExpectOutsideUntouched();
}

TEST_F(ExtractTest, EncryptedMemberIsNotWritten) {
  if (!HaveCommand("zip")) GTEST_SKIP() << "zip is not installed";
  const std::string src = root_.Join("in");
  WriteFileBytes(src + "/FILE_ID.DIZ", kDiz);
  ASSERT_EQ(RunProcess({"zip", "-q", "-P", "secret", "X.ZIP", "FILE_ID.DIZ"}, src).status, 0);

  const ExtractResult result = Extract(src + "/X.ZIP");
  // Unlike a skipped link, a matching member that cannot be decoded makes the whole run fail.
  EXPECT_EQ(result.Status(), ExtractStatus::kFailed);
  EXPECT_TRUE(DestEntries().empty());
}

TEST_F(ExtractTest, TruncatedZipKeepsWhatWasReadableAndFails) {
  if (!HaveCommand("zip")) GTEST_SKIP() << "zip is not installed";
  const std::string src = root_.Join("in");
  WriteFileBytes(src + "/FILE_ID.DIZ", kDiz);
  // These 300000 bytes barely compress, so the middle of the archive, near byte 150000, falls
  // inside DATA.BIN and well behind the small FILE_ID.DIZ.
  WriteFileBytes(src + "/DATA.BIN", RandomBytes(300000, 2));
  ASSERT_EQ(RunProcess({"zip", "-q", "X.ZIP", "FILE_ID.DIZ", "DATA.BIN"}, src).status, 0);
  const std::string whole = *ReadFileIfExists(src + "/X.ZIP");

  const ExtractResult result = Extract(Archive("HALF.ZIP", whole.substr(0, whole.size() / 2)));
  // Failure and output go together here: a file already written stays, and the damage found later
  // still decides the status.
  EXPECT_EQ(result.Status(), ExtractStatus::kFailed);
  EXPECT_FALSE(result.messages.empty());
  // The directory at the end is gone; the member before the cut is intact.
  EXPECT_EQ(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"), kDiz);
  ExpectOutsideUntouched();
}

// --- name matching ----------------------------------------------------------

TEST_F(ExtractTest, MatchesTheBaseNameIgnoringCaseAndWritesTheRequestedName) {
  // Both slash and backslash end a directory part. The names that must not match differ by a
  // suffix, a prefix and a missing last letter, so a comparison of only part of the name would be
  // caught. README comes first in each archive, so the scan has to get past a member nobody asked
  // for.
  const struct {
    std::string stored;
    bool matches;
  } cases[] = {
      {"FILE_ID.DIZ", true},      {"file_id.diz", true},
      {"DOOR/File_Id.Diz", true}, {"DOOR\\SUB\\FILE_ID.DIZ", true},
      {"FILE_ID.DIZ.TXT", false}, {"XFILE_ID.DIZ", false},
      {"FILE_ID.DI", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const ExtractResult result =
        Extract(Archive("X.ZIP", MakeZip({{"README", "r"}, {c.stored, kDiz}})));
    if (c.matches) {
      EXPECT_EQ(result.Status(), ExtractStatus::kExtracted);
      EXPECT_EQ(DestEntries(), std::vector<std::string>{"FILE_ID.DIZ"});
      EXPECT_EQ(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"), kDiz);
      unlink((dest_ + "/FILE_ID.DIZ").c_str());
    } else {
      EXPECT_EQ(result.Status(), ExtractStatus::kNothingMatched);
      EXPECT_TRUE(DestEntries().empty());
    }
  }
}

// A name outside ASCII is matched by its bytes as the archive holds them,
// code page 437 or UTF-8, whatever the program's locale; only ASCII letters
// match without case.
TEST_F(ExtractTest, NamesOutsideAsciiMatchByteForByte) {
  const std::string cp437 = "\x8EPFEL\x84.DIZ";         // "ÄPFELä.DIZ" in code page 437
  const std::string utf8 = "\xC3\x84PFEL\xC3\xA4.DIZ";  // the same in UTF-8
  ZipMember flagged("DOOR/" + utf8, kDiz);
  flagged.flags = 0x0800;  // the name is UTF-8
  LhaMember lha_level0(cp437, kDiz);
  lha_level0.level = 0;
  // The third case stores byte 8E where the request has 84, upper and lower case of the same
  // letter in code page 437, and must not match. The fourth asks for the UTF-8 bytes of a name
  // stored in code page 437: both look the same on screen but differ as bytes.
  const struct {
    std::string what;
    ArchiveFormat format;
    std::string archive;
    std::string requested;
    bool matches;
  } cases[] = {
      {"ZIP, code page 437", ArchiveFormat::kZip, MakeZip({{"DOOR/" + cp437, kDiz}}), cp437, true},
      {"ZIP, flagged UTF-8", ArchiveFormat::kZip, MakeZip({flagged}), utf8, true},
      {"ZIP, other case of a non-ASCII letter", ArchiveFormat::kZip,
       MakeZip({{"\x8EPFEL\x8E.DIZ", kDiz}}), cp437, false},
      {"ZIP, UTF-8 asked of code page 437", ArchiveFormat::kZip, MakeZip({{cp437, kDiz}}), utf8,
       false},
      {"LHA level 0", ArchiveFormat::kLha, MakeLha({lha_level0}), cp437, true},
      {"LHA level 2", ArchiveFormat::kLha, MakeLha({{"door/" + cp437, kDiz}}), cp437, true},
      {"ARJ", ArchiveFormat::kArj, MakeArj({{"DOOR\\" + cp437, kDiz}}), cp437, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ExtractResult result =
        Extract(Archive("X", c.archive), {c.requested}, {}, true, c.format);
    if (c.matches) {
      EXPECT_EQ(result.Status(), ExtractStatus::kExtracted)
          << ::testing::PrintToString(result.messages);
      // The output name is the requested byte string unchanged, with no conversion to another
      // character set.
      EXPECT_EQ(ReadFileIfExists(dest_ + "/" + c.requested), kDiz);
      unlink((dest_ + "/" + c.requested).c_str());
    } else {
      EXPECT_EQ(result.Status(), ExtractStatus::kNothingMatched);
    }
  }
}

// Both members have the same base name when case is ignored. The second is passed over with a
// message but does not count as a failure, so the status stays kExtracted.
TEST_F(ExtractTest, TheFirstMatchWins) {
  const ExtractResult result =
      Extract(Archive("X.ZIP", MakeZip({{"A/FILE_ID.DIZ", "first"}, {"B/file_id.diz", "second"}})));
  EXPECT_EQ(result.Status(), ExtractStatus::kExtracted);
  EXPECT_EQ(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"), "first");
  EXPECT_TRUE(HasMessage(result, "already extracted"));
}

// A leading "./" is taken off the request, so "./-o" finds the member "-o" and writes it under
// that name. "-e" matches no member, and one unmatched name does not spoil the status once another
// file has been written.
TEST_F(ExtractTest, NamesAfterTheArchiveThatLookLikeOptionsAreNames) {
  const ExtractResult result =
      Extract(Archive("X.ZIP", MakeZip({{"-o", "dash"}, {"FILE_ID.DIZ", kDiz}})), {"./-o", "-e"});
  EXPECT_EQ(result.Status(), ExtractStatus::kExtracted);
  EXPECT_EQ(DestEntries(), std::vector<std::string>{"-o"});
  EXPECT_EQ(ReadFileIfExists(dest_ + "/-o"), "dash");
}

TEST_F(ExtractTest, EmptyMemberGivesAnEmptyFile) {
  const ExtractResult result = Extract(Archive("X.ZIP", MakeZip({{"FILE_ID.DIZ", ""}})));
  EXPECT_EQ(result.Status(), ExtractStatus::kExtracted);
  // The helper returns an optional, and an empty optional is not equal to "", so this fails when
  // no file was made at all.
  EXPECT_EQ(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"), "");
}

// The archive holds members with the base names ".." and "b", so a request let through would have
// something to match. "a/b" is refused outright and not shortened to "b", and a bad request gives
// kFailed where a mere lack of matches would give kNothingMatched.
TEST_F(ExtractTest, RequestedNamesThatAreNoPlainNameAreRefused) {
  const std::string archive = Archive("X.ZIP", MakeZip({{"x/..", "dots"}, {"a/b", "b"}}));
  for (const std::string name : {"..", ".", "", "../outside.txt", "a/b"}) {
    SCOPED_TRACE(name);
    const ExtractResult result = Extract(archive, {name});
    EXPECT_EQ(result.Status(), ExtractStatus::kFailed);
    EXPECT_TRUE(DestEntries().empty());
  }
  ExpectOutsideUntouched();
}

// --- DEST ------------------------------------------------------------------

TEST_F(ExtractTest, MissingDestIsCreatedOneLevel) {
  const std::string archive = Archive("X.ZIP", MakeZip({{"FILE_ID.DIZ", kDiz}}));
  EXPECT_EQ(ExtractMembers(ArchiveFormat::kZip, archive, dest_ + "/", {"FILE_ID.DIZ"}, {}).Status(),
            ExtractStatus::kExtracted);
  EXPECT_EQ(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"), kDiz);

  // Two directories are missing here, "no" and "such", and only the last part of a path may be
  // created.
  const ExtractResult deep =
      ExtractMembers(ArchiveFormat::kZip, archive, root_.Join("no/such/"), {"FILE_ID.DIZ"}, {});
  EXPECT_EQ(deep.Status(), ExtractStatus::kFailed);
  EXPECT_FALSE(ReadFileIfExists(root_.Join("no/such/FILE_ID.DIZ")));
}

TEST_F(ExtractTest, DestThatIsALinkIsFollowedOnceAtDestOnly) {
  const std::string elsewhere = root_.Join("elsewhere");
  mkdir(elsewhere.c_str(), 0755);
  ASSERT_EQ(symlink(elsewhere.c_str(), dest_.c_str()), 0);
  const std::string archive = Archive("X.ZIP", MakeZip({{"FILE_ID.DIZ", kDiz}}));
  // A trailing slash makes the system itself resolve a link at the end of a path, so the two
  // spellings can take different ways through the code and both have to work.
  for (const std::string& dest : {dest_, dest_ + "/"}) {
    SCOPED_TRACE(dest);
    EXPECT_EQ(ExtractMembers(ArchiveFormat::kZip, archive, dest, {"FILE_ID.DIZ"}, {}).Status(),
              ExtractStatus::kExtracted);
    EXPECT_EQ(ReadFileIfExists(elsewhere + "/FILE_ID.DIZ"), kDiz);
  }
  // A relative link, and a link to that link, which is not followed.
  const std::string relative = root_.Join("relative");
  ASSERT_EQ(symlink("elsewhere", relative.c_str()), 0);
  // The file from the loop has to go first, or the check below would succeed without the relative
  // link having worked.
  unlink((elsewhere + "/FILE_ID.DIZ").c_str());
  EXPECT_EQ(ExtractMembers(ArchiveFormat::kZip, archive, relative, {"FILE_ID.DIZ"}, {}).Status(),
            ExtractStatus::kExtracted);
  EXPECT_EQ(ReadFileIfExists(elsewhere + "/FILE_ID.DIZ"), kDiz);
  unlink((elsewhere + "/FILE_ID.DIZ").c_str());
  // The path is now chain, then work, then elsewhere. Following one link from chain reaches
  // another link and not a directory, so DEST is refused and elsewhere stays empty.
  const std::string chain = root_.Join("chain");
  ASSERT_EQ(symlink(dest_.c_str(), chain.c_str()), 0);
  EXPECT_EQ(ExtractMembers(ArchiveFormat::kZip, archive, chain, {"FILE_ID.DIZ"}, {}).Status(),
            ExtractStatus::kFailed);
  EXPECT_TRUE(TreeOf(elsewhere).empty());
}

TEST_F(ExtractTest, NoDestIsMadeForAnArchiveThatCannotBeOpened) {
  mkdir((root_.Join("in/DIR.ZIP")).c_str(), 0755);
  // Opening a fifo for reading normally waits until someone opens it for writing. Nobody does
  // here, so an open that waits would hang this test instead of failing it.
  ASSERT_EQ(mkfifo((root_.Join("in/FIFO.ZIP")).c_str(), 0644), 0);
  for (const std::string name : {"MISSING.ZIP", "DIR.ZIP", "FIFO.ZIP"}) {
    SCOPED_TRACE(name);
    const ExtractResult result = Extract(root_.Join("in/" + name));
    EXPECT_EQ(result.Status(), ExtractStatus::kFailed);
    EXPECT_FALSE(result.messages.empty());
    EXPECT_FALSE(ReadFileIfExists(dest_));
  }
}

// --- hostile members -------------------------------------------------------

TEST_F(ExtractTest, MemberPathsNeverLeaveDest) {
  const std::string absolute = root_.Join("FILE_ID.DIZ");
  // From DEST, "../FILE_ID.DIZ" and the absolute path both point directly below root, where the
  // check of outside entries would see the file. The last name holds a NUL, and its length of 20
  // is given because a plain literal would end there; the member must count as "FILE_ID.DIZ", the
  // part before the NUL, and not as "x", the part after the last slash.
  const std::string stored_names[] = {
      "../FILE_ID.DIZ",         "../../FILE_ID.DIZ",
      "..\\..\\FILE_ID.DIZ",    absolute,
      "C:\\FILE_ID.DIZ",        "C:FILE_ID.DIZ",
      "work/../../FILE_ID.DIZ", std::string("FILE_ID.DIZ\0/../../x", 20),
  };
  for (const std::string& stored : stored_names) {
    SCOPED_TRACE(stored);
    // The directory part is dropped: the member lands flat in DEST.
    const ExtractResult result = Extract(Archive("X.ZIP", MakeZip({{stored, kDiz}})));
    EXPECT_EQ(result.Status(), ExtractStatus::kExtracted);
    EXPECT_EQ(DestEntries(), std::vector<std::string>{"FILE_ID.DIZ"});
    EXPECT_EQ(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"), kDiz);
    ExpectOutsideUntouched();
    unlink((dest_ + "/FILE_ID.DIZ").c_str());
  }
}

// The mode bits give the kind: 0120777 is a symbolic link and 040755 a directory. One directory
// also shows itself by a trailing slash, the other by its mode alone, so neither sign may be
// needed for the other. Skipping a member must not use up the requested name, or the regular file
// behind it would be taken for a duplicate.
TEST_F(ExtractTest, LinkAndDirectoryMembersAreSkippedForALaterRegularOne) {
  ZipMember link{"FILE_ID.DIZ", outside_};
  link.unix_mode = 0120777;
  ZipMember dir{"FILE_ID.DIZ/", ""};
  dir.unix_mode = 040755;
  ZipMember dir_without_slash{"file_id.diz", ""};
  dir_without_slash.unix_mode = 040755;
  const ExtractResult only_links =
      Extract(Archive("L.ZIP", MakeZip({link, dir, dir_without_slash})));
  EXPECT_EQ(only_links.Status(), ExtractStatus::kNothingMatched);
  EXPECT_TRUE(DestEntries().empty());

  const ExtractResult result =
      Extract(Archive("X.ZIP", MakeZip({link, dir_without_slash, {"DOOR/FILE_ID.DIZ", kDiz}})));
  EXPECT_EQ(result.Status(), ExtractStatus::kExtracted);
  EXPECT_EQ(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"), kDiz);
  struct stat st;
  // lstat does not follow links, so a link at the output name would be seen as one even if its
  // target were a regular file.
  ASSERT_EQ(lstat((dest_ + "/FILE_ID.DIZ").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  ExpectOutsideUntouched();
}

TEST_F(ExtractTest, ALeftoverLinkOrFileIsReplacedAndNothingWrittenThroughIt) {
  const std::string archive = Archive("X.ZIP", MakeZip({{"FILE_ID.DIZ", kDiz}}));
  const std::string output = dest_ + "/FILE_ID.DIZ";
  // Each case puts something different at the output name before extraction. Links and regular
  // files have to give way to a new file, while a fifo or a directory is refused and left alone.
  // The hard link shares its data with outside.txt, so writing into the existing file would change
  // that one as well.
  const struct {
    const char* what;
    std::function<void()> place;
    bool replaced;
  } cases[] = {
      {"link to a file outside", [&] { symlink(outside_.c_str(), output.c_str()); }, true},
      {"dangling link", [&] { symlink((root_.Join("created.txt")).c_str(), output.c_str()); },
       true},
      {"hard link to a file outside", [&] { link(outside_.c_str(), output.c_str()); }, true},
      {"read-only file",
       [&] {
         WriteFileBytes(output, "old");
         chmod(output.c_str(), 0444);
       },
       true},
      {"set-user-id file",
       [&] {
         WriteFileBytes(output, "old");
         chmod(output.c_str(), 04755);
       },
       true},
      {"fifo", [&] { mkfifo(output.c_str(), 0644); }, false},
      {"directory", [&] { mkdir(output.c_str(), 0755); }, false},
  };
  // The mask is fixed so that the expected mode 0644 does not depend on the environment the tests
  // are run in.
  const mode_t mask = umask(022);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mkdir(dest_.c_str(), 0755);
    c.place();
    struct stat before;
    // Makes sure the obstacle is really there; a case that failed to place it would otherwise pass
    // as a plain extraction.
    ASSERT_EQ(lstat(output.c_str(), &before), 0);

    const ExtractResult result = Extract(archive);
    struct stat after;
    ASSERT_EQ(lstat(output.c_str(), &after), 0);
    if (c.replaced) {
      EXPECT_EQ(result.Status(), ExtractStatus::kExtracted);
      EXPECT_TRUE(S_ISREG(after.st_mode));
      // The old modes, 0444 and 04755, must not survive, and a link count of 1 shows that the
      // output no longer shares its data with another name.
      EXPECT_EQ(after.st_mode & 07777, 0644u);
      EXPECT_EQ(after.st_nlink, 1u);
      EXPECT_EQ(ReadFileIfExists(output), kDiz);
    } else {
      EXPECT_EQ(result.Status(), ExtractStatus::kFailed);
      EXPECT_TRUE(HasMessage(result, "refused"));
      // The same inode number and mode show that the refused object was left in place, not removed
      // and made again.
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
    }
    // created.txt is the target of the dangling link and would appear if the output were created
    // through it.
    EXPECT_FALSE(ReadFileIfExists(root_.Join("created.txt")));
    ExpectOutsideUntouched();
    // The output can be a directory, which unlink does not remove, so DEST goes as a whole and is
    // made anew for the next case.
    RunProcess({"rm", "-rf", dest_});
  }
  // The mask belongs to the whole process, so it is put back for the tests that follow.
  umask(mask);
}

TEST_F(ExtractTest, AnExistingRegularFileIsReplacedOnlyWhenAllowed) {
  const std::string archive = Archive("X.ZIP", MakeZip({{"FILE_ID.DIZ", kDiz}}));
  mkdir(dest_.c_str(), 0755);
  WriteFileBytes(dest_ + "/FILE_ID.DIZ", "old old old old old old old old\n");

  const ExtractResult kept = Extract(archive, {"FILE_ID.DIZ"}, {}, /*overwrite=*/false);
  // The member does match, but nothing is written and no error is set, so the status is the same
  // as for an archive without it.
  EXPECT_EQ(kept.Status(), ExtractStatus::kNothingMatched);
  EXPECT_EQ(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"), "old old old old old old old old\n");

  EXPECT_EQ(Extract(archive).Status(), ExtractStatus::kExtracted);
  EXPECT_EQ(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"), kDiz);  // shorter, so the old tail is gone
}

// --- sizes, time and damage ----------------------------------------------

TEST_F(ExtractTest, AtMostTheFirst64KiBOfAMemberAreWritten) {
  const std::string long_text = RandomBytes(200000, 3);
  const ExtractResult stored = Extract(Archive("S.ZIP", MakeZip({{"FILE_ID.DIZ", long_text}})));
  EXPECT_EQ(stored.Status(), ExtractStatus::kExtracted);
  EXPECT_EQ(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"), long_text.substr(0, 65536));
  EXPECT_TRUE(HasMessage(stored, "only the first 65536 bytes"));

  // 2 GiB of zeros in about 2 MB, followed by an ordinary member.
  const ExtractResult bomb =
      Extract(Archive("B.ZIP", MakeZip({ZeroBomb("FILE_ID.DIZ", 2048), {"README", "after"}})));
  EXPECT_EQ(bomb.Status(), ExtractStatus::kExtracted);
  EXPECT_EQ(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"), std::string(65536, '\0'));
}

// README is requested as well because it stands behind the bomb: it can only come out right if the
// reader finds where the bomb ends, although writing stopped after 65536 bytes.
TEST_F(ExtractTest, AStreamedBombWithoutDirectoryIsCutToo) {
  // With the sizes behind the data and no directory at the end, the reader
  // has to inflate the member to get past it.
  ZipMember bomb = ZeroBomb("FILE_ID.DIZ", 64);
  bomb.descriptor = true;
  const ExtractResult result =
      Extract(Archive("X.ZIP", MakeZipWithoutDirectory({bomb, {"README", "after"}})),
              {"FILE_ID.DIZ", "README"});
  EXPECT_EQ(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"), std::string(65536, '\0'));
  EXPECT_EQ(ReadFileIfExists(dest_ + "/README"), "after");
  ExpectOutsideUntouched();
}

// The first member claims 100000000 bytes while the archive holds 42, so its data would run past
// the end and nothing may be written. The second claims 10 bytes but holds 100000; there only the
// upper bound on the output is fixed, and the status is left open.
TEST_F(ExtractTest, LyingSizesDoNotLeadPastTheLimitOrOutOfTheArchive) {
  ZipMember longer{"FILE_ID.DIZ", kDiz};
  longer.packed = 100000000;
  longer.size = 100000000;
  const ExtractResult past_end = Extract(Archive("L.ZIP", MakeZip({longer})));
  EXPECT_EQ(past_end.Status(), ExtractStatus::kFailed);
  EXPECT_FALSE(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"));

  ZipMember shorter{"FILE_ID.DIZ", RandomBytes(100000, 4)};
  shorter.size = 10;
  Extract(Archive("S.ZIP", MakeZip({shorter})));
  const std::optional<std::string> written = ReadFileIfExists(dest_ + "/FILE_ID.DIZ");
  ASSERT_TRUE(written);
  EXPECT_LE(written->size(), 65536u);
  ExpectOutsideUntouched();
}

TEST_F(ExtractTest, DamagedArchivesFailWithoutWriting) {
  // The fixed part of a ZIP local header is 30 bytes long, so the cut falls just before the
  // member's name.
  const std::string zip_head = MakeZip({{"FILE_ID.DIZ", kDiz}}).substr(0, 30);
  // All cases are read as ZIP, including the one that starts like an LHA header. That one has its
  // length given as 7 because its second byte is NUL and would end the literal.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"only PK", "PK"},
      {"random after PK", "PK" + RandomBytes(4096, 5)},
      {"local header then random", "PK\x03\x04" + RandomBytes(4096, 6)},
      {"local header cut short", zip_head},
      {"lha header then random", std::string("\x22\x00-lh5-", 7) + RandomBytes(2048, 7)},
      {"random", RandomBytes(65536, 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ExtractResult result = Extract(Archive("X.ZIP", c.bytes));
    EXPECT_EQ(result.Status(), ExtractStatus::kFailed);
    EXPECT_FALSE(result.messages.empty());
    EXPECT_FALSE(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"));
    ExpectOutsideUntouched();
  }
}

// A wrong checksum can only be noticed after the last byte of data, so output must not remain
// under the final name when the check fails. The other member is marked as Deflate and starts with
// byte FF, whose low three bits announce a final block of the reserved type 3, so decoding fails
// at once.
TEST_F(ExtractTest, BadDataIsNotWritten) {
  ZipMember bad_crc{"FILE_ID.DIZ", kDiz};
  bad_crc.crc = 0x12345678;
  ZipMember bad_deflate{"FILE_ID.DIZ", "\xff\xff\xff\xff garbage"};
  bad_deflate.method = 8;
  bad_deflate.size = 40;
  for (const ZipMember& m : {bad_crc, bad_deflate}) {
    const ExtractResult result = Extract(Archive("X.ZIP", MakeZip({m})));
    EXPECT_EQ(result.Status(), ExtractStatus::kFailed);
    EXPECT_FALSE(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"));
  }
}

// The wanted member is the last of eleven. With a limit of zero the deadline has passed by the
// first read, and with three entries allowed the scan stops long before the match; both count as
// failure, since the rest of the archive was not seen.
TEST_F(ExtractTest, GivesUpAtTheLimitsOfTimeAndEntries) {
  std::vector<ZipMember> many;
  for (int i = 0; i < 10; ++i) many.push_back({"F" + std::to_string(i), "x"});
  many.push_back({"FILE_ID.DIZ", kDiz});
  const std::string archive = Archive("X.ZIP", MakeZip(many));

  ExtractLimits no_time;
  no_time.time_limit = std::chrono::milliseconds(0);
  const ExtractResult timed = Extract(archive, {"FILE_ID.DIZ"}, no_time);
  EXPECT_EQ(timed.Status(), ExtractStatus::kFailed);
  EXPECT_TRUE(HasMessage(timed, "time limit"));

  ExtractLimits few;
  few.max_headers = 3;
  const ExtractResult capped = Extract(archive, {"FILE_ID.DIZ"}, few);
  EXPECT_EQ(capped.Status(), ExtractStatus::kFailed);
  EXPECT_TRUE(HasMessage(capped, "gave up after 3 entries"));
  EXPECT_FALSE(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"));
}

}  // namespace
}  // namespace mrl
