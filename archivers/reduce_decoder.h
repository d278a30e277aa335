// PKZIP 0.9's Reduce (ZIP methods 2 to 5, compression factors 1 to 4): a
// follower-set coding of the bytes, which themselves carry back references
// after the escape byte 90h. Decoded here in memory; no library has it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mrl {

enum class ReduceStatus {
  kOk,       // `size` bytes decoded, or `limit` of them with `cut` set
  kDamaged,  // the packed bytes end early or name a follower no set has
};

// Decodes `packed`, made with compression factor `factor` (1 to 4), into
// `out`: the first `size` bytes of the stream (the stream has no end mark),
// at most `limit` of them; `cut` is set when `size` is past `limit`, and the
// rest is not decoded. The caller checks the result by the stored CRC-32.
ReduceStatus Unreduce(std::string_view packed, int factor, uint32_t size, int64_t limit,
                      std::string* out, bool* cut);

}  // namespace mrl
