// A file rewritten whole (MORLEND.CFG): written beside the old copy
// (NAME.$$$, a stale one removed first) and renamed into place, so a
// failure leaves the old file intact; the new copy keeps the old one's
// owner, group and mode (where they cannot be given, the file is rewritten
// in place, which keeps them). A file that
// exists read-only fails with 5 as the plain rewrite would. In a directory
// that takes no new entry, a writable file is rewritten where it stands
// (as the plain rewrite would); a missing one fails with 5.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "runtime/dos.h"
#include "runtime/error.h"

namespace mrl {

int TryReplaceFile(Dos& dos, const std::string& dos_name, std::span<const uint8_t> bytes);
void ReplaceFile(Dos& dos, const std::string& dos_name, std::span<const uint8_t> bytes,
                 SourceLocation where = SourceLocation::current());

}  // namespace mrl
