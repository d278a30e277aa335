/*
 * Pins the date texts and day counts to worked values, mostly around leap days and the turn of the
 * century, where the two ways of counting differ. The last test stamps one date into three
 * layouts.
 */
#include "import/dates.h"

#include <gtest/gtest.h>

#include "testing/import_fixture.h"

namespace mrl {
namespace {

TEST(TwoDigits, PadsOneDigitOnly) {
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(9), "09");
  EXPECT_EQ(TwoDigits(10), "10");
  EXPECT_EQ(TwoDigits(1994), "1994");
}

// From 12/31/87 to 01/01/88 the count jumps by two, 1094 to 1096, and again from 12/31/99 to
// 01/01/00. These jumps are expected and must stay.
TEST(DateToDayNumber, CountsFrom1985) {
  struct Case {
    const char* date;
    int16_t days;
  } cases[] = {
      {"01/01/85", 0},    {"06/15/94", 3452}, {"10/20/95", 3944}, {"12/31/87", 1094},
      {"01/01/88", 1096}, {"02/29/88", 1155}, {"03/01/88", 1155}, {"12/31/88", 1460},
      {"01/01/89", 1461}, {"12/31/99", 5477}, {"01/01/00", 5479}, {"12/20/26", 15328},
  };
  for (const auto& c : cases) EXPECT_EQ(DateToDayNumber(c.date), c.days) << c.date;
}

TEST(DateText, TwoDigitsEachAlsoAfter1999) {
  LocalDateTime t = TestNow();
  EXPECT_EQ(DateText(t), "06/15/94");
  t.year = 2026, t.month = 3, t.day = 7;
  EXPECT_EQ(DateText(t), "03/07/26");
  EXPECT_EQ(DateText(t).size(), 8u);
}

// The later layouts' dates: the plain count of days since 01-01-1985 and
// the day's 00:00:01 in seconds, both with every fourth year a leap year.
TEST(LayoutDates, EachFormCountsAsItsBbsDoes) {
  struct Case {
    int year, month, day;
    uint16_t days;
    int32_t seconds;
  };
  // The plain count has no jump: 1 January 1988 is 1095, one less than the short form gives. A
  // date in 1984 gives day 0, but its seconds are still counted, since those start in 1970.
  const Case cases[] = {
      {1988, 1, 1, 1095, 567993601}, {1988, 2, 29, 1154, 573091201}, {1988, 3, 1, 1155, 573177601},
      {2000, 1, 1, 5478, 946684801}, {1984, 12, 31, 0, 473299201},
  };
  for (const Case& c : cases) {
    const std::string what =
        std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day);
    EXPECT_EQ(DaysSince1985(c.year, c.month, c.day), c.days) << what;
    EXPECT_EQ(DayStartSeconds(c.year, c.month, c.day), c.seconds) << what;
  }
  LocalDateTime t = TestNow();
  EXPECT_EQ(LongDateText(t), "06-15-1994");

  EntryRecord pre(PreLayout()), y2k(LayoutOf(LayoutFamily::kY2ka2)),
      x(LayoutOf(LayoutFamily::k120));
  // In June 1994 both counts agree on 3452, as 1994 is no leap year and the leap days of 1988 and
  // 1992 are in both.
  for (EntryRecord* e : {&pre, &y2k, &x}) StampEntryDate(*e, t);
  EXPECT_EQ(pre.DateText(), "06/15/94");
  EXPECT_EQ(pre.DayNumber(), 3452);
  EXPECT_EQ(y2k.DateText(), "06-15-1994");
  EXPECT_EQ(y2k.DayNumber(), 3452);
  EXPECT_EQ(x.FileDate(), DayStartSeconds(1994, 6, 15));
}

}  // namespace
}  // namespace mrl
