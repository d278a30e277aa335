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

// Appends the extended lines to the layout's store: one record of
// EXTENDED.DAT, or the non-empty lines to the area's .EXT stream (whose
// byte count goes to *text_size). Returns what the entry points to: the
// record number, or the 1-based byte position.
int32_t AppendExtendedRecord(RunContext& run, ExtendedSource source, int16_t* text_size = nullptr);

// The entry's points in the layout's rule for a file of `size` bytes.
int16_t FilePointsFor(const GeneralRecord& general, uint32_t size);

// UserName of USERS.DAT record n; record 1 when n is out of range.
std::string LookUpUserName(RunContext& run, int16_t n);

// Every form feed becomes a NUL; the length stays.
void StripFormFeeds(std::string& text);

}  // namespace mrl
