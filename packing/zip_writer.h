// A minimal ZIP writer: the same bytes on every machine for the sample
// BBS's uploads, and for the tests the archives no zip tool makes: hostile
// names, link members, lying sizes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mrl {

struct ZipMember {
  ZipMember() = default;
  ZipMember(std::string member_name, std::string member_data)
      : name(std::move(member_name)), data(std::move(member_data)) {}

  std::string name;                // stored as is, any bytes
  std::string data;                // the stored bytes (raw deflate when method is 8)
  uint16_t method = 0;             // 0 stored, 8 deflated, 1 shrunk, 6 imploded, any other
  uint16_t flags = 0;              // general purpose bits (Implode's 2 and 4)
  uint32_t unix_mode = 0100644;    // 0120777 makes a symbolic link whose target is `data`
  std::optional<uint32_t> crc;     // CRC-32 of `data` when not given
  std::optional<uint32_t> size;    // uncompressed size, `data.size()` when not given
  std::optional<uint32_t> packed;  // compressed size as declared, `data.size()` when not given
  bool descriptor = false;         // sizes and CRC only after the data, as a stream writer does
};

std::string MakeZip(const std::vector<ZipMember>& members);

// The members without the central directory: what a reader meets when the
// end of the archive is lost.
std::string MakeZipWithoutDirectory(const std::vector<ZipMember>& members);

uint32_t Crc32(std::string_view bytes);

// A deflated member whose data is `mebibytes` MiB of zero bytes, a few KiB
// per MiB: one flushed block repeated, so it is made without inflating
// anything.
ZipMember ZeroBomb(const std::string& name, uint32_t mebibytes);

}  // namespace mrl
