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

}  // namespace
}  // namespace mrl
