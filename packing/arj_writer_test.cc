#include "packing/arj_writer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/process.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

// Stored members as the writer makes them, extracted by an outside arj:
// the headers, their CRCs and the members' CRCs are right.
TEST(ArjWriter, ArjExtractsEveryStoredMember) {
  if (!HaveCommand("arj")) GTEST_SKIP() << "arj is not installed";
  const struct {
    const char* label;
    std::vector<ArjMember> members;
  } cases[] = {
      {"CR LF text and binary",
       {{"FILE_ID.DIZ", "Line one\r\n  line two\r\n"},
        {"TOOLKIT.EXE", std::string("MZ\0\x90\xFF", 5)}}},
      {"one member", {{"README.TXT", std::string(5000, 'r')}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir t;
    t.WriteFile("A.ARJ", MakeArj(c.members, "A.ARJ"));
    t.MakeDir("out");
    const ProcessResult r = RunProcess({"arj", "e", "-y", t.Join("A.ARJ")}, t.Join("out"));
    ASSERT_EQ(r.status, 0) << r.output;
    for (const ArjMember& m : c.members) EXPECT_EQ(t.ReadFile("out/" + m.name), m.data) << m.name;
  }
}

}  // namespace
}  // namespace mrl
