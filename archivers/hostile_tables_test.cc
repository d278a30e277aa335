// The hostile archives of every front-end, in all three formats: names
// that climb out of DEST, links and directories, modes, device names,
// sizes, damage and the limits. What may change is DEST's FILE_ID.DIZ
// alone.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "archivers/extract.h"
#include "packing/arj_writer.h"
#include "packing/lha_writer.h"
#include "packing/zip_writer.h"
#include "testing/files.h"
#include "testing/process.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

const std::string kDiz = "Best Door Ever v1.0\r\nA door for your BBS\r\n";

enum class Kind { kFile, kSymlink, kHardLink, kDirectory };

// One description of a member for all three formats; Build turns it into what each writer needs.
struct Member {
  Member(std::string n, std::string d, Kind k = Kind::kFile, uint16_t m = 0644)
      : name(std::move(n)), data(std::move(d)), kind(k), mode(m) {}
  std::string name;
  std::string data;  // a link's target
  Kind kind;
  uint16_t mode;  // permission bits, set-user-id and set-group-id included
};

// Formats differ in how they mark links, so a kind is translated and not copied. ZIP and LHA
// members of either link kind are written as symbolic links, while ARJ keeps the two apart.
std::string Build(ArchiveFormat format, const std::vector<Member>& members) {
  switch (format) {
    case ArchiveFormat::kZip: {
      std::vector<ZipMember> zip;
      for (const Member& m : members) {
        ZipMember z{m.name, m.data};
        // Only a regular file takes its permission bits from the test. A link keeps its target as
        // the member's data, which an extractor that ignored the mode would write out as a file.
        z.unix_mode = m.kind == Kind::kFile        ? 0100000u | m.mode
                      : m.kind == Kind::kDirectory ? 040755u
                                                   : 0120777u;
        zip.push_back(z);
      }
      return MakeZip(zip);
    }
    case ArchiveFormat::kLha: {
      std::vector<LhaMember> lha;
      for (const Member& m : members) {
        if (m.kind == Kind::kDirectory) {
          lha.push_back(LhaDirectory(m.name));
        } else if (m.kind != Kind::kFile) {
          lha.push_back(LhaSymlink(m.name, m.data));
        } else {
          LhaMember l;
          l.name = m.name;
          l.data = m.data;
          l.unix_mode = static_cast<uint16_t>(0100000u | m.mode);
          lha.push_back(l);
        }
      }
      return MakeLha(lha);
    }
    case ArchiveFormat::kArj: {
      std::vector<ArjMember> arj;
      for (const Member& m : members) {
        // The mode of an ARJ link says regular file and its data is empty, so the extended header
        // added below is the only sign that it is a link. Code that ignores that header would
        // write an empty FILE_ID.DIZ.
        ArjMember a{m.name, m.kind == Kind::kFile ? m.data : ""};
        a.host_os = 2;
        a.mode = static_cast<uint16_t>((m.kind == Kind::kDirectory ? 040000u : 0100000u) | m.mode);
        if (m.kind == Kind::kDirectory) a.file_type = 3;
        if (m.kind == Kind::kHardLink) a.extended.push_back(ArjHardLinkHeader(m.data));
        if (m.kind == Kind::kSymlink) a.extended.push_back(std::string("U\x02", 2) + m.data);
        arj.push_back(a);
      }
      return MakeArj(arj);
    }
  }
  return {};
}

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 engine(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(engine() & 0xFF);
  return bytes;
}

bool HasMessage(const ExtractResult& result, const std::string& part) {
  return std::any_of(result.messages.begin(), result.messages.end(),
                     [&](const std::string& m) { return m.find(part) != std::string::npos; });
}

std::string FormatName(ArchiveFormat f) {
  return f == ArchiveFormat::kZip ? "ZIP" : f == ArchiveFormat::kLha ? "LHA" : "ARJ";
}

// root/in holds the archive, root/work is DEST, root/outside.txt must stay.
class HostileTables : public ::testing::TestWithParam<ArchiveFormat> {
 protected:
  void SetUp() override {
    mkdir(root_.Join("in").c_str(), 0755);
    WriteFileBytes(outside_, "outside\n");
    // Fixes the mask for each test, so that the mode 0644 checked later is the same in any
    // environment.
    mask_ = umask(022);
  }
  // The mask is shared by the whole process and would otherwise carry over into other tests.
  void TearDown() override { umask(mask_); }

  ExtractResult Extract(const std::string& bytes, std::vector<std::string> names = {"FILE_ID.DIZ"},
                        const ExtractLimits& limits = {}) {
    // The name has no extension, so nothing but the test parameter tells which format the archive
    // has. Each call replaces the archive of the one before.
    const std::string archive = root_.Join("in/UPLOAD");
    WriteFileBytes(archive, bytes);
    return ExtractMembers(GetParam(), archive, dest_, names, limits);
  }
  ExtractResult ExtractMembersOf(const std::vector<Member>& members,
                                 std::vector<std::string> names = {"FILE_ID.DIZ"}) {
    return Extract(Build(GetParam(), members), names);
  }

  // DEST holds FILE_ID.DIZ alone, if anything, as an ordinary file; nothing
  // else under root changed.
  void ExpectOnlyAnOrdinaryFileId() {
    std::vector<std::string> entries;
    for (const std::string& e : TreeOf(root_.path())) {
      // Only the archive directory is left out. DEST is part of the comparison, so an extra file
      // inside it is noticed as well.
      if (e.rfind("in", 0) != 0) entries.push_back(e);
    }
    // The expected tree follows from what exists: no DEST, an empty DEST, or DEST with FILE_ID.DIZ
    // in it. The test that calls this decides which of the three is right; here each is accepted,
    // but nothing besides.
    std::vector<std::string> expected = {"outside.txt"};
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link fails the regular-file check, and a hard
    // link to another file fails the link count.
    if (lstat((dest_ + "/FILE_ID.DIZ").c_str(), &st) == 0) {
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, 0644u);
      EXPECT_EQ(st.st_nlink, 1u);
      EXPECT_LE(st.st_size, 65536);
      expected = {"outside.txt", "work", "work/FILE_ID.DIZ"};
    } else if (lstat(dest_.c_str(), &st) == 0) {
      expected = {"outside.txt", "work"};
    }
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(ReadFileIfExists(outside_), "outside\n");
  }
  void Clear() { RunProcess({"rm", "-rf", dest_}); }

  TempDir root_;
  // Built from root_, which therefore has to be declared first.
  const std::string dest_ = root_.Join("work");
  const std::string outside_ = root_.Join("outside.txt");
  mode_t mask_ = 022;
};

TEST_P(HostileTables, MemberPathsNeverLeaveDest) {
  // The last name goes three directories down and five up, which would end two levels above DEST
  // if it were followed.
  const std::string stored_names[] = {
      "../FILE_ID.DIZ",         "../../FILE_ID.DIZ",
      "..\\..\\FILE_ID.DIZ",    root_.Join("FILE_ID.DIZ"),
      "C:\\FILE_ID.DIZ",        "C:FILE_ID.DIZ",
      "work/../../FILE_ID.DIZ", "a/b/c/../../../../../FILE_ID.DIZ",
  };
  for (const std::string& stored : stored_names) {
    SCOPED_TRACE(stored);
    const ExtractResult result = ExtractMembersOf({{stored, kDiz}});
    EXPECT_EQ(result.Status(), ExtractStatus::kExtracted)
        << ::testing::PrintToString(result.messages);
    EXPECT_EQ(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"), kDiz);
    ExpectOnlyAnOrdinaryFileId();
    Clear();
  }
}

// All three entries match the requested name but are no regular files. They are reported and
// skipped without an error, and they must not count as the first match, or the file under DOOR
// would be passed over.
TEST_P(HostileTables, LinksAndDirectoriesAreSkippedForALaterRegularMember) {
  const std::vector<Member> only_links = {{"FILE_ID.DIZ", outside_, Kind::kSymlink},
                                          {"FILE_ID.DIZ", outside_, Kind::kHardLink},
                                          {"file_id.diz", "", Kind::kDirectory}};
  const ExtractResult skipped = ExtractMembersOf(only_links);
  EXPECT_EQ(skipped.Status(), ExtractStatus::kNothingMatched);
  EXPECT_TRUE(HasMessage(skipped, "not a regular file"));
  // DEST has been created by now but is still empty, which the check accepts.
  ExpectOnlyAnOrdinaryFileId();
  EXPECT_FALSE(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"));

  std::vector<Member> then_file = only_links;
  then_file.push_back({"DOOR/FILE_ID.DIZ", kDiz});
  EXPECT_EQ(ExtractMembersOf(then_file).Status(), ExtractStatus::kExtracted);
  EXPECT_EQ(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"), kDiz);
  ExpectOnlyAnOrdinaryFileId();
}

// The modes include set-user-id, set-group-id and sticky bits, a read-only file and one without
// any permission. Each has to come out as 0644, the value tested in ExpectOnlyAnOrdinaryFileId.
TEST_P(HostileTables, NoModeFromTheArchiveIsApplied) {
  for (const uint16_t mode : {04755, 02755, 06777, 0444, 0000, 01777}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(ExtractMembersOf({{"FILE_ID.DIZ", kDiz, Kind::kFile, mode}}).Status(),
              ExtractStatus::kExtracted);
    ExpectOnlyAnOrdinaryFileId();
    Clear();
  }
}

// Each of these names is requested as well as stored, except "clock$", which is only requested, so
// it is not for lack of a match that they stay unwritten. Asking for them does not make the run
// fail: the status is still kExtracted.
TEST_P(HostileTables, RedirectionWordsAndDeviceNamesAreNoMembers) {
  const std::vector<Member> members = {{">", "#!/bin/sh\n", Kind::kFile, 04755},
                                       {"nul", "#!/bin/sh\n", Kind::kFile, 04755},
                                       {"NUL.TXT", "x"},
                                       {"con", "x"},
                                       {"FILE_ID.DIZ", kDiz}};
  const ExtractResult result =
      ExtractMembersOf(members, {"FILE_ID.DIZ", ">", "nul", "NUL.TXT", "CON", "clock$"});
  EXPECT_EQ(result.Status(), ExtractStatus::kExtracted);
  EXPECT_EQ(result.written, std::vector<std::string>{"FILE_ID.DIZ"});
  ExpectOnlyAnOrdinaryFileId();
}

TEST_P(HostileTables, AtMostTheFirst64KiBAreWritten) {
  const std::string long_text = RandomBytes(200000, 3);
  // README stands behind the long member, so the scan also has to get past the data it did not
  // keep.
  const ExtractResult result = ExtractMembersOf({{"FILE_ID.DIZ", long_text}, {"README", "after"}});
  EXPECT_EQ(result.Status(), ExtractStatus::kExtracted);
  EXPECT_EQ(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"), long_text.substr(0, 65536));
  EXPECT_TRUE(HasMessage(result, "only the first 65536 bytes"));
  ExpectOnlyAnOrdinaryFileId();
}

TEST_P(HostileTables, DamagedArchivesNeverWriteBadData) {
  // The wanted member comes second, so damage can also hit the headers and data in front of it.
  const std::string good = Build(GetParam(), {{"README.TXT", "r"}, {"FILE_ID.DIZ", kDiz}});
  std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"random", RandomBytes(65536, 8)},
      {"first bytes then random", good.substr(0, 4) + RandomBytes(4096, 6)},
  };
  // Cuts at 1, 8, 15 and so on, which leaves headers as well as data unfinished at many different
  // places.
  for (size_t cut = 1; cut < good.size(); cut += 7) {
    cases.push_back({"cut at " + std::to_string(cut), good.substr(0, cut)});
  }
  for (size_t flip = 0; flip < good.size(); flip += 3) {
    std::string bytes = good;
    // XOR with a value other than zero alters the byte whatever it was: 46 hex, for example,
    // becomes 1C.
    bytes[flip] = static_cast<char>(bytes[flip] ^ 0x5A);
    cases.push_back({"byte changed at " + std::to_string(flip), bytes});
  }
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    const ExtractResult result = Extract(bytes);
    const std::optional<std::string> written = ReadFileIfExists(dest_ + "/FILE_ID.DIZ");
    // Whatever a damaged archive gives, it is a good member's data or nothing.
    if (written) {
      EXPECT_EQ(*written, kDiz);
    } else {
      EXPECT_NE(result.Status(), ExtractStatus::kExtracted);
    }
    ExpectOnlyAnOrdinaryFileId();
    // A good file left from one case would be taken for the output of the next.
    Clear();
  }
}

TEST_P(HostileTables, GivesUpAtTheLimitsOfTimeAndEntries) {
  std::vector<Member> many;
  for (int i = 0; i < 10; ++i) many.push_back({"F" + std::to_string(i), "x"});
  many.push_back({"FILE_ID.DIZ", kDiz});
  const std::string bytes = Build(GetParam(), many);

  ExtractLimits no_time;
  no_time.time_limit = std::chrono::milliseconds(0);
  const ExtractResult timed = Extract(bytes, {"FILE_ID.DIZ"}, no_time);
  EXPECT_EQ(timed.Status(), ExtractStatus::kFailed);
  EXPECT_TRUE(HasMessage(timed, "time limit"));

  ExtractLimits few;
  // The wanted member is the eleventh, so a scan that stops after three entries cannot have
  // reached it.
  few.max_headers = 3;
  const ExtractResult capped = Extract(bytes, {"FILE_ID.DIZ"}, few);
  EXPECT_EQ(capped.Status(), ExtractStatus::kFailed);
  EXPECT_TRUE(HasMessage(capped, "gave up after 3 entries"));
  EXPECT_FALSE(ReadFileIfExists(dest_ + "/FILE_ID.DIZ"));
}

// Runs each test above once per format, and the name function puts ZIP, LHA or ARJ at the end of
// the test's name, so a failure shows its format.
INSTANTIATE_TEST_SUITE_P(EveryFormat, HostileTables,
                         ::testing::Values(ArchiveFormat::kZip, ArchiveFormat::kLha,
                                           ArchiveFormat::kArj),
                         [](const auto& p) { return FormatName(p.param); });

}  // namespace
}  // namespace mrl
