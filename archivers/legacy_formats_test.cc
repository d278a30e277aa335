// The methods of the DOS era: fixtures made by the encoders of testing/,
// each first accepted by an independent decoder (so that a fixture cannot
// be wrong silently), then extracted by the readers here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "archivers/extract.h"
#include "packing/arj_writer.h"
#include "packing/lha_writer.h"
#include "packing/zip_writer.h"
#include "testing/files.h"
#include "testing/legacy_encoders.h"
#include "testing/process.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

// Long enough that every byte value of a line turns up more than once, so
// the adaptive codes change on the way.
std::string DizText() {
  std::string text;
  for (int i = 0; i < 12; ++i) {
    text += "Door Game " + std::to_string(i) + " - the best of 1991 \xB0\xB1\xB2 registered\r\n";
  }
  return text;
}

struct Fixture {
  std::string what;
  ArchiveFormat format;
  std::function<std::string(const std::string& diz)> make;
  std::vector<std::string> checker;  // run with the archive's path appended
};

ZipMember LegacyZipMember(const std::string& diz, uint16_t method, std::string packed,
                          uint16_t flags = 0) {
  ZipMember m{"DOOR\\FILE_ID.DIZ", std::move(packed)};
  m.method = method;
  m.flags = flags;
  m.size = static_cast<uint32_t>(diz.size());
  m.crc = Crc32(diz);
  return m;
}

LhaMember LegacyLhaMember(const std::string& diz, const std::string& method, std::string packed,
                          int level) {
  LhaMember m;
  m.name = level >= 2 ? "door/FILE_ID.DIZ" : "FILE_ID.DIZ";
  m.data = diz;
  m.method = method;
  m.packed = std::move(packed);
  m.level = level;
  return m;
}

std::vector<Fixture> Fixtures() {
  std::vector<Fixture> fixtures = {
      {"shrunk ZIP", ArchiveFormat::kZip,
       [](const std::string& diz) {
         return MakeZip({{"README.TXT", "r"}, LegacyZipMember(diz, 1, ShrinkLiterals(diz))});
       },
       {"unzip", "-tq"}},
      {"imploded ZIP", ArchiveFormat::kZip,
       [](const std::string& diz) {
         return MakeZip({LegacyZipMember(diz, 6, ImplodeLiterals(diz), 0x04)});
       },
       {"unzip", "-tq"}},
      {"stored ARJ", ArchiveFormat::kArj,
       [](const std::string& diz) {
         return MakeArj({{"README.TXT", "r"}, {"DOOR\\FILE_ID.DIZ", diz}});
       },
       {"7zz", "t", "-tarj"}},
  };
  const std::vector<std::pair<std::string, std::function<std::string(std::string_view)>>>
      methods = {{"-lh0-", [](std::string_view d) { return std::string(d); }},
                 {"-lz4-", [](std::string_view d) { return std::string(d); }},
                 {"-pm0-", [](std::string_view d) { return std::string(d); }},
                 {"-lh1-", Lh1Literals},
                 {"-lz5-", Lz5Literals},
                 {"-lzs-", LzsLiterals}};
  for (const auto& [method, encode] : methods) {
    for (int level = 0; level <= 3; ++level) {
      fixtures.push_back({method + " LHA, header level " + std::to_string(level),
                          ArchiveFormat::kLha,
                          [method = method, encode = encode, level](const std::string& diz) {
                            return MakeLha({LegacyLhaMember(diz, method, encode(diz), level)});
                          },
                          {"lhasa", "t"}});
    }
  }
  return fixtures;
}

TEST(LegacyFormatsTest, EachFixturePassesAnIndependentDecoderAndIsExtracted) {
  TempDir root;
  const std::string diz = DizText();
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.what);
    const std::string archive = root.Join("UPLOAD");
    WriteFileBytes(archive, f.make(diz));
    if (HaveCommand(f.checker[0])) {
      std::vector<std::string> check = f.checker;
      check.push_back(archive);
      const ProcessResult checked = RunProcess(check, root.path());
      EXPECT_EQ(checked.status, 0) << checked.output;
    }
    const std::string dest = root.Join("work");
    const ExtractResult result = ExtractMembers(f.format, archive, dest, {"FILE_ID.DIZ"}, {});
    EXPECT_EQ(result.Status(), ExtractStatus::kExtracted) << ::testing::PrintToString(result.messages);
    EXPECT_EQ(ReadFileIfExists(dest + "/FILE_ID.DIZ"), diz);
    RunProcess({"rm", "-rf", dest});
  }
}

// Reduce has no decoder here: PKUNZIP.EXE says so, and a later member of a
// method it has is still extracted.
TEST(LegacyFormatsTest, ReducedMembersAreReportedAsUnsupported) {
  TempDir root;
  const std::string diz = DizText();
  for (const uint16_t method : {2, 3, 4, 5}) {
    SCOPED_TRACE(method);
    ZipMember reduced = LegacyZipMember(diz, method, "\x01\x02\x03 some reduced bytes");
    WriteFileBytes(root.Join("R.ZIP"), MakeZip({reduced, {"README.TXT", "after"}}));
    const ProcessResult run =
        RunProcess({BuiltProgram("archivers/PKUNZIP.EXE"), "-e", "-o", root.Join("R.ZIP"),
                    root.Join("work/"), "FILE_ID.DIZ", "README.TXT"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("PKUNZIP.EXE: unsupported member DOOR/FILE_ID.DIZ: compression method " +
                              std::to_string(method) + " (Reduce) is not supported"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(TreeOf(root.Join("work")), std::vector<std::string>{"README.TXT"});
  }
}

}  // namespace
}  // namespace mrl
