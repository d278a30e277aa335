// MORLEND.CFG's one record, shared by MORLEND and MRLCFG. Read and written
// as one 1115-byte block; nothing in it is tested for sense.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "bbsfiles/fixed_record.h"

namespace mrl {

inline constexpr char kConfigFileName[] = "MORLEND.CFG";

class ConfigRecord : public FixedRecord<1115> {
 public:
  static constexpr size_t kSearchFileIdOffset = 0;
  static constexpr size_t kArjPathOffset = 1;
  static constexpr size_t kPkunzipPathOffset = 257;
  static constexpr size_t kLhaPathOffset = 513;
  static constexpr size_t kPathCapacity = 255;
  static constexpr size_t kConfigVersionOffset = 769;
  static constexpr size_t kConfigVersionCapacity = 5;
  static constexpr size_t kNotifySysOpOffset = 775;
  static constexpr size_t kReservedOffset = 776;
  static constexpr size_t kReservedSize = 338;
  static constexpr size_t kExtDescCharOffset = 1114;

  // A new file's record: all zero but NotifySysOp on and ExtDescChar "+".
  static ConfigRecord Default();

  // Any nonzero value means yes to MORLEND; MRLCFG shows only 1 as yes.
  uint8_t SearchFileId() const { return U8(kSearchFileIdOffset); }
  void SetSearchFileId(uint8_t value) { SetU8(kSearchFileIdOffset, value); }

  // Full paths of the three archivers.
  std::string ArjPath() const { return Text(kArjPathOffset, kPathCapacity); }
  void SetArjPath(std::string_view path) { SetText(kArjPathOffset, kPathCapacity, path); }
  std::string PkunzipPath() const { return Text(kPkunzipPathOffset, kPathCapacity); }
  void SetPkunzipPath(std::string_view path) { SetText(kPkunzipPathOffset, kPathCapacity, path); }
  std::string LhaPath() const { return Text(kLhaPathOffset, kPathCapacity); }
  void SetLhaPath(std::string_view path) { SetText(kLhaPathOffset, kPathCapacity, path); }

  // Written as the program's version by MRLCFG's save; never read.
  std::string ConfigVersion() const { return Text(kConfigVersionOffset, kConfigVersionCapacity); }
  void SetConfigVersion(std::string_view text) {
    SetText(kConfigVersionOffset, kConfigVersionCapacity, text);
  }

  uint8_t NotifySysOp() const { return U8(kNotifySysOpOffset); }
  void SetNotifySysOp(uint8_t value) { SetU8(kNotifySysOpOffset, value); }

  // No meaning to either program; carried back byte for byte.
  std::span<uint8_t, kReservedSize> Reserved() {
    return bytes().subspan<kReservedOffset, kReservedSize>();
  }
  std::span<const uint8_t, kReservedSize> Reserved() const {
    return bytes().subspan<kReservedOffset, kReservedSize>();
  }

  // Marks a listing's continuation lines.
  char ExtDescChar() const { return static_cast<char>(U8(kExtDescCharOffset)); }
  void SetExtDescChar(char c) { SetU8(kExtDescCharOffset, static_cast<uint8_t>(c)); }
};

}  // namespace mrl
