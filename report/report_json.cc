/*
 * Turns BBS data into JSON values and text. EntryJson assembles one entry from its fields, passing
 * the name through DisplayEntryName and each text through TextJson, which converts to UTF-8.
 * JsonText then lays out a finished document.
 */
#include "report/report_json.h"

#include <cstdio>

#include "screen/cp437.h"

namespace mrl {
namespace {

std::string Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

Json TextJson(std::string_view cp437) { return Json(Cp437ToUtf8(cp437)); }

std::string DisplayEntryName(std::string_view entry_name) {
  // The first dot splits the name, and each side is trimmed of spaces alone, so padding before the
  // dot goes too.
  const size_t dot = entry_name.find('.');
  if (dot == std::string_view::npos) return Trim(entry_name);
  const std::string base = Trim(entry_name.substr(0, dot));
  const std::string ext = Trim(entry_name.substr(dot + 1));
  return ext.empty() ? base : base + "." + ext;
}

std::string TimeText(const LocalDateTime& when) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", when.year, when.month, when.day,
                when.hour, when.minute, when.second);
  return text;
}

Json EntryJson(const EntryFields& entry) {
  Json out;
  out["name"] = TextJson(DisplayEntryName(entry.entry_name));
  out["size"] = entry.size ? Json(*entry.size) : Json(nullptr);
  out["description"] = TextJson(entry.description);
  // Starting from an explicit array makes an entry without extended lines give [] instead of null.
  Json lines = Json::array();
  for (const std::string& line : entry.extended) lines.push_back(TextJson(line));
  out["extended"] = std::move(lines);
  return out;
}

std::string JsonText(const Json& document) {
  // The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
  // throw.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace mrl
