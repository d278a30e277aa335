// USERS.DAT: record n is the user with number n; record 1 is the SysOp.
// The import run writes a user back only whole, after changing MailWaiting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bbsfiles/fixed_record.h"

namespace mrl {

class UserRecord : public FixedRecord<1567> {
 public:
  static constexpr size_t kUserNameOffset = 0;
  static constexpr size_t kUserNameCapacity = 36;
  static constexpr size_t kSecondNameOffset = 37;
  static constexpr size_t kSecondNameCapacity = 36;
  static constexpr size_t kMailWaitingOffset = 443;

  std::string UserName() const { return Text(kUserNameOffset, kUserNameCapacity); }
  void SetUserName(std::string_view text) { SetText(kUserNameOffset, kUserNameCapacity, text); }
  std::string SecondName() const { return Text(kSecondNameOffset, kSecondNameCapacity); }
  void SetSecondName(std::string_view text) {
    SetText(kSecondNameOffset, kSecondNameCapacity, text);
  }

  // Count of mail waiting for the user.
  uint8_t MailWaiting() const { return U8(kMailWaitingOffset); }
  void SetMailWaiting(uint8_t count) { SetU8(kMailWaitingOffset, count); }
};

}  // namespace mrl
