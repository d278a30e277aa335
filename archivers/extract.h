// Extraction of named members from an untrusted ZIP, LHA or ARJ archive.
// Only regular-file members whose base name equals a requested name
// (ignoring ASCII case) are written, each flat into DEST under the name as
// requested. Nothing is written outside DEST, through a link or as a link.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace mrl {

enum class ArchiveFormat { kZip, kLha, kArj };

struct ExtractLimits {
  int64_t max_member_bytes = 64 * 1024;         // the first bytes are kept, the rest dropped
  int64_t max_headers = 100000;                 // entries scanned before giving up
  std::chrono::milliseconds time_limit{10000};  // checked on every read of the archive
};

enum class ExtractStatus {
  kExtracted = 0,       // at least one file written, no error
  kNothingMatched = 1,  // a readable archive without the requested members
  kFailed = 2,          // unreadable or damaged archive, a limit reached, a refused write, bad DEST
};

struct ExtractResult {
  std::vector<std::string> written;   // output names in DEST, in the order written
  std::vector<std::string> messages;  // short lines for the user, without a program prefix
  bool failed = false;

  ExtractStatus Status() const {
    if (failed) return ExtractStatus::kFailed;
    return written.empty() ? ExtractStatus::kNothingMatched : ExtractStatus::kExtracted;
  }
};

// Scans the whole archive so that damage is reported even after a match.
// The first member matching a name wins; later ones are skipped. DEST (a
// host path, possibly ending in "/") is created when missing, one level.
// Without `overwrite` an existing output file is left as it is.
ExtractResult ExtractMembers(ArchiveFormat format, const std::string& archive,
                             const std::string& dest, const std::vector<std::string>& names,
                             const ExtractLimits& limits, bool overwrite = true);

}  // namespace mrl
