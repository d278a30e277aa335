/*
 * Checks the run log's text exactly: the dated header line, the blocks that successive runs leave
 * in one file, and the wrapping of long text. Except for the header test, a case opens a RunLog on
 * the fixture's DOS and clock, closes it, and only then reads the file back.
 */
#include "import/run_log.h"

#include <gtest/gtest.h>

#include "testing/import_fixture.h"

namespace mrl {
namespace {

TEST(RunLog, HeaderColumns) {
  LocalDateTime t;
  t.year = 1994, t.month = 1, t.day = 5, t.day_of_week = 3;
  const std::string h = LogHeaderLine(t);
  EXPECT_EQ(h, "----------  Wed  Jan 05 1994");
  EXPECT_EQ(h.substr(0, 10), "----------");
  EXPECT_EQ(h.substr(12, 3), "Wed");
  EXPECT_EQ(h.substr(17, 3), "Jan");
  EXPECT_EQ(h.substr(21, 2), "05");
  EXPECT_EQ(h.substr(24), "1994");
}

TEST(RunLog, BlocksStampsAndWrapping) {
  ImportFixture f;
  LocalDateTime t = TestNow();
  // Only the date is replaced. The time stays that of TestNow(), which gives the 09:05:03 in the
  // stamps below.
  t.year = 1994, t.month = 1, t.day = 5, t.day_of_week = 3;
  f.clock().Set(t);
  {
    RunLog log(f.dos(), f.clock());
    log.OpenRunLog();
    log.WriteLogLine('+', "added");
    log.Close();
  }
  {
    RunLog log(f.dos(), f.clock());
    log.OpenRunLog();
    // Fits after a 9-character area name: one line.
    log.WriteWrappedLogText("Utilities", "is a CD-ROM directory, but the CD-ROM flag is not on.");
    // A 30-character name leaves 35 columns: wrapped after a blank.
    log.WriteWrappedLogText("^3An area with a long name...",
                            "is a CD-ROM directory, but the CD-ROM flag is not on.");
    log.Close();
  }
  // The stamp takes 12 columns of 78 and leaves 66. The first text needs 9 + 1 + 53 = 63 and stays
  // whole.
  EXPECT_EQ(f.LogText(),
            "\r\n----------  Wed  Jan 05 1994\r\n"
            "+ 09:05:03  added\r\n"
            "\r\n----------  Wed  Jan 05 1994\r\n"
            "X 09:05:03  Utilities is a CD-ROM directory, but the CD-ROM flag is not on.\r\n"
            "X 09:05:03  ^3An area with a long name... is a CD-ROM directory, but the \r\n"
            "X 09:05:03  CD-ROM flag is not on.\r\n");
}

TEST(RunLog, WrapNeverLoopsOnALongWord) {
  ImportFixture f;
  RunLog log(f.dos(), f.clock());
  log.OpenRunLog();
  // Neither string has a blank to break at, and the name alone is wider than the 66 columns.
  log.WriteWrappedLogText(std::string(70, 'n'), std::string(150, 'w'));
  log.Close();
  const std::string text = f.LogText();
  EXPECT_NE(text.find(std::string(66, 'w')), std::string::npos);
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    // Column 12 is looked at only on a stamped line, as an empty one may not reach that far. The
    // line with the name is exempt: 12 + 70 is already past 78.
    if (text.compare(start, 1, "X") == 0 && text.compare(start + 12, 1, "n") != 0) {
      EXPECT_LE(end - start, 78u);
    }
  }
}

TEST(RunLog, AppendsAndNeverEmpties) {
  ImportFixture f;
  WriteFileBytes(f.root() + "/MORLEND.LOG", "old contents\r\n");
  RunLog log(f.dos(), f.clock());
  log.OpenRunLog();
  log.Close();
  // A backward search from position 0 can match only there, so this is a starts-with test.
  EXPECT_EQ(f.LogText().rfind("old contents\r\n\r\n----------", 0), 0u);
}

}  // namespace
}  // namespace mrl
