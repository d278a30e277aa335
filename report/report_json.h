// The JSON forms a SysOp's scripts read: texts of the BBS (code page 437)
// as UTF-8, entry names as the BBS shows them, local times, and the one
// entry object that the run report and mrllist --json share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/clock.h"

namespace mrl {

using Json = nlohmann::ordered_json;

// Raised whenever a field is added, renamed or changes meaning.
inline constexpr int kReportVersion = 2;

// A code page 437 text as a JSON string.
Json TextJson(std::string_view cp437);
// "FOO     .ZIP" as FOO.ZIP; an empty extension loses its dot.
std::string DisplayEntryName(std::string_view entry_name);
// 2026-12-21T03:12:55, local time.
std::string TimeText(const LocalDateTime& when);

struct EntryFields {
  std::string entry_name;  // padded .DIR form
  std::optional<uint32_t> size;
  std::string description;            // code page 437
  std::vector<std::string> extended;  // code page 437, empty lines kept
};
// {"name", "size", "description", "extended"}: size null when unknown.
Json EntryJson(const EntryFields& entry);

// The document as text: two-space indent, a final line end; bytes that are
// not UTF-8 (from the command line) are replaced rather than refused.
std::string JsonText(const Json& document);

}  // namespace mrl
