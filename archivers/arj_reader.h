// ARJ members: the headers are read here (each checked by its CRC-32), a
// stored member's bytes too; methods 1 to 3 are decoded in memory by
// liblhasa's LZH decoder; method 4, and data that decoder does not take,
// go to the confined decoder as an archive image holding that member alone. Nothing
// of a header's host, mode, times, chapters or special-file records is
// applied: a member is a regular file only when its type says binary or
// text and it carries no special-file record (links, devices).
#pragma once

#include <cstdint>
#include <string>

#include "archivers/member_reader.h"

namespace mrl {

class ArjReader : public MemberReader {
 public:
  explicit ArjReader(ArchiveSource& source) : MemberReader(source) {}

  HeaderStatus Next(MemberHeader& header) override;
  DataStatus ReadData(int64_t limit, std::string* data, bool* cut) override;

 private:
  // One header as it stands in the file: the basic header with its CRC and
  // the extended headers that follow, up to the member's data.
  struct RawHeader {
    std::string bytes;
    std::string basic;
    bool special = false;  // an extended header records a link or device
    int64_t end = 0;
  };
  enum class Got { kHeader, kEnd, kBad };
  Got ReadHeader(int64_t at, RawHeader& raw);
  DataStatus DecodeLzh(const std::string& packed, int64_t limit, std::string* data, bool* cut);
  // The data against the header's size and CRC, unless cut.
  DataStatus Checked(std::string* data, bool cut);

  bool started_ = false;
  int64_t next_ = 0;
  std::string main_header_;
  RawHeader current_;
  uint8_t method_ = 0;
  uint32_t packed_ = 0, size_ = 0, crc_ = 0;
  int64_t data_at_ = 0;
};

}  // namespace mrl
