// FBASES.DAT: one record per file area, in the BBS's order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bbsfiles/fixed_record.h"

namespace mrl {

class FileAreaRecord : public FixedRecord<237> {
 public:
  static constexpr size_t kAreaNameOffset = 0;
  static constexpr size_t kAreaNameCapacity = 40;
  static constexpr size_t kAreaFileNameOffset = 41;
  static constexpr size_t kAreaFileNameCapacity = 12;
  static constexpr size_t kDownloadPathOffset = 54;
  static constexpr size_t kDownloadPathCapacity = 108;  // up to AreaFlags
  static constexpr size_t kAreaFlagsOffset = 163;
  // Set for an area whose files lie on a read-only medium.
  static constexpr uint8_t kCdRomFlag = 0x20;

  // May hold BBS colour codes (caret and one digit, bar and two digits).
  std::string AreaName() const { return Text(kAreaNameOffset, kAreaNameCapacity); }
  void SetAreaName(std::string_view text) { SetText(kAreaNameOffset, kAreaNameCapacity, text); }
  // Base name, without extension, of the area's .DIR file.
  std::string AreaFileName() const { return Text(kAreaFileNameOffset, kAreaFileNameCapacity); }
  void SetAreaFileName(std::string_view text) {
    SetText(kAreaFileNameOffset, kAreaFileNameCapacity, text);
  }
  // Directory of the area's files and its listing, ending in a backslash.
  std::string DownloadPath() const { return Text(kDownloadPathOffset, kDownloadPathCapacity); }
  void SetDownloadPath(std::string_view text) {
    SetText(kDownloadPathOffset, kDownloadPathCapacity, text);
  }

  uint8_t AreaFlags() const { return U8(kAreaFlagsOffset); }
  void SetAreaFlags(uint8_t flags) { SetU8(kAreaFlagsOffset, flags); }
  bool IsCdRom() const { return (AreaFlags() & kCdRomFlag) != 0; }
};

}  // namespace mrl
