// A listing rewritten into the form the import reads, for mrlfix: each
// name in its 12-character column, TABs expanded, CR LF line ends, UTF-8
// lines in code page 437, continuation lines that are only indented given
// the marker, and nothing of a description the import would cut or drop.
// What cannot be set right without a person (a long or quoted name, a
// character the code page lacks) is listed, never guessed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mrl {

struct ListingFix {
  std::string bytes;  // the listing rewritten
  // One line per change, "line N: what was done", in code page 437.
  std::vector<std::string> changes;
  // One line per thing left for the SysOp, "line N: what to do".
  std::vector<std::string> to_do;
};

// Rewrites `listing` (code page 437, or UTF-8 lines among it) for the
// continuation marker `marker`. `own_name` is the listing's file name, so
// that an entry naming the listing itself is listed. Text after a Ctrl-Z,
// which the import never reads, is kept as it stands.
ListingFix FixListing(std::string_view listing, char marker, std::string_view own_name = {});

// A character that may mark continuation lines: printable, no blank and
// no ">", which the import passes over before it looks for the marker.
bool IsUsableMarker(char marker);

}  // namespace mrl
