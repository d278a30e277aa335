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
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/dos.h"
#include "runtime/error.h"

namespace mrl {

// The write-beside-and-rename step on host paths: the bytes go to a new
// file at temp, are forced to the medium and closed; then before_rename
// (when given) may adjust temp, and temp is renamed to host. temp is
// removed after any failure, so host keeps its old bytes. Returns 0 or the
// errno of the failed step (ENOSPC for a short write), or what
// before_rename returned when not 0.
int WriteFileAtomically(FileSystem& fs, const std::string& host, const std::string& temp,
                        std::string_view bytes,
                        const std::function<int(const std::string& temp)>& before_rename = {});

int TryReplaceFile(Dos& dos, const std::string& dos_name, std::span<const uint8_t> bytes);
void ReplaceFile(Dos& dos, const std::string& dos_name, std::span<const uint8_t> bytes,
                 SourceLocation where = SourceLocation::current());

}  // namespace mrl
