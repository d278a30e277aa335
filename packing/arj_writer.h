// A small ARJ writer, for the sample BBS's uploads and the tests: stored
// members by default, any method with the packed bytes given, every header
// field a hostile archive could set (host, mode, type, flags, extended
// headers), lying sizes and CRCs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mrl {

struct ArjMember {
  ArjMember() = default;
  ArjMember(std::string member_name, std::string member_data)
      : name(std::move(member_name)), data(std::move(member_data)) {}

  std::string name;                     // stored as is, up to its first NUL
  std::string data;                     // the original bytes: CRC and size are taken from them
  std::optional<std::string> packed;    // the packed bytes; `data` itself when not given
  uint8_t method = 0;                   // 0 stored, 1 to 4 compressed
  uint8_t host_os = 0;                  // 0 MS-DOS, 2 UNIX, 3 Amiga, ...
  uint8_t flags = 0;                    // 01h garbled, 04h volume, 08h extended file, 10h path
  uint8_t file_type = 0;                // 0 binary, 1 text, 3 directory, 4 volume label, 5 chapter
  uint16_t mode = 0x20;                 // access mode (DOS attributes, or a UNIX mode)
  std::vector<std::string> extended;    // extended headers, each its bytes from the type on
  std::optional<uint32_t> crc;          // CRC-32 of `data` when not given
  std::optional<uint32_t> size;         // `data.size()` when not given
  std::optional<uint32_t> packed_size;  // the packed bytes' size when not given
  bool bad_header_crc = false;
};

std::string MakeArj(const std::vector<ArjMember>& members,
                    const std::string& archive_name = "UPLOAD.ARJ");

// The extended header by which UNIX arj stores a hard link to `target`.
std::string ArjHardLinkHeader(const std::string& target);

}  // namespace mrl
