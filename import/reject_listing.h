// The reject listing: before a listing with missing entries is deleted,
// the lines of those entries (their continuation lines read as missing
// entries too) are appended, byte for byte, to a listing beside it, so
// their descriptions outlive the listing and can be listed again.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "import/run_context.h"

namespace mrl {

// Beside the listing, its name's first part (at most 8 characters, upper
// case) with the extension REJ: C:\FILES\FILES.BBS gives C:\FILES\FILES.REJ.
// A listing that is itself a .REJ file gives the extension RE_.
std::string RejectListingName(const std::string& listing_name);

// Appends the given byte ranges of the listing to its reject listing (made
// when missing), ending the text with CR LF where its last line has no line
// end, and logs where they went. Raises on any failure, before the listing
// is touched.
void KeepRejectedLines(RunContext& run, const std::string& listing_name,
                       const std::vector<std::pair<uint64_t, uint64_t>>& ranges);

}  // namespace mrl
