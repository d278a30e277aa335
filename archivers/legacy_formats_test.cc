// The methods of the DOS era: fixtures made by the encoders of testing/
// (Deflate64 by 7-Zip), each first accepted by an independent decoder where
// there is one (so that a fixture cannot be wrong silently; no decoder at
// hand has Reduce, whose result the stored CRC-32 checks), then extracted by
// the readers here.
#include <sys/stat.h>

#include <functional>

#include <gtest/gtest.h>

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
  std::vector<std::string> checker;  // run with the archive's path appended; none for Reduce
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

// 7-Zip writes Deflate64; nothing here does. "" when 7zz is missing.
std::string SevenZipDeflate64(const std::string& diz) {
  if (!HaveCommand("7zz")) return "";
  TempDir dir;
  WriteFileBytes(dir.Join("FILE_ID.DIZ"), diz);
  const ProcessResult made =
      RunProcess({"7zz", "a", "-tzip", "-mm=Deflate64", "-bso0", "-bsp0", "D64.ZIP", "FILE_ID.DIZ"},
                 dir.path());
  return made.status == 0 ? ReadFileIfExists(dir.Join("D64.ZIP")).value_or("") : "";
}

std::vector<Fixture> Fixtures() {
  std::vector<Fixture> fixtures = {
      {"shrunk ZIP",
       ArchiveFormat::kZip,
       [](const std::string& diz) {
         return MakeZip({{"README.TXT", "r"}, LegacyZipMember(diz, 1, ShrinkLiterals(diz))});
       },
       {"unzip", "-tq"}},
      {"imploded ZIP",
       ArchiveFormat::kZip,
       [](const std::string& diz) {
         return MakeZip({LegacyZipMember(diz, 6, ImplodeLiterals(diz), 0x04)});
       },
       {"unzip", "-tq"}},
      {"Deflate64 ZIP made by 7-Zip", ArchiveFormat::kZip, SevenZipDeflate64, {"7zz", "t"}},
      {"stored ARJ",
       ArchiveFormat::kArj,
       [](const std::string& diz) {
         return MakeArj({{"README.TXT", "r"}, {"DOOR\\FILE_ID.DIZ", diz}});
       },
       {"7zz", "t", "-tarj"}},
  };
  const std::vector<std::pair<std::string, std::function<std::string(std::string_view)>>> methods =
      {{"-lh0-", [](std::string_view d) { return std::string(d); }},
       {"-lz4-", [](std::string_view d) { return std::string(d); }},
       {"-pm0-", [](std::string_view d) { return std::string(d); }},
       {"-lh1-", Lh1Literals},
       {"-lz5-", Lz5Literals},
       {"-lzs-", LzsLiterals}};
  for (int factor = 1; factor <= 4; ++factor) {
    fixtures.push_back({"reduced ZIP, factor " + std::to_string(factor),
                        ArchiveFormat::kZip,
                        [factor](const std::string& diz) {
                          return MakeZip({{"README.TXT", "r"},
                                          LegacyZipMember(diz, static_cast<uint16_t>(1 + factor),
                                                          ReduceEncode(diz, factor))});
                        },
                        {}});
  }
  // A Mac LHA program's MacBinary header before the data, counted in the
  // stored size and CRC; liblhasa hands out the data without it.
  for (int level = 1; level <= 3; ++level) {
    fixtures.push_back({"MacBinary LHA, header level " + std::to_string(level),
                        ArchiveFormat::kLha,
                        [level](const std::string& diz) {
                          LhaMember m("FILE_ID.DIZ", MacBinaryWrapped("FILE_ID.DIZ", diz, level));
                          m.level = level;
                          m.os = 'm';
                          return MakeLha({{"README.TXT", "r"}, m});
                        },
                        {"lhasa", "t"}});
  }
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
    const std::string bytes = f.make(diz);
    if (bytes.empty()) continue;  // its maker is missing
    WriteFileBytes(archive, bytes);
    if (!f.checker.empty() && HaveCommand(f.checker[0])) {
      std::vector<std::string> check = f.checker;
      check.push_back(archive);
      const ProcessResult checked = RunProcess(check, root.path());
      EXPECT_EQ(checked.status, 0) << checked.output;
    }
    const std::string dest = root.Join("work");
    const ExtractResult result = ExtractMembers(f.format, archive, dest, {"FILE_ID.DIZ"}, {});
    EXPECT_EQ(result.Status(), ExtractStatus::kExtracted)
        << ::testing::PrintToString(result.messages);
    EXPECT_EQ(ReadFileIfExists(dest + "/FILE_ID.DIZ"), diz);
    RunProcess({"rm", "-rf", dest});
  }
}

// A method no decoder here has is unsupported, not damage; a Reduce member
// whose data does not give the stored CRC is damaged. Either way a later
// member is still extracted.
TEST(LegacyFormatsTest, MethodsWithoutDecoderAreUnsupportedAndBadReduceDataDamaged) {
  TempDir root;
  const std::string diz = DizText();
  const struct {
    uint16_t method;
    std::string packed;
    std::string message;
    uint32_t crc_change = 0;
  } cases[] = {
      {10, "old IBM TERSE bytes",
       "unsupported member DOOR/FILE_ID.DIZ: compression method 10 is "
       "not supported"},
      {18, "IBM TERSE bytes",
       "unsupported member DOOR/FILE_ID.DIZ: compression method 18 is "
       "not supported"},
      {97, "WavPack bytes",
       "unsupported member DOOR/FILE_ID.DIZ: compression method 97 is "
       "not supported"},
      {4, ReduceEncode(diz, 3), "damaged member DOOR/FILE_ID.DIZ: Reduce data: CRC mismatch", 1},
      {5, "\x01", "damaged member DOOR/FILE_ID.DIZ: Reduce data: truncated or damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    ZipMember member = LegacyZipMember(diz, c.method, c.packed);
    member.crc = *member.crc ^ c.crc_change;
    WriteFileBytes(root.Join("R.ZIP"), MakeZip({member, {"README.TXT", "after"}}));
    const ProcessResult run =
        RunProcess({BuiltProgram("archivers/PKUNZIP.EXE"), "-e", "-o", root.Join("R.ZIP"),
                    root.Join("work/"), "FILE_ID.DIZ", "README.TXT"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("PKUNZIP.EXE: " + c.message), std::string::npos) << run.output;
    EXPECT_EQ(TreeOf(root.Join("work")), std::vector<std::string>{"README.TXT"});
    RunProcess({"rm", "-rf", root.Join("work")});
  }
  // Without 7-Zip, nothing here has Shrink, Implode or Deflate64.
  for (const uint16_t method : {1, 6, 9}) {
    SCOPED_TRACE(method);
    WriteFileBytes(root.Join("R.ZIP"), MakeZip({LegacyZipMember(diz, method, "packed bytes"),
                                                {"README.TXT", "after"}}));
    const ProcessResult run = RunProcess(
        {"env", "MORLEND_7ZZ=/nonexistent/7zz", BuiltProgram("archivers/PKUNZIP.EXE"), "-e", "-o",
         root.Join("R.ZIP"), root.Join("work/"), "FILE_ID.DIZ", "README.TXT"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("PKUNZIP.EXE: unsupported member DOOR/FILE_ID.DIZ: cannot run "
                              "/nonexistent/7zz (Debian's package 7zip is needed)"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(TreeOf(root.Join("work")), std::vector<std::string>{"README.TXT"});
    RunProcess({"rm", "-rf", root.Join("work")});
  }
}

}  // namespace
}  // namespace mrl
