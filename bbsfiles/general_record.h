// RENEGADE.DAT: the BBS's system record. Only the fields the import run
// uses are named; the rest belongs to the BBS. The record has its layout's
// size and offsets; the constants name the pre-Y2K layout's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bbsfiles/fixed_record.h"
#include "bbsfiles/layout.h"

namespace mrl {

class GeneralRecord : public LayoutRecord {
 public:
  static constexpr size_t kSize = 9471;
  static constexpr size_t kDataPathOffset = 0;
  static constexpr size_t kDataPathCapacity = 163;  // up to MsgPath
  static constexpr size_t kMsgPathOffset = 164;
  static constexpr size_t kMsgPathCapacity = 81;  // up to TempPath
  static constexpr size_t kTempPathOffset = 246;
  static constexpr size_t kTempPathCapacity = 40;
  static constexpr size_t kPointDivisorOffset = 2260;

  explicit GeneralRecord(const Layout& layout = PreLayout())
      : LayoutRecord(layout.system.size), layout_(&layout) {}
  const Layout& layout() const { return *layout_; }

  // Directories, each ending in a backslash: file names are appended as is.
  std::string DataPath() const { return Get(layout_->system.data_path); }
  void SetDataPath(std::string_view text) { Put(layout_->system.data_path, text); }
  std::string MsgPath() const { return Get(layout_->system.msg_path); }
  void SetMsgPath(std::string_view text) { Put(layout_->system.msg_path, text); }
  std::string TempPath() const { return Get(layout_->system.temp_path); }
  void SetTempPath(std::string_view text) { Put(layout_->system.temp_path, text); }

  uint8_t PointDivisor() const { return U8(layout_->system.point_divisor); }
  void SetPointDivisor(uint8_t value) { SetU8(layout_->system.point_divisor, value); }
  // The file-credit switch; a layout without one always gives points.
  bool FileCreditRatio() const {
    return layout_->system.file_credit_ratio == kNoField ||
           U8(layout_->system.file_credit_ratio) != 0;
  }
  void SetFileCreditRatio(bool on) {
    if (layout_->system.file_credit_ratio != kNoField)
      SetU8(layout_->system.file_credit_ratio, on ? 1 : 0);
  }

 private:
  std::string Get(TextField f) const { return Text(f.offset, f.capacity); }
  void Put(TextField f, std::string_view text) { SetText(f.offset, f.capacity, text); }

  const Layout* layout_;
};

}  // namespace mrl
