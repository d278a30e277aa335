// A small LHA writer, for the sample BBS's uploads and the tests: any
// header level 0 to 3, any method name with the packed bytes given,
// directories, links and Unix modes, lying sizes and CRCs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mrl {

struct LhaMember {
  LhaMember() = default;
  LhaMember(std::string member_name, std::string member_data)
      : name(std::move(member_name)), data(std::move(member_data)) {}

  std::string name;  // stored as is ("/" separates directories at levels 2 and 3)
  std::string data;  // the original bytes: CRC and size are taken from them
  std::string method = "-lh0-";
  std::optional<std::string> packed;  // the packed bytes; `data` itself when not given
  int level = 2;
  std::optional<uint16_t> unix_mode;  // a Unix mode extended header (levels 1 to 3)
  bool header_crc = true;             // the header's CRC-16 header first (levels 2 and 3)
  std::optional<uint16_t> crc;        // CRC-16 of `data` when not given
  std::optional<uint32_t> size;       // `data.size()` when not given
  char os = 'U';                      // the OS that wrote it (levels 1 to 3): 'm' is Mac OS
};

std::string MakeLha(const std::vector<LhaMember>& members);

// `data` as a Mac LHA program stores it: after a MacBinary header of 128
// bytes naming `name` (no resource fork), padded to a multiple of 128, the
// whole counted in the member's size and CRC. Its creation time is the
// one MakeLha stores at `level`, as liblhasa looks for.
std::string MacBinaryWrapped(const std::string& name, std::string_view data, int level);

// The CRC-16 that LHA stores (polynomial A001h, reflected, from 0).
uint16_t LhaCrc16(std::string_view bytes);

// A directory member, and a symbolic link (a directory-method member named
// "name|target", as Unix LHA programs store links).
LhaMember LhaDirectory(const std::string& name, int level = 2);
LhaMember LhaSymlink(const std::string& name, const std::string& target, int level = 1);

}  // namespace mrl
