// The BBS's record layouts, one description per family of versions: record
// sizes, and for every field the import uses its offset, capacity and
// encoding. The records read their fields through one of these, so the run
// handles every family with the same code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mrl {

enum class LayoutFamily { kPre, kY2ka2, k120, k120h, k140 };

// A field the layout does not have.
inline constexpr size_t kNoField = static_cast<size_t>(-1);

struct TextField {
  size_t offset = kNoField;
  size_t capacity = 0;
};

// How an entry holds the file's size: 128-byte blocks and the bytes past
// them, or plain bytes.
enum class SizeForm { kBlocks, kBytes };
// How an entry holds its date: "MM/DD/YY" and a day number counting a leap
// year's day in every date of that year; "MM-DD-YYYY" and the plain count
// of days since 01-01-1985; seconds since 1970 of the day at 00:00:01.
enum class DateForm { kShortText, kLongText, kSeconds };
// Points: (size div divisor) div 1024 always; or, only when the file-credit
// switch is on and the divisor is above 0, (blocks div 8) div divisor or
// (bytes div 1024) div divisor.
enum class PointsRule { kAlways, kBlocksWhenCredited, kKilobytesWhenCredited };
// Extended lines: fixed records of EXTENDED.DAT in DataPath, pointed to by
// record number; or a byte stream beside the .DIR file (.EXT), pointed to
// by 1-based byte position and length.
enum class ExtendedForm { kRecords, kStream };

struct SystemLayout {
  size_t size;
  TextField data_path, msg_path, temp_path;
  size_t point_divisor;
  size_t file_credit_ratio;  // kNoField: points are always given
};

struct AreaLayout {
  size_t size;
  TextField name, file_name, download_path;
  size_t flags;
};

struct EntryLayout {
  size_t size;
  TextField file_name, description;
  size_t points;
  size_t downloaded, downloaded_width;  // 2 or 4 bytes
  SizeForm size_form;
  size_t size_mod, blocks;  // kBlocks
  size_t file_size;         // kBytes
  size_t owner;
  TextField owner_name;
  DateForm date_form;
  TextField date_text;  // the text forms
  size_t day_number;    // the text forms
  size_t file_date;     // kSeconds
  size_t ext_pointer;
  size_t ext_text_size;  // kStream
  size_t status;
};

struct ExtendedLayout {
  ExtendedForm form;
  int line_count;  // lines one entry's extended description holds
  size_t line_capacity;
  // A new EXTENDED.DAT starts with a copy of its first record, which nothing
  // points to (the entry points to record 1).
  bool copy_on_create;
  // Nothing is stored (and the entry points nowhere) when line 1 is empty.
  bool needs_first_line;
  // Lines are stored one after another without the empty ones.
  bool drop_empty_lines;
  // The BBS shows a record's lines up to the first empty one: an empty line
  // before a later text line is stored as one blank.
  bool blank_inner_empty_lines;
};

struct UserLayout {
  size_t size;
  TextField name, real_name;
  size_t mail_waiting;
};

struct Layout {
  LayoutFamily family;
  std::string_view name;  // as --layout names it
  SystemLayout system;
  AreaLayout area;
  EntryLayout entry;
  ExtendedLayout extended;
  UserLayout user;
  PointsRule points;
  // Owner names in entries and the mail's recipient names in upper case.
  bool upper_case_names;
  // The record's paths and texts must fit their fields (length bytes no
  // larger than the capacity, directories ending in a separator).
  bool strict_texts;
};

// Record sizes that every family shares.
inline constexpr size_t kSchemeRecordSize = 231;
inline constexpr size_t kMailHeaderRecordSize = 326;

namespace layout_tables {

inline constexpr SystemLayout kSystemPre{9471, {0, 163}, {164, 81}, {246, 40}, 2260, kNoField};
inline constexpr SystemLayout kSystemY2k{9473, {0, 40}, {164, 40}, {246, 40}, 2260, 2258};
inline constexpr SystemLayout kSystem120{11392, {275, 40}, {398, 40}, {480, 40}, 1616, 1784};
inline constexpr SystemLayout kSystem120h{11394, {275, 40}, {398, 40}, {480, 40}, 1616, 1786};
inline constexpr SystemLayout kSystem140{11473, {275, 40}, {398, 40}, {480, 40}, 1616, 1784};

inline constexpr AreaLayout kAreaPre{237, {0, 40}, {41, 12}, {54, 108}, 163};
inline constexpr AreaLayout kAreaY2k{237, {0, 40}, {41, 12}, {54, 40}, 163};
inline constexpr AreaLayout kArea12x{221, {0, 40}, {41, 8}, {50, 40}, 220};

inline constexpr EntryLayout kEntryPre{
    // clang-format off
    .size = 146, .file_name = {0, 12}, .description = {13, 60}, .points = 74, .downloaded = 76,
    .downloaded_width = 2, .size_form = SizeForm::kBlocks, .size_mod = 78, .blocks = 79,
    .file_size = kNoField, .owner = 81, .owner_name = {83, 36},
    .date_form = DateForm::kShortText, .date_text = {120, 8}, .day_number = 129,
    .file_date = kNoField, .ext_pointer = 131, .ext_text_size = kNoField, .status = 135
    // clang-format on
};
inline constexpr EntryLayout kEntryY2k{
    // clang-format off
    .size = 148, .file_name = {0, 12}, .description = {13, 60}, .points = 74, .downloaded = 76,
    .downloaded_width = 2, .size_form = SizeForm::kBlocks, .size_mod = 78, .blocks = 79,
    .file_size = kNoField, .owner = 81, .owner_name = {83, 36}, .date_form = DateForm::kLongText,
    .date_text = {120, 10}, .day_number = 131, .file_date = kNoField, .ext_pointer = 133,
    .ext_text_size = kNoField, .status = 137
    // clang-format on
};
inline constexpr EntryLayout kEntry12x{
    // clang-format off
    .size = 124, .file_name = {0, 12}, .description = {13, 50}, .points = 64, .downloaded = 66,
    .downloaded_width = 4, .size_form = SizeForm::kBytes, .size_mod = kNoField,
    .blocks = kNoField, .file_size = 70, .owner = 74, .owner_name = {76, 36},
    .date_form = DateForm::kSeconds, .date_text = {}, .day_number = kNoField, .file_date = 113,
    .ext_pointer = 117, .ext_text_size = 121, .status = 123
    // clang-format on
};

inline constexpr ExtendedLayout kExtendedPre{
    ExtendedForm::kRecords, 4, 50, true, false, false, false};
inline constexpr ExtendedLayout kExtendedY2k{
    ExtendedForm::kRecords, 9, 50, false, true, false, true};
inline constexpr ExtendedLayout kExtended12x{
    ExtendedForm::kStream, 99, 50, false, true, true, false};

inline constexpr UserLayout kUserPre{1567, {0, 36}, {37, 36}, 443};
inline constexpr UserLayout kUserY2k{512, {0, 36}, {37, 36}, 457};
inline constexpr UserLayout kUser12x{562, {0, 36}, {37, 36}, 408};

inline constexpr std::array<Layout, 5> kLayouts{{
    {LayoutFamily::kPre, "pre", kSystemPre, kAreaPre, kEntryPre, kExtendedPre, kUserPre,
     PointsRule::kAlways, false, false},
    {LayoutFamily::kY2ka2, "y2ka2", kSystemY2k, kAreaY2k, kEntryY2k, kExtendedY2k, kUserY2k,
     PointsRule::kBlocksWhenCredited, true, true},
    {LayoutFamily::k120, "1.20", kSystem120, kArea12x, kEntry12x, kExtended12x, kUser12x,
     PointsRule::kKilobytesWhenCredited, true, true},
    {LayoutFamily::k120h, "1.20h", kSystem120h, kArea12x, kEntry12x, kExtended12x, kUser12x,
     PointsRule::kKilobytesWhenCredited, true, true},
    {LayoutFamily::k140, "1.40", kSystem140, kArea12x, kEntry12x, kExtended12x, kUser12x,
     PointsRule::kKilobytesWhenCredited, true, true},
}};

}  // namespace layout_tables

inline const Layout& LayoutOf(LayoutFamily family) {
  return layout_tables::kLayouts[static_cast<size_t>(family)];
}
inline const Layout& PreLayout() { return LayoutOf(LayoutFamily::kPre); }
inline const std::array<Layout, 5>& AllLayouts() { return layout_tables::kLayouts; }

// "pre", "y2ka2", "1.20", "1.20h" or "1.40"; nullptr for any other name.
// The names --layout takes; 1.35 shares 1.40's records.
inline constexpr char kLayoutChoices[] = "pre, y2ka2, 1.20, 1.20h or 1.40";
inline const Layout* LayoutNamed(std::string_view name) {
  if (name == "1.35") name = "1.40";
  for (const Layout& l : layout_tables::kLayouts) {
    if (l.name == name) return &l;
  }
  return nullptr;
}

// The name and the versions it covers, for the SysOp: "y2ka2 (Y2Ka2,
// RENEGADE.DAT 9473 bytes)".
inline std::string LayoutTitle(const Layout& layout) {
  std::string_view versions;
  switch (layout.family) {
    case LayoutFamily::kPre: versions = "pre-Y2K"; break;
    case LayoutFamily::kY2ka2: versions = "Y2Ka2"; break;
    case LayoutFamily::k120: versions = "1.20"; break;
    case LayoutFamily::k120h: versions = "1.20, the variant with two more switches"; break;
    case LayoutFamily::k140: versions = "1.35 to 1.40"; break;
  }
  return std::string(layout.name) + " (" + std::string(versions) + ", RENEGADE.DAT " +
         std::to_string(layout.system.size) + " bytes)";
}

// The family whose system record is exactly that long; nullptr for none.
inline const Layout* LayoutOfSystemSize(uint64_t size) {
  for (const Layout& l : layout_tables::kLayouts) {
    if (l.system.size == size) return &l;
  }
  return nullptr;
}

}  // namespace mrl
