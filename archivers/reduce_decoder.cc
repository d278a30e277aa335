#include "archivers/reduce_decoder.h"

#include <array>

namespace mrl {

namespace {

constexpr unsigned char kEscape = 0x90;

// Bits are taken from the low end of each byte first.
class BitReader {
 public:
  explicit BitReader(std::string_view bytes) : bytes_(bytes) {}

  // False when the stream ends before `count` bits.
  bool Read(int count, unsigned& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
      if (at_ >= bytes_.size() * 8) return false;
      const unsigned byte = static_cast<unsigned char>(bytes_[at_ / 8]);
      value |= ((byte >> (at_ % 8)) & 1u) << i;
      ++at_;
    }
    return true;
  }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

// Bits of a follower's index in a set of n (a set of one still takes a bit).
int IndexBits(unsigned n) {
  int bits = 1;
  while ((1u << bits) < n) ++bits;
  return bits;
}

}  // namespace

ReduceStatus Unreduce(std::string_view packed, int factor, uint32_t size, int64_t limit,
                      std::string* out_bytes, bool* cut_out) {
  std::string& out = *out_bytes;
  bool& cut = *cut_out;
  out.clear();
  cut = int64_t{size} > limit;
  const size_t wanted = cut ? static_cast<size_t>(limit) : size;
  BitReader bits(packed);
  std::array<std::array<unsigned char, 64>, 256> followers{};
  std::array<unsigned, 256> counts{};
  for (int c = 255; c >= 0; --c) {
    unsigned n = 0;
    if (!bits.Read(6, n)) return ReduceStatus::kDamaged;
    counts[static_cast<size_t>(c)] = n;
    for (unsigned i = 0; i < n; ++i) {
      unsigned byte = 0;
      if (!bits.Read(8, byte)) return ReduceStatus::kDamaged;
      followers[static_cast<size_t>(c)][i] = static_cast<unsigned char>(byte);
    }
  }
  // The length's bits in the byte after the escape; the rest of it is the
  // high part of the distance.
  const unsigned length_mask = 0x7Fu >> (factor - 1);
  const int distance_shift = 8 - factor;
  enum { kPlain, kAfterEscape, kLengthByte, kDistanceByte } state = kPlain;
  unsigned last = 0, code = 0, length = 0;
  while (out.size() < wanted) {
    unsigned next = 0;
    const unsigned n = counts[last];
    if (n == 0) {
      if (!bits.Read(8, next)) return ReduceStatus::kDamaged;
    } else {
      unsigned literal = 0;
      if (!bits.Read(1, literal)) return ReduceStatus::kDamaged;
      if (literal != 0) {
        if (!bits.Read(8, next)) return ReduceStatus::kDamaged;
      } else {
        unsigned index = 0;
        if (!bits.Read(IndexBits(n), index) || index >= n) return ReduceStatus::kDamaged;
        next = followers[last][index];
      }
    }
    last = next;
    switch (state) {
      case kPlain:
        if (next == kEscape) {
          state = kAfterEscape;
        } else {
          out += static_cast<char>(next);
        }
        break;
      case kAfterEscape:
        if (next == 0) {
          out += static_cast<char>(kEscape);
          state = kPlain;
        } else {
          code = next;
          length = next & length_mask;
          state = length == length_mask ? kLengthByte : kDistanceByte;
        }
        break;
      case kLengthByte:
        length += next;
        state = kDistanceByte;
        break;
      case kDistanceByte: {
        const size_t distance = (((code >> distance_shift) << 8) | next) + 1;
        // Bytes before the start of the stream read as zeros.
        for (unsigned i = 0; i < length + 3 && out.size() < wanted; ++i) {
          out += out.size() >= distance ? out[out.size() - distance] : '\0';
        }
        state = kPlain;
        break;
      }
    }
  }
  return ReduceStatus::kOk;
}

}  // namespace mrl
