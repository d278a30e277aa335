// USERS.DAT: record n is the user with number n; record 1 is the SysOp.
// The import run writes a user back only whole, after changing MailWaiting.
// The record has its layout's size and offsets; the constants name the
// pre-Y2K layout's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bbsfiles/fixed_record.h"
#include "bbsfiles/layout.h"

namespace mrl {

class UserRecord : public LayoutRecord {
 public:
  static constexpr size_t kSize = 1567;
  static constexpr size_t kUserNameOffset = 0;
  static constexpr size_t kUserNameCapacity = 36;
  static constexpr size_t kSecondNameOffset = 37;
  static constexpr size_t kSecondNameCapacity = 36;
  static constexpr size_t kMailWaitingOffset = 443;

  explicit UserRecord(const Layout& layout = PreLayout())
      : LayoutRecord(layout.user.size), layout_(&layout) {}
  const Layout& layout() const { return *layout_; }

  std::string UserName() const {
    return Text(layout_->user.name.offset, layout_->user.name.capacity);
  }
  void SetUserName(std::string_view text) {
    SetText(layout_->user.name.offset, layout_->user.name.capacity, text);
  }
  std::string SecondName() const {
    return Text(layout_->user.real_name.offset, layout_->user.real_name.capacity);
  }
  void SetSecondName(std::string_view text) {
    SetText(layout_->user.real_name.offset, layout_->user.real_name.capacity, text);
  }

  // Count of mail waiting for the user.
  uint8_t MailWaiting() const { return U8(layout_->user.mail_waiting); }
  void SetMailWaiting(uint8_t count) { SetU8(layout_->user.mail_waiting, count); }

 private:
  const Layout* layout_;
};

}  // namespace mrl
