#include "packing/zip_writer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/process.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

// What the writer makes, read by an outside unzip: the sample's uploads and
// the tests' archives are real ZIP archives, their CRCs and sizes right.
TEST(ZipWriter, UnzipExtractsEveryMember) {
  if (!HaveCommand("unzip")) GTEST_SKIP() << "unzip is not installed";
  const struct {
    const char* label;
    std::vector<ZipMember> members;
  } cases[] = {
      {"stored, CR LF text and binary",
       {{"FILE_ID.DIZ", "Line one\r\n  line two\r\n"},
        {"DOOR.EXE", std::string("MZ\0\x90\xFF", 5)}}},
      {"sizes after the data", {[] {
         ZipMember m("README.TXT", "read me\r\n");
         m.descriptor = true;
         return m;
       }()}},
      {"deflated zeros", {ZeroBomb("ZEROS.BIN", 2)}},
      {"empty member", {{"EMPTY.TXT", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir t;
    t.WriteFile("A.ZIP", MakeZip(c.members));
    t.MakeDir("out");
    const ProcessResult r = RunProcess({"unzip", "-qq", t.Join("A.ZIP")}, t.Join("out"));
    ASSERT_EQ(r.status, 0) << r.output;
    for (const ZipMember& m : c.members) {
      const std::string want = m.method == 8 ? std::string(*m.size, '\0') : m.data;
      EXPECT_EQ(t.ReadFile("out/" + m.name), want) << m.name;
    }
  }
}

}  // namespace
}  // namespace mrl
