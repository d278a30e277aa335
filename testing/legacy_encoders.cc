#include "testing/legacy_encoders.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace mrl {

namespace {

// The byte being filled and the bytes done, for both bit orders.
class BitBytes {
 protected:
  void Flush() {
    out_.push_back(static_cast<char>(current_));
    current_ = 0;
    filled_ = 0;
  }
  std::string out_;
  uint8_t current_ = 0;
  int filled_ = 0;
};

// Bits packed from the least significant end of each byte (ZIP's order).
class LsbBits : BitBytes {
 public:
  void Put(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if (((value >> i) & 1) != 0) current_ |= static_cast<uint8_t>(1u << filled_);
      if (++filled_ == 8) Flush();
    }
  }
  std::string Finish() {
    if (filled_ > 0) Flush();
    return out_;
  }
};

// Bits packed from the most significant end (LHA's order).
class MsbBits : BitBytes {
 public:
  void Put(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      current_ = static_cast<uint8_t>(current_ << 1 | ((value >> i) & 1));
      if (++filled_ == 8) Flush();
    }
  }
  std::string Finish() {
    if (filled_ > 0) {
      current_ = static_cast<uint8_t>(current_ << (8 - filled_));
      Flush();
    }
    return out_;
  }
};

}  // namespace

std::string ShrinkLiterals(std::string_view data) {
  LsbBits bits;
  for (const char c : data) bits.Put(static_cast<uint8_t>(c), 9);
  return bits.Finish();
}

std::string ImplodeLiterals(std::string_view data) {
  // A tree is stored as its code lengths, run-length coded: a byte of the
  // number of bytes less one, then bytes of (repeats - 1) << 4 | (length - 1).
  std::string out;
  out += '\x0F';
  out += std::string(16, '\xF7');  // 256 literals of 8 bits
  for (int tree = 0; tree < 2; ++tree) {
    out += '\x03';
    out += std::string(4, '\xF5');  // 64 lengths or distances of 6 bits
  }
  // With equal lengths, symbol s gets the code 255 - s, read from its most
  // significant bit on.
  LsbBits bits;
  for (const char c : data) {
    bits.Put(1, 1);
    const unsigned code = 255u - static_cast<uint8_t>(c);
    for (int i = 7; i >= 0; --i) bits.Put((code >> i) & 1, 1);
  }
  return out + bits.Finish();
}

std::string Lh1Literals(std::string_view data) {
  if (data.size() > 30000) throw std::invalid_argument("Lh1Literals: too long");
  constexpr int kChars = 256 - 2 + 60;  // literals and match lengths
  constexpr int kT = kChars * 2 - 1;    // nodes of the tree
  constexpr int kRoot = kT - 1;
  std::vector<unsigned> freq(kT + 1);
  std::vector<int> son(kT), parent(kT + kChars);
  for (int i = 0; i < kChars; ++i) {
    freq[static_cast<size_t>(i)] = 1;
    son[static_cast<size_t>(i)] = i + kT;
    parent[static_cast<size_t>(i + kT)] = i;
  }
  for (int i = 0, j = kChars; j <= kRoot; i += 2, ++j) {
    freq[static_cast<size_t>(j)] = freq[static_cast<size_t>(i)] + freq[static_cast<size_t>(i + 1)];
    son[static_cast<size_t>(j)] = i;
    parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(i + 1)] = j;
  }
  freq[kT] = 0xFFFF;
  parent[kRoot] = 0;
  auto at = [](auto& v, int i) -> auto& { return v[static_cast<size_t>(i)]; };

  MsbBits bits;
  for (const char ch : data) {
    const int c = static_cast<uint8_t>(ch);
    // The code: from the leaf up to the root, an odd node being a 1.
    uint32_t code = 0;
    int length = 0;
    int k = at(parent, c + kT);
    do {
      code >>= 1;
      if (k & 1) code += 0x8000;
      ++length;
    } while ((k = at(parent, k)) != kRoot);
    bits.Put(code >> (16 - length), length);
    // The tree follows the counts.
    int n = at(parent, c + kT);
    do {
      const unsigned count = ++at(freq, n);
      int l = n + 1;
      if (count > at(freq, l)) {
        while (count > at(freq, ++l)) {
        }
        --l;
        at(freq, n) = at(freq, l);
        at(freq, l) = count;
        const int i = at(son, n);
        at(parent, i) = l;
        if (i < kT) at(parent, i + 1) = l;
        const int j = at(son, l);
        at(son, l) = i;
        at(parent, j) = n;
        if (j < kT) at(parent, j + 1) = n;
        at(son, n) = j;
        n = l;
      }
    } while ((n = at(parent, n)) != 0);
  }
  return bits.Finish();
}

std::string Lz5Literals(std::string_view data) {
  std::string out;
  for (size_t i = 0; i < data.size(); i += 8) {
    out += '\xFF';
    out += data.substr(i, 8);
  }
  return out;
}

std::string LzsLiterals(std::string_view data) {
  MsbBits bits;
  for (const char c : data) {
    bits.Put(1, 1);
    bits.Put(static_cast<uint8_t>(c), 8);
  }
  return bits.Finish();
}

namespace {

constexpr uint8_t kReduceEscape = 0x90;

// The byte stream before the follower coding: literals (90h written as
// 90h 00h) and back references after 90h, found by a plain search of the
// factor's window.
std::vector<uint8_t> ReduceReferences(std::string_view data, int factor) {
  const unsigned length_mask = 0x7Fu >> (factor - 1);
  const size_t window = size_t{256} << factor;
  const size_t longest = length_mask + 255 + 3;
  std::vector<uint8_t> out;
  size_t at = 0;
  while (at < data.size()) {
    size_t best = 0, best_distance = 0;
    for (size_t distance = 1; distance <= window && distance <= at; ++distance) {
      size_t n = 0;
      while (n < longest && at + n < data.size() && data[at + n] == data[at + n - distance]) ++n;
      // A reference of 3 bytes from within 256 would start with 00h, the
      // escaped 90h itself.
      if (n == 3 && distance <= 256) continue;
      if (n > best) {
        best = n;
        best_distance = distance;
      }
    }
    if (best >= 3) {
      const unsigned length = static_cast<unsigned>(best - 3);
      const unsigned high = static_cast<unsigned>((best_distance - 1) >> 8);
      out.push_back(kReduceEscape);
      out.push_back(static_cast<uint8_t>(high << (8 - factor) | std::min(length, length_mask)));
      if (length >= length_mask) out.push_back(static_cast<uint8_t>(length - length_mask));
      out.push_back(static_cast<uint8_t>((best_distance - 1) & 0xFF));
      at += best;
      continue;
    }
    const uint8_t byte = static_cast<uint8_t>(data[at++]);
    out.push_back(byte);
    if (byte == kReduceEscape) out.push_back(0);
  }
  return out;
}

int ReduceIndexBits(size_t n) {
  int bits = 1;
  while ((size_t{1} << bits) < n) ++bits;
  return bits;
}

}  // namespace

std::string ReduceEncode(std::string_view data, int factor) {
  if (factor < 1 || factor > 4) throw std::invalid_argument("Reduce factors are 1 to 4");
  const std::vector<uint8_t> stream = ReduceReferences(data, factor);
  // Each byte's followers, the most frequent first, at most 32.
  std::array<std::array<int, 256>, 256> counts{};
  uint8_t last = 0;
  for (const uint8_t byte : stream) {
    ++counts[last][byte];
    last = byte;
  }
  std::array<std::vector<uint8_t>, 256> sets;
  for (size_t c = 0; c < 256; ++c) {
    for (int byte = 0; byte < 256; ++byte) {
      if (counts[c][static_cast<size_t>(byte)] > 1) sets[c].push_back(static_cast<uint8_t>(byte));
    }
    std::stable_sort(sets[c].begin(), sets[c].end(),
                     [&](uint8_t a, uint8_t b) { return counts[c][a] > counts[c][b]; });
    if (sets[c].size() > 32) sets[c].resize(32);
  }
  LsbBits bits;
  for (int c = 255; c >= 0; --c) {
    const std::vector<uint8_t>& set = sets[static_cast<size_t>(c)];
    bits.Put(static_cast<uint32_t>(set.size()), 6);
    for (const uint8_t byte : set) bits.Put(byte, 8);
  }
  last = 0;
  for (const uint8_t byte : stream) {
    const std::vector<uint8_t>& set = sets[last];
    if (set.empty()) {
      bits.Put(byte, 8);
    } else {
      const auto found = std::find(set.begin(), set.end(), byte);
      if (found == set.end()) {
        bits.Put(1, 1);
        bits.Put(byte, 8);
      } else {
        bits.Put(0, 1);
        bits.Put(static_cast<uint32_t>(found - set.begin()), ReduceIndexBits(set.size()));
      }
    }
    last = byte;
  }
  return bits.Finish();
}

}  // namespace mrl
