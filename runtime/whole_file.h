// A file rewritten whole (MORLEND.CFG): written beside the old copy and
// renamed into place, so a failure leaves the old file intact. A file that
// exists read-only, or a directory that cannot take a new entry, fails
// with 5 as the plain rewrite would.
#pragma once

#include <cstdint>
#include "runtime/error.h"
#include <span>
#include <string>

#include "runtime/dos.h"

namespace mrl {

int TryReplaceFile(Dos& dos, const std::string& dos_name, std::span<const uint8_t> bytes);
void ReplaceFile(Dos& dos, const std::string& dos_name, std::span<const uint8_t> bytes,
                 SourceLocation where = SourceLocation::current());

}  // namespace mrl
