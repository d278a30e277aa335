// EMAIL.HDR: one header per private mail, its text in EMAIL.DAT. The import
// run only ever writes new headers, with zeros in every byte it does not
// fill, so the text setters here clear the rest of their field.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "bbsfiles/fixed_record.h"

namespace mrl {

// The sender or the recipient of a mail.
class MailPartyBlock : public FixedRecord<122> {
 public:
  static constexpr size_t kReserved0Offset = 0;
  // The fields follow each other without gaps. The number fills bytes 1 and 2, and each name takes
  // 37 bytes, a length byte and 36 characters, giving 3, 40 and 77. The words start at 77 + 37 =
  // 114 and end the block at 114 + 4 * 2 = 122.
  static constexpr size_t kUserNumberOffset = 1;
  static constexpr size_t kNameCapacity = 36;
  static constexpr size_t kFirstNameOffset = 3;
  static constexpr size_t kSecondNameOffset = 40;
  static constexpr size_t kThirdNameOffset = 77;
  static constexpr size_t kReservedWordsOffset = 114;
  static constexpr int kReservedWordCount = 4;

  uint8_t Reserved0() const { return U8(kReserved0Offset); }
  void SetReserved0(uint8_t value) { SetU8(kReserved0Offset, value); }
  uint16_t UserNumber() const { return U16(kUserNumberOffset); }
  void SetUserNumber(uint16_t number) { SetU16(kUserNumberOffset, number); }

  std::string FirstName() const { return Text(kFirstNameOffset, kNameCapacity); }
  // Text longer than 36 characters is cut, so it can't run into the length byte of the second name
  // at 40.
  void SetFirstName(std::string_view text) {
    SetTextZeroFilled(kFirstNameOffset, kNameCapacity, text);
  }
  std::string SecondName() const { return Text(kSecondNameOffset, kNameCapacity); }
  void SetSecondName(std::string_view text) {
    SetTextZeroFilled(kSecondNameOffset, kNameCapacity, text);
  }
  std::string ThirdName() const { return Text(kThirdNameOffset, kNameCapacity); }
  void SetThirdName(std::string_view text) {
    SetTextZeroFilled(kThirdNameOffset, kNameCapacity, text);
  }

  // The four words at 114 (i = 0 to 3); i outside reads 0 and stores nothing.
  uint16_t ReservedWord(int i) const {
    // The index is checked before the cast, since a negative i would become a huge offset. For i =
    // 3 the word is at 114 + 6 = 120, the last two bytes of the block.
    return InRange(i) ? U16(kReservedWordsOffset + 2 * static_cast<size_t>(i)) : 0;
  }
  void SetReservedWord(int i, uint16_t value) {
    if (InRange(i)) SetU16(kReservedWordsOffset + 2 * static_cast<size_t>(i), value);
  }

 private:
  static constexpr bool InRange(int i) { return i >= 0 && i < kReservedWordCount; }
};

// Two whole party blocks fill bytes 0 to 243, and the header's own fields follow from 244 without
// gaps. The two texts take a length byte plus their capacity: 260 + 41 = 301 and 301 + 20 = 321.
// The last word at 324 ends the record at 326, so changing one offset or capacity shifts what must
// come after it.
class MailHeaderRecord : public FixedRecord<326> {
 public:
  static constexpr size_t kSenderOffset = 0;
  static constexpr size_t kRecipientOffset = 122;
  static constexpr size_t kTextPositionOffset = 244;
  static constexpr size_t kTextLengthOffset = 248;
  static constexpr size_t kReserved250Offset = 250;
  static constexpr size_t kDateTimeOffset = 252;
  static constexpr size_t kDayOfWeekOffset = 256;
  static constexpr size_t kReserved257Offset = 257;
  static constexpr size_t kReserved258Offset = 258;
  static constexpr size_t kSubjectOffset = 260;
  static constexpr size_t kSubjectCapacity = 40;
  static constexpr size_t kText301Offset = 301;
  static constexpr size_t kText301Capacity = 19;
  static constexpr size_t kReserved321Offset = 321;
  static constexpr size_t kReserved322Offset = 322;
  static constexpr size_t kReserved324Offset = 324;

  // Returns a copy, so changing it leaves the header alone; the changed block must be passed to
  // SetSender. The recipient works the same way.
  MailPartyBlock Sender() const { return Party(kSenderOffset); }
  void SetSender(const MailPartyBlock& block) { SetParty(kSenderOffset, block); }
  MailPartyBlock Recipient() const { return Party(kRecipientOffset); }
  void SetRecipient(const MailPartyBlock& block) { SetParty(kRecipientOffset, block); }

  // 1-based byte number in EMAIL.DAT of the text's first byte.
  int32_t TextPosition() const { return S32(kTextPositionOffset); }
  // Stored as given, without a range check. A text at the very start of EMAIL.DAT has position 1,
  // not 0.
  void SetTextPosition(int32_t position) { SetS32(kTextPositionOffset, position); }
  // Length of the text in EMAIL.DAT in bytes.
  uint16_t TextLength() const { return U16(kTextLengthOffset); }
  // The field has 16 bits, so one mail's text can count at most 65535 bytes; a caller's larger
  // number would wrap in the conversion, 65537 becoming 1.
  void SetTextLength(uint16_t length) { SetU16(kTextLengthOffset, length); }
  uint16_t Reserved250() const { return U16(kReserved250Offset); }
  void SetReserved250(uint16_t value) { SetU16(kReserved250Offset, value); }

  // Seconds since 1970-01-01 00:00:00 of the local clock, no time zone.
  int32_t DateTime() const { return S32(kDateTimeOffset); }
  // Signed 32 bits: times before 1970 are negative, and the range ends in January 2038.
  void SetDateTime(int32_t seconds) { SetS32(kDateTimeOffset, seconds); }
  // 0 = Sunday to 6 = Saturday.
  uint8_t DayOfWeek() const { return U8(kDayOfWeekOffset); }
  // Nothing here derives the day from DateTime or compares the two, so the caller has to set both
  // from the same date.
  void SetDayOfWeek(uint8_t day) { SetU8(kDayOfWeekOffset, day); }
  uint8_t Reserved257() const { return U8(kReserved257Offset); }
  void SetReserved257(uint8_t value) { SetU8(kReserved257Offset, value); }
  uint16_t Reserved258() const { return U16(kReserved258Offset); }
  void SetReserved258(uint16_t value) { SetU16(kReserved258Offset, value); }

  std::string Subject() const { return Text(kSubjectOffset, kSubjectCapacity); }
  void SetSubject(std::string_view text) {
    SetTextZeroFilled(kSubjectOffset, kSubjectCapacity, text);
  }
  // A text field of capacity 19 that the import run leaves empty.
  std::string Text301() const { return Text(kText301Offset, kText301Capacity); }
  void SetText301(std::string_view text) {
    SetTextZeroFilled(kText301Offset, kText301Capacity, text);
  }

  uint8_t Reserved321() const { return U8(kReserved321Offset); }
  void SetReserved321(uint8_t value) { SetU8(kReserved321Offset, value); }
  uint16_t Reserved322() const { return U16(kReserved322Offset); }
  void SetReserved322(uint16_t value) { SetU16(kReserved322Offset, value); }
  uint16_t Reserved324() const { return U16(kReserved324Offset); }
  void SetReserved324(uint16_t value) { SetU16(kReserved324Offset, value); }

 private:
  // Copies the 122 bytes as they are, reserved ones included, so a block read and set again leaves
  // the header unchanged. The offset must be one of the two party offsets, as it isn't checked.
  MailPartyBlock Party(size_t offset) const {
    MailPartyBlock block;
    std::copy_n(bytes().begin() + offset, MailPartyBlock::kSize, block.bytes().begin());
    return block;
  }
  // Replaces the whole block, so fill in the party's number and names before handing it over;
  // values set on the block later don't reach the header.
  void SetParty(size_t offset, const MailPartyBlock& block) {
    std::copy_n(block.bytes().begin(), MailPartyBlock::kSize, bytes().begin() + offset);
  }
};

}  // namespace mrl
