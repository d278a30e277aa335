/*
 * Compares streamed output with what JsonText gives for the same document, character for
 * character. Write walks a document recursively and replays it as stream calls, and the test
 * repeats each case at several opening depths, so that the change from single members to whole
 * values falls at different nesting levels.
 */
#include "report/json_stream.h"

#include <sstream>

#include <gtest/gtest.h>

namespace mrl {
namespace {

// Writes a document through the stream: containers down to `open_depth`
// opened and closed member by member, deeper ones handed over whole.
void Write(JsonStream& stream, const Json& value, int open_depth) {
  // Numbers, strings, booleans and null have nothing to open, so they go whole at any depth.
  // Testing is_structured first leaves only arrays for the last branch.
  if (open_depth <= 0 || !value.is_structured()) {
    stream.Value(value);
  } else if (value.is_object()) {
    stream.BeginObject();
    for (const auto& [key, member] : value.items()) {
      stream.Key(key);
      Write(stream, member, open_depth - 1);
    }
    stream.EndObject();
  } else {
    stream.BeginArray();
    for (const Json& element : value) Write(stream, element, open_depth - 1);
    stream.EndArray();
  }
}

TEST(JsonStream, WritesTheTextOfTheWholeDocument) {
  const struct {
    const char* what;
    Json document;
  } cases[] = {
      {"an empty object", Json::object()},
      {"an empty array", Json::array()},
      {"a bare value", Json("text")},
      {"members of every kind",
       Json{{"n", 1}, {"neg", -7}, {"b", false}, {"null", nullptr}, {"s", "x"}, {"f", 1.5}}},
      {"empty containers as members and elements",
       Json{{"a", Json::array()},
            {"o", Json::object()},
            {"l", Json::array({Json::array(), Json::object()})}}},
      {"areas of entries, as the lister writes them",
       Json{{"report_version", 2},
            {"areas",
             Json::array(
                 {Json{{"number", 1},
                       {"entries",
                        Json::array({Json{{"name", "A.ZIP"}, {"extended", Json::array({"x", ""})}},
                                     Json{{"name", "B.ZIP"}, {"extended", Json::array()}}})}},
                  Json{{"number", 2}, {"entries", Json::array()}}})},
            {"note", nullptr}}},
      {"texts to escape",
       Json{{"quote \" and \\", "line\nend\ttab\x01"}, {"k", Json::array({"\x7f", "\xC3\xA4"})}}},
      {"bytes that are not UTF-8", Json{{"bad\xFF", "M\x84rchen"}}},
  };
  for (const auto& c : cases) {
    // Depth 0 hands the whole document to one Value call. In the areas case, depth 4 opens the
    // document, the areas array, each area and its entries array, and each entry then goes whole
    // through Value with four levels open, which tests the re-indenting of its inner lines.
    for (int open_depth = 0; open_depth <= 4; ++open_depth) {
      std::ostringstream out;
      // A new stream for each pass starts with no open level and no pending key.
      JsonStream stream(out);
      Write(stream, c.document, open_depth);
      EXPECT_EQ(out.str(), JsonText(c.document)) << c.what << ", opened to depth " << open_depth;
    }
  }
}

}  // namespace
}  // namespace mrl
