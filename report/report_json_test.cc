/*
 * Checks the JSON forms of entry names, texts, sizes and times against literal results, mostly by
 * building an EntryFields or a document and reading the members back. Two tests also parse the
 * output of JsonText, to show that it stays valid JSON.
 */
#include "report/report_json.h"

#include <gtest/gtest.h>

namespace mrl {
namespace {

TEST(ReportJson, EntryNamesAsTheBbsShowsThem) {
  const struct {
    const char* padded;
    const char* shown;
  } cases[] = {{"FOO     .ZIP", "FOO.ZIP"}, {"ABCDEFGH.ZIP", "ABCDEFGH.ZIP"},
               {"README      ", "README"},  {"A       .   ", "A"},
               {"README  .   ", "README"},  {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(DisplayEntryName(c.padded), c.shown) << c.padded;
}

TEST(ReportJson, EntryTextsFromCodePage437) {
  EntryFields entry;
  entry.entry_name = "CAFE    .ZIP";
  entry.size = 1234;
  // 82h is e-acute, B3h a box line, 0Ch a form feed turned NUL by the run.
  entry.description = "Caf\x82 \xB3 menu";
  // The length 8 is given because the literal holds a NUL, at which the plain constructor would
  // stop after "nul".
  entry.extended = {"line one", "", std::string("nul\0here", 8)};
  const Json json = EntryJson(entry);
  EXPECT_EQ(json["name"], "CAFE.ZIP");
  EXPECT_EQ(json["size"], 1234);
  EXPECT_EQ(json["description"], "Caf\xC3\xA9 \xE2\x94\x82 menu");
  ASSERT_EQ(json["extended"].size(), 3u);
  EXPECT_EQ(json["extended"][1], "");
  EXPECT_EQ(json["extended"][2], "nul here");
  // The text parses back as the same document.
  EXPECT_EQ(Json::parse(JsonText(json)), json);
}

TEST(ReportJson, UnknownSizeIsNull) {
  // The size is left unset, which must give a null member.
  EntryFields entry;
  entry.entry_name = "GONE    .ZIP";
  EXPECT_TRUE(EntryJson(entry)["size"].is_null());
}

TEST(ReportJson, BytesThatAreNotUtf8AreReplacedNotRefused) {
  Json doc;
  doc["argument"] = std::string("bad \xFF byte");
  const std::string text = JsonText(doc);
  // The parser rejects invalid UTF-8, so parsing without an exception shows that the FFh byte was
  // replaced.
  EXPECT_NO_THROW(Json::parse(text));
  EXPECT_EQ(text.back(), '\n');
}

TEST(ReportJson, LocalTimeText) {
  LocalDateTime t;
  // Single-digit values show the zero padding, such as month 6 written as 06.
  t.year = 1994;
  t.month = 6;
  t.day = 5;
  t.hour = 9;
  t.minute = 5;
  t.second = 3;
  EXPECT_EQ(TimeText(t), "1994-06-05T09:05:03");
}

}  // namespace
}  // namespace mrl
