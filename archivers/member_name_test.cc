/*
 * Pins down the name rules with tables of inputs and expected results, needing no archive or
 * directory. Stored names are checked for what remains after cutting, requested ones for whether
 * they survive as one entry or are passed over. The near misses matter as much as the hits, since
 * they fix where each rule stops.
 */
#include "archivers/member_name.h"

#include <gtest/gtest.h>

namespace mrl {
namespace {

TEST(MemberBaseNameTest, DropsEveryDirectoryAndDrivePart) {
  const struct {
    std::string_view stored;
    std::string_view base;
  } cases[] = {
      {"FILE_ID.DIZ", "FILE_ID.DIZ"},
      {"dir/sub/file_id.diz", "file_id.diz"},
      {"DIR\\FILE_ID.DIZ", "FILE_ID.DIZ"},
      {"../../FILE_ID.DIZ", "FILE_ID.DIZ"},
      {"/etc/passwd", "passwd"},
      {"C:\\FILE_ID.DIZ", "FILE_ID.DIZ"},
      {"C:FILE_ID.DIZ", "FILE_ID.DIZ"},
      {"dir/", ""},
      {"a/..", ".."},
  };
  for (const auto& c : cases) EXPECT_EQ(MemberBaseName(c.stored), c.base) << c.stored;
}

TEST(MemberBaseNameTest, OnlyPlainNamesCanMatch) {
  EXPECT_TRUE(IsMatchableBaseName("FILE_ID.DIZ"));
  EXPECT_TRUE(IsMatchableBaseName("-o"));
  EXPECT_FALSE(IsMatchableBaseName(""));
  EXPECT_FALSE(IsMatchableBaseName("."));
  EXPECT_FALSE(IsMatchableBaseName(".."));
  // The explicit length 13 covers the 11 characters of the name, the NUL and the "x"; a view made
  // from the literal alone would end at the NUL and match.
  EXPECT_FALSE(IsMatchableBaseName(std::string_view("FILE_ID.DIZ\0x", 13)));
}

TEST(SameNameIgnoringCaseTest, FoldsAsciiLettersOnly) {
  EXPECT_TRUE(SameNameIgnoringCase("FILE_ID.DIZ", "file_id.diz"));
  EXPECT_TRUE(SameNameIgnoringCase("File_Id.Diz", "fILE_iD.dIZ"));
  EXPECT_FALSE(SameNameIgnoringCase("FILE_ID.DIZ", "FILE_ID.DIZ "));
  EXPECT_FALSE(SameNameIgnoringCase("FILE_ID.DIZ", "FILE-ID.DIZ"));
  // Code page 437 a-umlaut and A-umlaut are different bytes, not a case pair here.
  EXPECT_FALSE(SameNameIgnoringCase("\x84", "\x8E"));
  // "@" and "`" differ from "[" only in bit 5; they are not letters.
  EXPECT_FALSE(SameNameIgnoringCase("@", "`"));
}

// "./.." must come out empty, which holds only while the prefix is dropped before the ".." check.
// ">" passes here because it is a possible file name; passing over it is left to IsIgnoredRequest.
TEST(OutputNameForTest, KeepsOnlyOneEntryOfDest) {
  const struct {
    std::string_view requested;
    std::string_view output;
  } cases[] = {
      {"FILE_ID.DIZ", "FILE_ID.DIZ"},
      {"file_id.diz", "file_id.diz"},
      {"./-o", "-o"},
      {"-o", "-o"},
      {">", ">"},
      {"", ""},
      {".", ""},
      {"..", ""},
      {"./..", ""},
      {"sub/FILE_ID.DIZ", ""},
      {"..\\FILE_ID.DIZ", ""},
      {"/etc/passwd", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(OutputNameFor(c.requested), c.output) << c.requested;
}

TEST(IsIgnoredRequestTest, RedirectionWordAndDosDevices) {
  for (const std::string_view word :
       {">", "nul", "NUL", "Nul.txt", "con", "CON.DIZ", "aux", "prn", "com1", "COM4", "lpt1",
        "LPT3.X", "clock$", "CLOCK$.DAT", "./nul"}) {
    EXPECT_TRUE(IsIgnoredRequest(word)) << word;
  }
  // The whole stem has to equal a device, so "NULL", "XNUL" and "CLOCK" stay ordinary names, as do
  // port numbers outside the list, such as "COM5" and "LPT0".
  for (const std::string_view word :
       {"FILE_ID.DIZ", "NULL", "nu", "COM5", "COM", "LPT4", "LPT0", "CLOCK", ">>", "a>", "XNUL"}) {
    EXPECT_FALSE(IsIgnoredRequest(word)) << word;
  }
}

}  // namespace
}  // namespace mrl
