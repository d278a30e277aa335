// FBASES.DAT: one record per file area, in the BBS's order. The record has
// its layout's size and offsets; the constants name the pre-Y2K layout's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bbsfiles/fixed_record.h"
#include "bbsfiles/layout.h"

namespace mrl {

class FileAreaRecord : public LayoutRecord {
 public:
  static constexpr size_t kSize = 237;
  static constexpr size_t kAreaNameOffset = 0;
  static constexpr size_t kAreaNameCapacity = 40;
  static constexpr size_t kAreaFileNameOffset = 41;
  static constexpr size_t kAreaFileNameCapacity = 12;
  static constexpr size_t kDownloadPathOffset = 54;
  static constexpr size_t kDownloadPathCapacity = 108;  // up to AreaFlags
  static constexpr size_t kAreaFlagsOffset = 163;
  // Set for an area whose .DIR file (and .EXT) lies in its download path
  // rather than in DataPath.
  static constexpr uint8_t kDirInDownloadPathFlag = 0x04;
  // Set for an area whose files lie on a read-only medium.
  static constexpr uint8_t kCdRomFlag = 0x20;

  explicit FileAreaRecord(const Layout& layout = PreLayout())
      : LayoutRecord(layout.area.size), layout_(&layout) {}
  const Layout& layout() const { return *layout_; }

  // May hold BBS colour codes (caret and one digit, bar and two digits).
  std::string AreaName() const { return Get(layout_->area.name); }
  void SetAreaName(std::string_view text) { Put(layout_->area.name, text); }
  // Base name, without extension, of the area's .DIR file.
  std::string AreaFileName() const { return Get(layout_->area.file_name); }
  void SetAreaFileName(std::string_view text) { Put(layout_->area.file_name, text); }
  // Directory of the area's files and its listing, ending in a backslash.
  std::string DownloadPath() const { return Get(layout_->area.download_path); }
  void SetDownloadPath(std::string_view text) { Put(layout_->area.download_path, text); }

  uint8_t AreaFlags() const { return U8(layout_->area.flags); }
  void SetAreaFlags(uint8_t flags) { SetU8(layout_->area.flags, flags); }
  bool IsCdRom() const { return (AreaFlags() & kCdRomFlag) != 0; }
  bool DirInDownloadPath() const { return (AreaFlags() & kDirInDownloadPathFlag) != 0; }
  // The directory of the area's .DIR file (and .EXT) under data_path.
  std::string DirDirectory(const std::string& data_path) const {
    return DirInDownloadPath() ? DownloadPath() : data_path;
  }

 private:
  std::string Get(TextField f) const { return Text(f.offset, f.capacity); }
  void Put(TextField f, std::string_view text) { SetText(f.offset, f.capacity, text); }

  const Layout* layout_;
};

}  // namespace mrl
