// Completes a new file's entry and appends it to the area's .DIR file:
// extended record, size, points, uploader, date, count on screen, log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "import/run_context.h"

namespace mrl {

enum class ExtendedSource { kArchive, kListing };

// The archive step, then WriteEntry held whole against a break.
void BuildEntry(RunContext& run);
// Everything after the archive step: extended record, the .DIR record,
// the count on screen and the "+" line; the archiver's end goes to the
// observer with the entry.
void WriteEntry(RunContext& run, const std::optional<ArchiverOutcome>& archiver = std::nullopt);

// Appends the four extended lines to EXTENDED.DAT; returns the record
// number the entry points to.
int32_t AppendExtendedRecord(RunContext& run, ExtendedSource source);

// UserName of USERS.DAT record n; record 1 when n is out of range.
std::string LookUpUserName(RunContext& run, int16_t n);

// Every form feed becomes a NUL; the length stays.
void StripFormFeeds(std::string& text);


}  // namespace mrl
