// Reads an area's listing one entry at a time: the name column, the
// description and its continuation lines; tells new, duplicate or missing.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "import/run_context.h"

namespace mrl {

// kItself: the entry names the listing being read.
enum class ListingVerdict { kNew, kDuplicate, kMissing, kItself };

// The padded 12-character .DIR form: FOO.ZIP -> "FOO     .ZIP".
std::string NormaliseName(std::string_view name_field);

struct SplitResult {
  std::string Description;
  std::vector<std::string> ExtLine;
  bool ExtendedMark = false;
};
// Breaks a description longer than 50 characters at blank ! , ; ? into the
// Description and line_count extended lines.
SplitResult SplitDescription(std::string_view text, size_t line_count = 4);

// The name as it names a file on disk: trailing blanks dropped. Empty when
// the name could reach outside the download directory (a separator, a drive
// colon, "..") or holds a NUL, so such an entry counts as missing.
std::string FileNameOnDisk(std::string_view name_field);

// An upload is there when it opens for reading (so one on a read-only
// medium counts) and is a regular file (following a link). The open file
// is left in *kept (else it is emptied), for the size step to use.
bool UploadExists(Dos& dos, const std::string& dos_name, std::unique_ptr<RecordFile>* kept);

// Reads the next entry into state (NameField, EntryName, DescriptionText,
// its place in the listing), logs and counts a duplicate or a missing
// file itself, and logs an entry that names the listing itself. A missing
// entry's bytes are added to MissingLines.
ListingVerdict ReadListingEntry(RunContext& run);
// Puts the split description into state (and its loss into TextLost).
void SplitDescriptionInto(RunState& state);
void ReadContinuationLines(RunContext& run);
void SkipContinuationLines(RunContext& run);

}  // namespace mrl
