// The members libarchive has no decoder for. The archive's own central
// directory is read to find the member; Shrink (method 1), Implode (6) and
// Deflate64 (9) are decoded by the confined decoder from an archive image
// that holds that member alone, Reduce (2 to 5) here; any other method that
// libarchive does not read is unsupported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archivers/archive_source.h"

namespace mrl {

class LegacyZip {
 public:
  enum class Status { kOk, kNotLegacy, kUnsupported, kDamaged };
  struct Outcome {
    Status status = Status::kNotLegacy;
    std::string error;
  };

  explicit LegacyZip(ArchiveSource& source) : source_(source) {}

  // The `ordinal`-th member stored as `stored` (counted from 0).
  Outcome Read(const std::string& stored, int64_t ordinal, int64_t limit, std::string* data,
               bool* cut);

 private:
  struct Entry {
    std::string name;
    uint16_t flags = 0, method = 0;
    uint32_t crc = 0, packed = 0, size = 0, local_offset = 0;
  };
  bool LoadDirectory();
  std::string ImageOf(const Entry& entry, const std::string& packed) const;
  Outcome Reduced(const Entry& entry, const std::string& packed, int64_t limit, std::string* data,
                  bool* cut) const;

  ArchiveSource& source_;
  bool loaded_ = false;
  std::vector<Entry> entries_;
};

}  // namespace mrl
