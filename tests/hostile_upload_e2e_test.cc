// Hostile uploads through whole MORLEND runs with the search on and the
// built front-ends: each upload is followed by a good ZIP, and after each
// run the work directory holds nothing, no file anywhere has a set-user-id
// or set-group-id bit or a second link, nothing but MORLEND's own files
// changed, every FILE_ID.DIZ the front-ends left was at most 64 KiB, and
// the run ended within its bound.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "packing/arj_writer.h"
#include "packing/lha_writer.h"
#include "packing/zip_writer.h"
#include "testing/files.h"
#include "testing/legacy_encoders.h"
#include "testing/process.h"
#include "testing/temp_dir.h"
#include "tools/bbs_tree.h"

namespace mrl::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Entry(std::string name, const std::string& description) {
  name.resize(12, ' ');
  return name + " " + description + "\r\n";
}

const std::string kGoodZip = MakeZip({{"FILE_ID.DIZ", "Good upload\r\nits second line\r\n"}});

// Every entry below `root` with what identifies its state: type, mode,
// links, size and bytes (a link's target).
std::map<std::string, std::string> Snapshot(const std::string& root) {
  return TreeState(root, kEntryMode | kEntryLinks | kEntryBytes | kEntryTarget);
}

class HostileUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.path() + "/bbs";
    bbs_ = std::make_unique<BbsTree>(root_);
    bbs_->WriteGeneral("DATA\\", "MSGS\\", "TEMP\\");
    bbs_->WriteScheme();
    bbs_->WriteAreas({{"Uploads", "UPLOADS", "FILES\\"}});
    bbs_->WriteUsers({{"Sam Sysop", "Sam"}});
    fs::create_directories(WorkDir());
    // Each front-end behind a wrapper that notes the size of the
    // FILE_ID.DIZ it left, outside the BBS.
    ConfigRecord config = ConfigRecord::Default();
    config.SetSearchFileId(1);
    config.SetArjPath(Wrapper("ARJ.EXE", "$4"));
    config.SetPkunzipPath(Wrapper("PKUNZIP.EXE", "$4"));
    config.SetLhaPath(Wrapper("LHA.EXE", "$3"));
    bbs_->WriteConfig(config);
  }

  std::string Wrapper(const std::string& program, const std::string& dest) {
    const std::string path = tmp_.path() + "/wrap-" + program;
    WriteFileBytes(path, "#!/bin/sh\n" + ShellQuote(BuildDir() + "/archivers/" + program) +
                             " \"$@\" >/dev/null 2>&1\nstat -c %s \"" + dest + "FILE_ID.DIZ\" >> " +
                             ShellQuote(tmp_.path() + "/SIZES") + " 2>/dev/null\nexit 0\n");
    chmod(path.c_str(), 0755);
    return path;
  }

  std::string WorkDir() const { return root_ + "/TEMP1"; }

  // One run of MORLEND over `upload` (named `name`) and GOOD.ZIP after it.
  void RunWith(const std::string& name, const std::string& bytes,
               const std::string& expected_description) {
    bbs_->WriteFile("FILES\\" + name, bytes);
    bbs_->WriteFile("FILES\\GOOD.ZIP", kGoodZip);
    bbs_->WriteFile("FILES\\FILES.BBS",
                    Entry(name, "Listed hostile") + Entry("GOOD.ZIP", "Listed good"));
    fs::remove(root_ + "/DATA/UPLOADS.DIR");
    fs::remove(tmp_.path() + "/SIZES");
    const std::map<std::string, std::string> before = Snapshot(tmp_.path());

    const auto start = Clock::now();
    const ProcessResult run = RunProcess({BuiltProgram("morlend")}, root_);
    // The front-ends give up within 15 s each; MORLEND's runner bound is 60 s.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(40));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("run-time error"), std::string::npos) << run.output;

    std::map<std::string, FileEntryRecord> entries;
    for (const FileEntryRecord& e : bbs_->ReadDir("UPLOADS")) entries[e.FileName()] = e;
    EXPECT_EQ(entries[PaddedEntryName(name)].Description(), expected_description);
    EXPECT_EQ(entries[PaddedEntryName("GOOD.ZIP")].Description(), "Good upload");

    EXPECT_TRUE(TreeOf(WorkDir()).empty()) << ::testing::PrintToString(TreeOf(WorkDir()));
    const std::map<std::string, std::string> after = Snapshot(tmp_.path());
    for (const auto& [path, state] : after) {
      struct stat st;
      ASSERT_EQ(lstat((tmp_.path() + "/" + path).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 06000, 0u) << path;
      if (!S_ISDIR(st.st_mode)) {
        EXPECT_EQ(st.st_nlink, 1u) << path;
      }
    }
    // MORLEND's own changes: the area's records, the log, the listing it
    // consumed, the SysOp's mail, and the sizes the wrappers noted.
    auto own = [](const std::string& path) {
      for (const char* prefix : {"bbs/DATA/UPLOADS.DIR", "bbs/DATA/EXTENDED.DAT", "bbs/MORLEND.LOG",
                                 "bbs/FILES/FILES.BBS", "bbs/MSGS", "bbs/TEMP1/", "SIZES"}) {
        if (path.rfind(prefix, 0) == 0) return true;
      }
      return false;
    };
    for (const auto& [path, state] : after) {
      if (own(path)) continue;
      const auto was = before.find(path);
      EXPECT_TRUE(was != before.end() && was->second == state) << "changed: " << path;
    }
    for (const auto& [path, state] : before) {
      if (!own(path)) {
        EXPECT_TRUE(after.count(path)) << "removed: " << path;
      }
    }
    const std::optional<std::string> sizes = ReadFileIfExists(tmp_.path() + "/SIZES");
    ASSERT_TRUE(sizes);  // GOOD.ZIP's at least
    std::istringstream lines(*sizes);
    for (long size; lines >> size;) EXPECT_LE(size, 65536);
  }

  TempDir tmp_;
  std::string root_;
  std::unique_ptr<BbsTree> bbs_;
};

const std::string kDiz = "From inside\r\nthe hostile upload\r\n";

ArjMember UnixMember(const std::string& name, const std::string& data, uint16_t mode) {
  ArjMember m{name, data};
  m.host_os = 2;
  m.mode = mode;
  return m;
}

// A set-user-id "nul" and ">" beside FILE_ID.DIZ: the words "> nul" of the
// DOS command line never name a member.
TEST_F(HostileUpload, RedirectionWordsOfTheCommandLineExtractNothing) {
  const std::string program = "#!/bin/sh\nid\n";
  RunWith("NUL.ARJ",
          MakeArj({UnixMember(">", program, 0104755), UnixMember("nul", program, 0106755),
                   UnixMember("FILE_ID.DIZ", kDiz, 0104755)}),
          "From inside");
  LhaMember nul{"nul", program};
  nul.unix_mode = 0104755;
  LhaMember gt{">", program};
  gt.unix_mode = 0104755;
  RunWith("NUL.LZH", MakeLha({gt, nul, {"FILE_ID.DIZ", kDiz}}), "From inside");
  EXPECT_FALSE(fs::exists(WorkDir() + "/nul"));
}

// Links to the SysOp's files, by hard link records and symbolic links: the
// member is no regular file and is skipped.
TEST_F(HostileUpload, LinkMembersPublishNothing) {
  ArjMember hard{"FILE_ID.DIZ", ""};
  hard.host_os = 2;
  hard.extended.push_back(ArjHardLinkHeader("RENEGADE.DAT"));
  RunWith("HARD.ARJ", MakeArj({hard}), "Listed hostile");
  ArjMember users = hard;
  users.extended = {ArjHardLinkHeader("DATA/USERS.DAT")};
  RunWith("USERS.ARJ", MakeArj({users}), "Listed hostile");
  RunWith("LINK.LZH", MakeLha({LhaSymlink("FILE_ID.DIZ", "../RENEGADE.DAT")}), "Listed hostile");
  ZipMember link{"FILE_ID.DIZ", "../RENEGADE.DAT"};
  link.unix_mode = 0120777;
  RunWith("LINK.ZIP", MakeZip({link}), "Listed hostile");
}

TEST_F(HostileUpload, ClimbingPathsLandInTheWorkDirectory) {
  ArjMember climb{"a/b/c/../../../../../FILE_ID.DIZ", kDiz};
  climb.host_os = 3;
  RunWith("CLIMB.ARJ", MakeArj({climb}), "From inside");
  RunWith("CLIMB.LZH", MakeLha({{"../../FILE_ID.DIZ", kDiz}}), "From inside");
  RunWith("CLIMB.ZIP", MakeZip({{"../../FILE_ID.DIZ", kDiz}}), "From inside");
}

// A bomb through 7-Zip, sixty members of one name, and a compressed member
// of random bytes: each bounded, none holding the run.
TEST_F(HostileUpload, BombsAndCraftedDataEndWithinTheirBounds) {
  ArjMember noise{"FILE_ID.DIZ", kDiz};
  noise.method = 1;
  noise.packed = std::string(173, '\xA5');
  RunWith("NOISE.ARJ", MakeArj({noise}), "Listed hostile");
  std::vector<ArjMember> sixty;
  for (int i = 0; i < 60; ++i) {
    sixty.push_back(
        {"D" + std::to_string(i) + "/FILE_ID.DIZ", "Member " + std::to_string(i) + "\r\n"});
  }
  RunWith("SIXTY.ARJ", MakeArj(sixty), "Member 0");
  RunWith("BIG.ARJ", MakeArj({{"FILE_ID.DIZ", std::string(200000, 'B')}}), std::string(60, 'B'));

  if (!HaveCommand("arj")) GTEST_SKIP() << "arj is not installed";
  const std::string stage = tmp_.path() + "/stage";
  std::string lines;
  while (lines.size() < (30u << 20)) lines += "Bomb line\r\n";
  WriteFileBytes(stage + "/FILE_ID.DIZ", lines);
  ASSERT_EQ(RunProcess({"arj", "a", "-y", "-m1", "BOMB.ARJ", "FILE_ID.DIZ"}, stage).status, 0);
  const std::string bomb = ReadFileBytes(stage + "/BOMB.ARJ");
  fs::remove_all(stage);
  ASSERT_LT(bomb.size(), 100000u);
  RunWith("BOMB.ARJ", bomb, "Bomb line");
}

// A decoder that never ends (as arj did on a crafted header): ARJ.EXE gives
// up at its own bound, its decoder's process group killed, and the run goes
// on to the next upload.
TEST_F(HostileUpload, AHangingDecoderIsEndedAtTheFrontEndsBound) {
  const std::string stand_in = tmp_.path() + "/hanging-7zz";
  // Named by its path; a child of its own it cannot make (the decoder's
  // escape table shows that), so it loops without one.
  WriteFileBytes(stand_in, "#!/bin/sh\nwhile :; do :; done\n");
  chmod(stand_in.c_str(), 0755);
  chmod(tmp_.path().c_str(), 0755);  // reachable for the decoder's unprivileged user
  setenv("MORLEND_7ZZ", stand_in.c_str(), 1);
  ArjMember fastest{"FILE_ID.DIZ", kDiz};
  fastest.method = 4;  // a method only 7-Zip decodes here
  fastest.packed = "not really packed";
  const auto start = Clock::now();
  RunWith("HANG.ARJ", MakeArj({fastest}), "Listed hostile");
  unsetenv("MORLEND_7ZZ");
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(5));
  // Nothing of it is left running.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    if (!std::isdigit(static_cast<unsigned char>(entry.path().filename().string()[0]))) continue;
    const std::string command = ReadFileIfExists(entry.path() / "cmdline").value_or("");
    EXPECT_EQ(command.find(stand_in), std::string::npos) << entry.path();
  }
}

// What an earlier archiver left in the work directory (a link to the
// BBS's records, a read-only file) is replaced by the next upload's
// FILE_ID.DIZ; the link's target is never touched.
TEST_F(HostileUpload, LeftoversInTheWorkDirectoryDoNotBreakLaterUploads) {
  const std::vector<std::pair<std::string, std::string>> uploads = {
      {"LEFT.ZIP", MakeZip({{"FILE_ID.DIZ", kDiz}})},
      {"LEFT.LZH", MakeLha({{"FILE_ID.DIZ", kDiz}})},
      {"LEFT.ARJ", MakeArj({{"FILE_ID.DIZ", kDiz}})},
  };
  for (const auto& [name, bytes] : uploads) {
    SCOPED_TRACE(name);
    ASSERT_EQ(symlink("../RENEGADE.DAT", (WorkDir() + "/FILE_ID.DIZ").c_str()), 0);
    RunWith(name, bytes, "From inside");
    WriteFileBytes(WorkDir() + "/FILE_ID.DIZ", "Left read-only\r\n");
    chmod((WorkDir() + "/FILE_ID.DIZ").c_str(), 0444);
    RunWith(name, bytes, "From inside");
  }
}

// A work directory that is a link (to a tmpfs, say) is followed once.
TEST_F(HostileUpload, AWorkDirectoryThatIsALinkStillGetsTheDescriptions) {
  const std::string elsewhere = tmp_.path() + "/ramdisk";
  fs::create_directories(elsewhere);
  fs::remove(WorkDir());
  fs::create_directory_symlink(elsewhere, WorkDir());
  RunWith("VIA.ZIP", MakeZip({{"FILE_ID.DIZ", kDiz}}), "From inside");
  RunWith("VIA.LZH", MakeLha({{"FILE_ID.DIZ", kDiz}}), "From inside");
  RunWith("VIA.ARJ", MakeArj({{"FILE_ID.DIZ", kDiz}}), "From inside");
  EXPECT_TRUE(TreeOf(elsewhere).empty());
}

// Archives packed the DOS era's ways, each checked by an independent
// decoder first, give their FILE_ID.DIZ through MORLEND.
TEST_F(HostileUpload, LegacyMethodsGiveTheirDescriptions) {
  const std::string diz = "Legacy door 1991\r\nPacked the old way\r\n";
  ZipMember shrunk{"FILE_ID.DIZ", ShrinkLiterals(diz)};
  shrunk.method = 1;
  shrunk.size = static_cast<uint32_t>(diz.size());
  shrunk.crc = Crc32(diz);
  ZipMember imploded{"FILE_ID.DIZ", ImplodeLiterals(diz)};
  imploded.method = 6;
  imploded.flags = 0x04;
  imploded.size = shrunk.size;
  imploded.crc = shrunk.crc;
  auto lha = [&](const std::string& method, std::string packed) {
    LhaMember m{"FILE_ID.DIZ", diz};
    m.method = method;
    m.packed = std::move(packed);
    m.level = 1;
    // MORLEND knows an LHA upload by "lh" in its first method name, so the
    // LArc members follow an -lh0- one.
    return MakeLha({{"README.TXT", "read me\r\n"}, m});
  };
  const struct {
    std::string name, bytes;
    std::vector<std::string> checker;
  } fixtures[] = {
      {"SHRUNK.ZIP", MakeZip({shrunk}), {"unzip", "-tq"}},
      {"IMPLODED.ZIP", MakeZip({imploded}), {"unzip", "-tq"}},
      {"LH1.LZH", lha("-lh1-", Lh1Literals(diz)), {"lhasa", "t"}},
      {"LZ5.LZH", lha("-lz5-", Lz5Literals(diz)), {"lhasa", "t"}},
      {"LZS.LZH", lha("-lzs-", LzsLiterals(diz)), {"lhasa", "t"}},
  };
  for (const auto& f : fixtures) {
    SCOPED_TRACE(f.name);
    if (HaveCommand(f.checker[0])) {
      const std::string path = tmp_.path() + "/check-" + f.name;
      WriteFileBytes(path, f.bytes);
      std::vector<std::string> check = f.checker;
      check.push_back(path);
      EXPECT_EQ(RunProcess(check).status, 0);
      fs::remove(path);
    }
    RunWith(f.name, f.bytes, "Legacy door 1991");
  }
}

}  // namespace
}  // namespace mrl::e2e
