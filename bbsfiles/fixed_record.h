// A record of a BBS file as the fixed-size block of bytes it is on disk.
// Fields are read and written in place at their offsets, so the bytes that
// no accessor names travel through a read and a write unchanged.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mrl {

template <size_t N>
class FixedRecord {
 public:
  static constexpr size_t kSize = N;

  std::span<uint8_t, N> bytes() { return std::span<uint8_t, N>(data_); }
  std::span<const uint8_t, N> bytes() const { return std::span<const uint8_t, N>(data_); }

  // Little-endian integers; signed ones in two's complement.
  uint8_t U8(size_t offset) const { return data_[Check(offset, 1)]; }
  void SetU8(size_t offset, uint8_t value) { data_[Check(offset, 1)] = value; }

  uint16_t U16(size_t offset) const {
    Check(offset, 2);
    return static_cast<uint16_t>(data_[offset] | (data_[offset + 1] << 8));
  }
  void SetU16(size_t offset, uint16_t value) {
    Check(offset, 2);
    data_[offset] = static_cast<uint8_t>(value);
    data_[offset + 1] = static_cast<uint8_t>(value >> 8);
  }
  int16_t S16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
  void SetS16(size_t offset, int16_t value) { SetU16(offset, static_cast<uint16_t>(value)); }

  uint32_t U32(size_t offset) const {
    Check(offset, 4);
    return static_cast<uint32_t>(data_[offset]) | (static_cast<uint32_t>(data_[offset + 1]) << 8) |
           (static_cast<uint32_t>(data_[offset + 2]) << 16) |
           (static_cast<uint32_t>(data_[offset + 3]) << 24);
  }
  void SetU32(size_t offset, uint32_t value) {
    Check(offset, 4);
    data_[offset] = static_cast<uint8_t>(value);
    data_[offset + 1] = static_cast<uint8_t>(value >> 8);
    data_[offset + 2] = static_cast<uint8_t>(value >> 16);
    data_[offset + 3] = static_cast<uint8_t>(value >> 24);
  }
  int32_t S32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
  void SetS32(size_t offset, int32_t value) { SetU32(offset, static_cast<uint32_t>(value)); }

  // A CountedString of the given capacity: a length byte, then capacity
  // character bytes. A length byte above the capacity (a damaged record)
  // reads as the whole capacity.
  std::string Text(size_t offset, size_t capacity) const {
    Check(offset, capacity + 1);
    const size_t length = std::min<size_t>(data_[offset], capacity);
    return std::string(reinterpret_cast<const char*>(&data_[offset + 1]), length);
  }
  // Cuts the text to the capacity. The bytes after the text keep what they
  // held: they carry no meaning, and the BBS's own writes leave them so.
  void SetText(size_t offset, size_t capacity, std::string_view text) {
    Check(offset, capacity + 1);
    const size_t length = std::min(text.size(), capacity);
    data_[offset] = static_cast<uint8_t>(length);
    std::copy_n(text.data(), length, reinterpret_cast<char*>(&data_[offset + 1]));
  }
  // As SetText, with the bytes after the text cleared, for records whose
  // writer fills them with zeros.
  void SetTextZeroFilled(size_t offset, size_t capacity, std::string_view text) {
    Check(offset, capacity + 1);
    std::fill_n(&data_[offset + 1], capacity, uint8_t{0});
    SetText(offset, capacity, text);
  }

  friend bool operator==(const FixedRecord&, const FixedRecord&) = default;

 protected:
  // A field outside the record is a fault in the accessor, never in the data.
  static size_t Check(size_t offset, size_t width) {
    if (offset > N || width > N - offset) throw std::out_of_range("field outside the record");
    return offset;
  }

 private:
  std::array<uint8_t, N> data_{};
};

}  // namespace mrl
