// One entry of an area's .DIR file in any layout: its size, offsets and
// encodings come from the layout (FileEntryRecord is the pre-Y2K layout's
// entry with its size built in). The bytes past the status are the BBS's:
// a new entry carries there whatever the buffer last held.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "bbsfiles/fixed_record.h"
#include "bbsfiles/layout.h"

namespace mrl {

class EntryRecord : public LayoutRecord {
 public:
  // ExtPointer of an entry without an extended description.
  static constexpr int32_t kNoExtended = -1;

  explicit EntryRecord(const Layout& layout = PreLayout())
      : LayoutRecord(layout.entry.size), layout_(&layout) {}
  const Layout& layout() const { return *layout_; }

  // The padded 12-character EntryName, e.g. "FOO     .ZIP".
  std::string FileName() const { return Get(L().file_name); }
  void SetFileName(std::string_view text) { Put(L().file_name, text); }
  std::string Description() const { return Get(L().description); }
  void SetDescription(std::string_view text) { Put(L().description, text); }

  int16_t FilePoints() const { return S16(L().points); }
  void SetFilePoints(int16_t points) { SetS16(L().points, points); }
  // Times downloaded; the pre-Y2K run knows it as a field it sets to 0.
  uint16_t Reserved76() const { return U16(L().downloaded); }
  void SetReserved76(uint16_t value) { SetU16(L().downloaded, value); }
  uint32_t Downloaded() const {
    return L().downloaded_width == 4 ? U32(L().downloaded) : U16(L().downloaded);
  }
  void SetDownloaded(uint32_t value) {
    if (L().downloaded_width == 4) {
      SetU32(L().downloaded, value);
    } else {
      SetU16(L().downloaded, static_cast<uint16_t>(value));
    }
  }

  // Block form: the size is 128 * Blocks + TailBytes. A byte-size layout
  // has neither: they read 0 and store nothing.
  uint8_t TailBytes() const { return Has(L().size_mod) ? U8(L().size_mod) : 0; }
  void SetTailBytes(uint8_t value) {
    if (Has(L().size_mod)) SetU8(L().size_mod, value);
  }
  uint16_t Blocks() const { return Has(L().blocks) ? U16(L().blocks) : 0; }
  void SetBlocks(uint16_t value) {
    if (Has(L().blocks)) SetU16(L().blocks, value);
  }
  // The size in bytes in either form; the block form keeps the low 16 bits
  // of the block count.
  uint32_t FileSize() const {
    return L().size_form == SizeForm::kBytes ? U32(L().file_size) : 128u * Blocks() + TailBytes();
  }
  void SetFileSize(uint32_t size) {
    if (L().size_form == SizeForm::kBytes) {
      SetU32(L().file_size, size);
    } else {
      SetTailBytes(static_cast<uint8_t>(size % 128));
      SetBlocks(static_cast<uint16_t>((size / 128) & 0xFFFF));
    }
  }

  int16_t UploaderNum() const { return S16(L().owner); }
  void SetUploaderNum(int16_t number) { SetS16(L().owner, number); }
  std::string UploaderName() const { return Get(L().owner_name); }
  void SetUploaderName(std::string_view text) { Put(L().owner_name, text); }

  // The text-date layouts: the date as text and as a day number. A layout
  // dated in seconds has neither: they read empty or 0 and store nothing.
  std::string DateText() const {
    return Has(L().date_text.offset) ? Get(L().date_text) : std::string();
  }
  void SetDateText(std::string_view text) {
    if (Has(L().date_text.offset)) Put(L().date_text, text);
  }
  int16_t DayNumber() const { return Has(L().day_number) ? S16(L().day_number) : 0; }
  void SetDayNumber(int16_t day) {
    if (Has(L().day_number)) SetS16(L().day_number, day);
  }
  // The seconds layouts: the day's 00:00:01 as seconds since 1970.
  int32_t FileDate() const { return Has(L().file_date) ? S32(L().file_date) : 0; }
  void SetFileDate(int32_t seconds) {
    if (Has(L().file_date)) SetS32(L().file_date, seconds);
  }

  // Where the extended lines are (a record number of EXTENDED.DAT, or a
  // 1-based byte position in the .EXT stream), or kNoExtended.
  int32_t ExtPointer() const { return S32(L().ext_pointer); }
  void SetExtPointer(int32_t record) { SetS32(L().ext_pointer, record); }
  // Bytes of the entry's lines in the .EXT stream; 0 elsewhere.
  int16_t ExtTextSize() const { return Has(L().ext_text_size) ? S16(L().ext_text_size) : 0; }
  void SetExtTextSize(int16_t size) {
    if (Has(L().ext_text_size)) SetS16(L().ext_text_size, size);
  }

  // The status flags (01h not validated); 0 for a validated file.
  uint8_t Reserved135() const { return U8(L().status); }
  void SetReserved135(uint8_t value) { SetU8(L().status, value); }

  std::span<uint8_t> BbsTail() { return bytes().subspan(L().status + 1); }
  std::span<const uint8_t> BbsTail() const { return bytes().subspan(L().status + 1); }

 private:
  const EntryLayout& L() const { return layout_->entry; }
  static bool Has(size_t offset) { return offset != kNoField; }
  std::string Get(TextField f) const { return Text(f.offset, f.capacity); }
  void Put(TextField f, std::string_view text) { SetText(f.offset, f.capacity, text); }

  const Layout* layout_;
};

}  // namespace mrl
