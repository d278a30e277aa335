/*
 * Checks how a failure is described: numbers as four hex digits, a source place as a file number
 * and line, a RunError carrying its code, place and file name, and the DOS numbers with their
 * texts and errno sources. The raise tests work out the expected line from their own position in
 * the source, so their layout is part of the test. The number and text tests compare fixed values.
 */
#include "runtime/error.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace mrl {
namespace {

TEST(HexWordTest, FourUpperCaseDigits) {
  const struct {
    uint16_t value;
    const char* text;
  } cases[] = {{0, "0000"}, {0x1A, "001A"}, {0xABCD, "ABCD"}, {0xFFFF, "FFFF"}, {0x0F00, "0F00"}};
  for (const auto& c : cases) EXPECT_EQ(HexWord(c.value), c.text) << c.value;
}

TEST(FormatLocationTest, TwoGroupsJoinedByColon) {
  EXPECT_EQ(FormatLocation({0x12AB, 0x0034}), "12AB:0034");
  EXPECT_EQ(FormatLocation({}), "0000:0000");
}

TEST(LocationOfTest, StableFileNumberAndLine) {
  const auto here = SourceLocation::current();
  const ErrorLocation a = LocationOf(here);
  EXPECT_EQ(a.second, here.line());
  const auto later = SourceLocation::current();
  const ErrorLocation b = LocationOf(later);
  EXPECT_EQ(a.first, b.first);
  // An empty ErrorLocation holds zeros, so a real file needs another number to be told apart from
  // it.
  EXPECT_NE(a.first, 0);
  EXPECT_EQ(b.second, later.line());
}

TEST(RaiseTest, CarriesCodeAndCallersPlace) {
  // Raise stands two lines below, hence the + 2; adding or removing a line between them breaks the
  // check.
  const uint32_t line = SourceLocation::current().line() + 2;
  try {
    Raise(dos::kFileNotFound);
    FAIL();
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), 2);
    EXPECT_EQ(error.where().second, line);
    EXPECT_EQ(error.where().first, LocationOf(SourceLocation::current()).first);
  }
}

TEST(RaiseTest, RaiseIfOnlyOnAFailureAndNamesTheFile) {
  EXPECT_NO_THROW(RaiseIf("AREA.DIR", 0));
  const uint32_t line = SourceLocation::current().line() + 2;
  try {
    RaiseIf("AREA.DIR", dos::kAccessDenied);
    FAIL();
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), 5);
    EXPECT_EQ(error.subject(), "AREA.DIR");
    EXPECT_EQ(error.where().second, line);
  }
}

TEST(DosErrorTextTest, WordsForTheNumbersRaisedAndNoneForOthers) {
  EXPECT_EQ(DosErrorText(dos::kFileNotFound), "file not found");
  EXPECT_EQ(DosErrorText(dos::kAccessDenied), "access denied");
  EXPECT_EQ(DosErrorText(dos::kDiskWriteIncomplete), "disk write incomplete");
  EXPECT_EQ(DosErrorText(dos::kGeneralFailure), "I/O error");
  for (const uint16_t code :
       {dos::kFileNotFound, dos::kPathNotFound, dos::kTooManyOpenFiles, dos::kAccessDenied,
        dos::kOutOfMemory, dos::kReadPastEnd, dos::kDiskWriteIncomplete, dos::kFileNotOpen,
        dos::kGeneralFailure, dos::kCtrlBreak}) {
    EXPECT_FALSE(DosErrorText(code).empty()) << code;
  }
  // 0 and 204 have no words: the text comes back empty.
  EXPECT_TRUE(DosErrorText(0).empty());
  EXPECT_TRUE(DosErrorText(204).empty());
}

TEST(DosErrorFromErrnoTest, HostErrorsMapToDosNumbers) {
  // Several host errors share one number: ENOSPC, EDQUOT and EFBIG give 101, while EIO and EINVAL
  // give 162.
  const struct {
    int err;
    uint16_t code;
  } cases[] = {{0, 0},       {ENOENT, 2}, {ENOTDIR, 3}, {EACCES, 5},   {EPERM, 5},
               {EROFS, 5},   {EMFILE, 4}, {ENFILE, 4},  {ENOSPC, 101}, {EDQUOT, 101},
               {EFBIG, 101}, {EIO, 162},  {EINVAL, 162}};
  for (const auto& c : cases) EXPECT_EQ(DosErrorFromErrno(c.err), c.code) << c.err;
}

}  // namespace
}  // namespace mrl
