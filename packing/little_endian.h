// Little-endian fields appended to a byte string, as the archive writers
// lay out their headers.
#pragma once

#include <cstdint>
#include <string>

namespace mrl {

inline void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace mrl
