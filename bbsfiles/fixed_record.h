// A record of a BBS file as the block of bytes it is on disk. Fields are
// read and written in place at their offsets, so the bytes that no accessor
// names travel through a read and a write unchanged. FixedRecord has its
// size built in; LayoutRecord takes it from the BBS's layout at run time.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mrl {

// The field accessors over the bytes that Derived::Data() gives.
template <class Derived>
class RecordFields {
 public:
  // Little-endian integers; signed ones in two's complement.
  uint8_t U8(size_t offset) const { return At(Check(offset, 1)); }
  void SetU8(size_t offset, uint8_t value) { At(Check(offset, 1)) = value; }

  uint16_t U16(size_t offset) const {
    Check(offset, 2);
    return static_cast<uint16_t>(At(offset) | (At(offset + 1) << 8));
  }
  void SetU16(size_t offset, uint16_t value) {
    Check(offset, 2);
    At(offset) = static_cast<uint8_t>(value);
    At(offset + 1) = static_cast<uint8_t>(value >> 8);
  }
  int16_t S16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
  void SetS16(size_t offset, int16_t value) { SetU16(offset, static_cast<uint16_t>(value)); }

  uint32_t U32(size_t offset) const {
    Check(offset, 4);
    return static_cast<uint32_t>(At(offset)) | (static_cast<uint32_t>(At(offset + 1)) << 8) |
           (static_cast<uint32_t>(At(offset + 2)) << 16) |
           (static_cast<uint32_t>(At(offset + 3)) << 24);
  }
  void SetU32(size_t offset, uint32_t value) {
    Check(offset, 4);
    At(offset) = static_cast<uint8_t>(value);
    At(offset + 1) = static_cast<uint8_t>(value >> 8);
    At(offset + 2) = static_cast<uint8_t>(value >> 16);
    At(offset + 3) = static_cast<uint8_t>(value >> 24);
  }
  int32_t S32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
  void SetS32(size_t offset, int32_t value) { SetU32(offset, static_cast<uint32_t>(value)); }

  // A CountedString of the given capacity: a length byte, then capacity
  // character bytes. A length byte above the capacity (a damaged record)
  // reads as the whole capacity.
  std::string Text(size_t offset, size_t capacity) const {
    Check(offset, capacity + 1);
    const size_t length = std::min<size_t>(At(offset), capacity);
    return std::string(reinterpret_cast<const char*>(&At(offset + 1)), length);
  }
  // Cuts the text to the capacity. The bytes after the text keep what they
  // held: they carry no meaning, and the BBS's own writes leave them so.
  void SetText(size_t offset, size_t capacity, std::string_view text) {
    Check(offset, capacity + 1);
    const size_t length = std::min(text.size(), capacity);
    At(offset) = static_cast<uint8_t>(length);
    std::copy_n(text.data(), length, reinterpret_cast<char*>(&At(offset + 1)));
  }
  // As SetText, with the bytes after the text cleared, for records whose
  // writer fills them with zeros.
  void SetTextZeroFilled(size_t offset, size_t capacity, std::string_view text) {
    Check(offset, capacity + 1);
    std::fill_n(&At(offset + 1), capacity, uint8_t{0});
    SetText(offset, capacity, text);
  }

 protected:
  // A field outside the record is a fault in the accessor, never in the data.
  size_t Check(size_t offset, size_t width) const {
    const size_t n = Bytes().size();
    if (offset > n || width > n - offset) throw std::out_of_range("field outside the record");
    return offset;
  }

 private:
  std::span<const uint8_t> Bytes() const { return static_cast<const Derived*>(this)->bytes(); }
  const uint8_t& At(size_t i) const { return Bytes()[i]; }
  uint8_t& At(size_t i) { return static_cast<Derived*>(this)->bytes()[i]; }
};

template <size_t N>
class FixedRecord : public RecordFields<FixedRecord<N>> {
 public:
  static constexpr size_t kSize = N;

  std::span<uint8_t, N> bytes() { return std::span<uint8_t, N>(data_); }
  std::span<const uint8_t, N> bytes() const { return std::span<const uint8_t, N>(data_); }

  friend bool operator==(const FixedRecord& a, const FixedRecord& b) { return a.data_ == b.data_; }

 private:
  std::array<uint8_t, N> data_{};
};

// A record whose size is known only once the BBS's layout is: zeros until
// read or set.
class LayoutRecord : public RecordFields<LayoutRecord> {
 public:
  explicit LayoutRecord(size_t size) : data_(size) {}

  size_t size() const { return data_.size(); }
  std::span<uint8_t> bytes() { return std::span<uint8_t>(data_); }
  std::span<const uint8_t> bytes() const { return std::span<const uint8_t>(data_); }

  friend bool operator==(const LayoutRecord& a, const LayoutRecord& b) {
    return a.data_ == b.data_;
  }

 private:
  std::vector<uint8_t> data_;
};

}  // namespace mrl
