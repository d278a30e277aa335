// One entry of an area's .DIR file. The last ten bytes are the BBS's: a new
// entry carries there whatever the buffer last held.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "bbsfiles/fixed_record.h"

namespace mrl {

class FileEntryRecord : public FixedRecord<146> {
 public:
  static constexpr size_t kFileNameOffset = 0;
  static constexpr size_t kFileNameCapacity = 12;
  static constexpr size_t kDescriptionOffset = 13;
  static constexpr size_t kDescriptionCapacity = 60;
  static constexpr size_t kFilePointsOffset = 74;
  static constexpr size_t kReserved76Offset = 76;
  static constexpr size_t kTailBytesOffset = 78;
  static constexpr size_t kBlocksOffset = 79;
  static constexpr size_t kUploaderNumOffset = 81;
  static constexpr size_t kUploaderNameOffset = 83;
  static constexpr size_t kUploaderNameCapacity = 36;
  static constexpr size_t kDateTextOffset = 120;
  static constexpr size_t kDateTextCapacity = 8;
  static constexpr size_t kDayNumberOffset = 129;
  static constexpr size_t kExtPointerOffset = 131;
  static constexpr size_t kReserved135Offset = 135;
  static constexpr size_t kBbsTailOffset = 136;
  static constexpr size_t kBbsTailSize = 10;
  // ExtPointer of an entry without an extended description.
  static constexpr int32_t kNoExtended = -1;

  // The padded 12-character EntryName, e.g. "FOO     .ZIP".
  std::string FileName() const { return Text(kFileNameOffset, kFileNameCapacity); }
  void SetFileName(std::string_view text) { SetText(kFileNameOffset, kFileNameCapacity, text); }
  std::string Description() const { return Text(kDescriptionOffset, kDescriptionCapacity); }
  void SetDescription(std::string_view text) {
    SetText(kDescriptionOffset, kDescriptionCapacity, text);
  }

  int16_t FilePoints() const { return S16(kFilePointsOffset); }
  void SetFilePoints(int16_t points) { SetS16(kFilePointsOffset, points); }
  // No meaning to the import run; a new entry has 0 there.
  uint16_t Reserved76() const { return U16(kReserved76Offset); }
  void SetReserved76(uint16_t value) { SetU16(kReserved76Offset, value); }

  // The size is 128 * Blocks + TailBytes.
  uint8_t TailBytes() const { return U8(kTailBytesOffset); }
  void SetTailBytes(uint8_t value) { SetU8(kTailBytesOffset, value); }
  uint16_t Blocks() const { return U16(kBlocksOffset); }
  void SetBlocks(uint16_t value) { SetU16(kBlocksOffset, value); }

  int16_t UploaderNum() const { return S16(kUploaderNumOffset); }
  void SetUploaderNum(int16_t number) { SetS16(kUploaderNumOffset, number); }
  std::string UploaderName() const { return Text(kUploaderNameOffset, kUploaderNameCapacity); }
  void SetUploaderName(std::string_view text) {
    SetText(kUploaderNameOffset, kUploaderNameCapacity, text);
  }

  // MM/DD/YY and the same date as days from 01/01/85.
  std::string DateText() const { return Text(kDateTextOffset, kDateTextCapacity); }
  void SetDateText(std::string_view text) { SetText(kDateTextOffset, kDateTextCapacity, text); }
  int16_t DayNumber() const { return S16(kDayNumberOffset); }
  void SetDayNumber(int16_t day) { SetS16(kDayNumberOffset, day); }

  // Record number in EXTENDED.DAT, or kNoExtended.
  int32_t ExtPointer() const { return S32(kExtPointerOffset); }
  void SetExtPointer(int32_t record) { SetS32(kExtPointerOffset, record); }

  uint8_t Reserved135() const { return U8(kReserved135Offset); }
  void SetReserved135(uint8_t value) { SetU8(kReserved135Offset, value); }

  std::span<uint8_t, kBbsTailSize> BbsTail() {
    return bytes().template subspan<kBbsTailOffset, kBbsTailSize>();
  }
  std::span<const uint8_t, kBbsTailSize> BbsTail() const {
    return bytes().template subspan<kBbsTailOffset, kBbsTailSize>();
  }
};

}  // namespace mrl
