// RENEGADE.DAT: the BBS's system record. Only the fields the import run
// uses are named; the rest of the 9471 bytes belong to the BBS.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bbsfiles/fixed_record.h"

namespace mrl {

class GeneralRecord : public FixedRecord<9471> {
 public:
  static constexpr size_t kDataPathOffset = 0;
  static constexpr size_t kDataPathCapacity = 163;  // up to MsgPath
  static constexpr size_t kMsgPathOffset = 164;
  static constexpr size_t kMsgPathCapacity = 81;  // up to TempPath
  static constexpr size_t kTempPathOffset = 246;
  static constexpr size_t kTempPathCapacity = 40;
  static constexpr size_t kPointDivisorOffset = 2260;

  // Directories, each ending in a backslash: file names are appended as is.
  std::string DataPath() const { return Text(kDataPathOffset, kDataPathCapacity); }
  void SetDataPath(std::string_view text) { SetText(kDataPathOffset, kDataPathCapacity, text); }
  std::string MsgPath() const { return Text(kMsgPathOffset, kMsgPathCapacity); }
  void SetMsgPath(std::string_view text) { SetText(kMsgPathOffset, kMsgPathCapacity, text); }
  std::string TempPath() const { return Text(kTempPathOffset, kTempPathCapacity); }
  void SetTempPath(std::string_view text) { SetText(kTempPathOffset, kTempPathCapacity, text); }

  uint8_t PointDivisor() const { return U8(kPointDivisorOffset); }
  void SetPointDivisor(uint8_t value) { SetU8(kPointDivisorOffset, value); }
};

}  // namespace mrl
