#include "packing/lha_writer.h"

#include <strings.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/files.h"
#include "testing/process.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

// The bytes of the file in dir whose name matches ignoring case: lhasa
// gives a level 0 member, a DOS name, in lower case.
std::string ReadIgnoringCase(const std::string& dir, const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string found = entry.path().filename().string();
    if (strcasecmp(found.c_str(), name.c_str()) == 0) return ReadFileBytes(entry.path());
  }
  return "(missing)";
}

// Stored members at every header level, extracted by an outside LHA
// program: header sums, CRCs and sizes are right.
TEST(LhaWriter, LhaExtractsEveryStoredMemberAtEachLevel) {
  std::vector<std::vector<std::string>> extractors;
  if (HaveCommand("lhasa")) extractors.push_back({"lhasa", "xq"});
  if (HaveCommand("jlha")) extractors.push_back({"jlha", "xq"});
  if (extractors.empty()) GTEST_SKIP() << "neither lhasa nor jlha is installed";
  for (const auto& extractor : extractors) {
    for (int level = 0; level <= 3; ++level) {
      SCOPED_TRACE(extractor[0] + " level " + std::to_string(level));
      std::vector<LhaMember> members = {{"FILE_ID.DIZ", "Line one\r\n  line two\r\n"},
                                        {"MODPLAY.EXE", std::string("MZ\0\x90\xFF", 5)}};
      for (LhaMember& m : members) m.level = level;
      TempDir t;
      t.WriteFile("A.LZH", MakeLha(members));
      t.MakeDir("out");
      std::vector<std::string> argv = extractor;
      argv.push_back(t.Join("A.LZH"));
      const ProcessResult r = RunProcess(argv, t.Join("out"));
      ASSERT_EQ(r.status, 0) << r.output;
      for (const LhaMember& m : members) {
        EXPECT_EQ(ReadIgnoringCase(t.Join("out"), m.name), m.data) << m.name;
      }
    }
  }
}

}  // namespace
}  // namespace mrl
