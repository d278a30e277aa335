/*
 * Decodes the BBS's fixed-layout binary files into plain structs for each family of the format.
 * The record readers load a whole file, check its length against the record size, and pick out
 * fields through Rec, which checks offsets against the record; the raw bytes are kept beside the
 * decoded values. Offsets differ by family, mostly along the line Is12x draws. Directory entries
 * and mail headers can point into a second file of text, held either as fixed-size records or as a
 * stream of length-prefixed lines. Damage that the checks find throws std::runtime_error, while a
 * field offset outside its record throws std::logic_error.
 */
#include "testing/family_reader.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace mrl::family {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot be read");
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The error_code form makes a path that cannot be examined count as absent instead of throwing.
bool Exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// A view of one record with the readers of the BBS's field types.
class Rec {
 public:
  Rec(const Bytes& bytes, size_t start, size_t size) : b_(bytes), start_(start), size_(size) {}
  uint8_t Byte(size_t off) const { return b_.at(At(off, 1)); }
  uint16_t Word(size_t off) const {
    const size_t a = At(off, 2);
    // The low byte comes first: 34h 12h reads as 1234h.
    return static_cast<uint16_t>(b_[a] | (b_[a + 1] << 8));
  }
  int16_t Int(size_t off) const { return static_cast<int16_t>(Word(off)); }
  int32_t Long(size_t off) const {
    const size_t a = At(off, 4);
    // Put together unsigned, so that the top byte can reach the sign bit without overflowing an
    // int. FFh four times gives -1, which ReadDir takes as "no extended text".
    return static_cast<int32_t>(
        static_cast<uint32_t>(b_[a]) | (static_cast<uint32_t>(b_[a + 1]) << 8) |
        (static_cast<uint32_t>(b_[a + 2]) << 16) | (static_cast<uint32_t>(b_[a + 3]) << 24));
  }
  // str[n]: a length byte, then n characters. A length above n is damage.
  std::string Str(size_t off, size_t n) const {
    // The whole field has to fit in the record, not just the part in use: n = 12 checks 13 bytes.
    const size_t a = At(off, n + 1);
    const size_t len = b_[a];
    if (len > n) {
      throw std::runtime_error("string at " + std::to_string(off) + " has length " +
                               std::to_string(len) + " > " + std::to_string(n));
    }
    // Bytes of the field after the first len characters are ignored here; they survive only in
    // Raw.
    return std::string(reinterpret_cast<const char*>(&b_[a + 1]), len);
  }
  Bytes Raw() const {
    return Bytes(b_.begin() + static_cast<ptrdiff_t>(start_),
                 b_.begin() + static_cast<ptrdiff_t>(start_ + size_));
  }

 private:
  // Turns an offset within the record into one within the file. In a 148-byte record a Word at 146
  // is accepted, as 146 + 2 = 148, and one at 147 throws. That is a logic_error because a wrong
  // offset is a mistake in the caller, not damage in the file.
  size_t At(size_t off, size_t width) const {
    if (off + width > size_) throw std::logic_error("field outside the record");
    return start_ + off;
  }
  // Held by reference, so the file's bytes must outlive the view; the readers keep them in a local
  // for the whole loop.
  const Bytes& b_;
  size_t start_, size_;
};

// Takes in 1.40 as well, which shares the 1.20 offsets for all the fields read here.
bool Is12x(Family f) { return f == Family::k120 || f == Family::k120h || f == Family::k140; }

// Records of a file of fixed-size records; a partial one is an error.
size_t CountRecords(const Bytes& bytes, size_t size, const std::filesystem::path& path) {
  // An empty file passes and counts as no records. size must not be 0.
  if (bytes.size() % size != 0) {
    throw std::runtime_error(path.string() + ": " + std::to_string(bytes.size()) +
                             " bytes is not a whole number of " + std::to_string(size) +
                             "-byte records");
  }
  return bytes.size() / size;
}

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// month must be 1 to 12. The simple leap rule agrees with the Gregorian calendar from 1901 to
// 2099.
int MonthLength(int month, int year) {
  return month == 2 && year % 4 == 0 ? 29 : kMonthDays[month - 1];
}

// Days from 01-01 of base_year, every year divisible by 4 a leap year.
int64_t DaysSince(int base_year, int month, int day, int year) {
  // For 03-01-1988 from 1985: three years make 1095 days, January and a leap February 60, and day
  // 1 adds none, so the result is 1155.
  int64_t days = 0;
  for (int y = base_year; y < year; ++y) days += y % 4 == 0 ? 366 : 365;
  for (int m = 1; m < month; ++m) days += MonthLength(m, year);
  return days + day - 1;
}

std::vector<std::string> ExtendedRecordLines(Family f, const Bytes& store, int32_t pointer,
                                             const std::filesystem::path& path) {
  // Only for families with fixed-size text records; for the others SizesOf gives a record size of
  // 0, which CountRecords cannot divide by.
  const Sizes sizes = SizesOf(f);
  const size_t count = CountRecords(store, sizes.extended, path);
  if (pointer < 0 || static_cast<size_t>(pointer) >= count) {
    throw std::runtime_error(path.string() + ": pointer " + std::to_string(pointer) +
                             " names no record of " + std::to_string(count));
  }
  Rec r(store, static_cast<size_t>(pointer) * sizes.extended, sizes.extended);
  std::vector<std::string> lines;
  // Each line is a str[50] and takes 51 bytes. All of them are returned, empty ones included.
  for (int n = 0; n < sizes.extended_lines; ++n)
    lines.push_back(r.Str(51 * static_cast<size_t>(n), 50));
  return lines;
}

std::vector<std::string> ExtStreamLines(const Bytes& store, int32_t pointer, int16_t text_size,
                                        const std::filesystem::path& path) {
  // The pointer counts from 1, so 1 names the first byte of the store. It is tested for being
  // below 1 first, because a negative value would turn huge in the casts that follow.
  if (pointer < 1 || static_cast<size_t>(pointer) > store.size() || text_size <= 0 ||
      static_cast<size_t>(pointer) - 1 + static_cast<size_t>(text_size) > store.size()) {
    throw std::runtime_error(path.string() + ": text at " + std::to_string(pointer) + ", " +
                             std::to_string(text_size) + " bytes, is outside its " +
                             std::to_string(store.size()) + " bytes");
  }
  std::vector<std::string> lines;
  size_t at = static_cast<size_t>(pointer) - 1;
  const size_t end = at + static_cast<size_t>(text_size);
  do {
    const size_t len = store[at];
    // A line may end exactly at the text size but not beyond it. The four bytes 2, "H", "i", 0
    // with a text size of 4 give "Hi" and an empty line.
    if (at + 1 + len > end)
      throw std::runtime_error(path.string() + ": a line runs past the text size");
    lines.emplace_back(reinterpret_cast<const char*>(&store[at + 1]), len);
    at += 1 + len;
  } while (at < end);
  return lines;
}

// The three names are str[36] fields of 37 bytes each, hence 3, 40 and 77. The last one ends at
// 114, and what follows up to the next party at 122 is not decoded.
MailParty ReadParty(const Rec& r, size_t at) {
  MailParty p;
  p.anon = r.Byte(at);
  p.number = r.Word(at + 1);
  p.as = r.Str(at + 3, 36);
  p.real = r.Str(at + 40, 36);
  p.name = r.Str(at + 77, 36);
  return p;
}

}  // namespace

const char* FamilyName(Family family) {
  switch (family) {
    case Family::kPre: return "pre";
    case Family::kY2ka2: return "y2ka2";
    case Family::k120: return "1.20";
    case Family::k120h: return "1.20h";
    case Family::k140: return "1.40";
  }
  return "?";
}

std::vector<Family> AllFamilies() {
  return {Family::kPre, Family::kY2ka2, Family::k120, Family::k120h, Family::k140};
}

Sizes SizesOf(Family family) {
  switch (family) {
    // The last two numbers go together: 4 lines of 51 bytes make 204, and 9 make the 459 of the
    // next family. A 0 in that place belongs to the families that keep such text as a stream.
    case Family::kPre: return {9471, 237, 146, 1567, 204, 4};
    case Family::kY2ka2: return {9473, 237, 148, 512, 459, 9};
    case Family::k120: return {11392, 221, 124, 562, 0, 99};
    case Family::k120h: return {11394, 221, 124, 562, 0, 99};
    case Family::k140: return {11473, 221, 124, 562, 0, 99};
  }
  throw std::logic_error("no such family");
}

System ReadSystem(Family family, const std::filesystem::path& renegade_dat) {
  const Bytes bytes = ReadAll(renegade_dat);
  const size_t size = SizesOf(family).system;
  // The length must match exactly. No two families share a system size, so a file of another
  // family is refused instead of being read at the wrong offsets.
  if (bytes.size() != size) {
    throw std::runtime_error(renegade_dat.string() + ": " + std::to_string(bytes.size()) +
                             " bytes, not " + std::to_string(size));
  }
  Rec r(bytes, 0, size);
  System s;
  s.raw = r.Raw();
  if (Is12x(family)) {
    s.data_path = r.Str(275, 40);
    s.msg_path = r.Str(398, 40);
    s.temp_path = r.Str(480, 40);
    // In 1.20h these two flags sit two bytes further on; the fields read at lower offsets do not
    // move.
    const bool h = family == Family::k120h;
    s.file_credit_ratio = r.Byte(h ? 1786 : 1784) != 0;
    s.validate_all_files = r.Byte(h ? 1787 : 1785) != 0;
    s.point_divisor = r.Byte(1616);
  } else {
    s.data_path = r.Str(0, 40);
    s.msg_path = r.Str(164, 40);
    s.temp_path = r.Str(246, 40);
    // For the older family these two flags are not read and keep the defaults of System.
    if (family == Family::kY2ka2) {
      s.file_credit_ratio = r.Byte(2258) != 0;
      s.validate_all_files = r.Byte(2263) != 0;
    }
    s.point_divisor = r.Byte(2260);
  }
  return s;
}

std::vector<Area> ReadAreas(Family family, const std::filesystem::path& fbases_dat) {
  const Bytes bytes = ReadAll(fbases_dat);
  const size_t size = SizesOf(family).area;
  const size_t count = CountRecords(bytes, size, fbases_dat);
  std::vector<Area> areas;
  for (size_t i = 0; i < count; ++i) {
    Rec r(bytes, i * size, size);
    Area a;
    a.raw = r.Raw();
    a.name = r.Str(0, 40);
    if (Is12x(family)) {
      a.file_name = r.Str(41, 8);
      a.dl_path = r.Str(50, 40);
      a.ul_path = r.Str(91, 40);
      a.flags = r.Byte(220);
    } else {
      // The file name is a str[12] here and a str[8] above, which moves both paths by four bytes:
      // 50 to 54 and 91 to 95.
      a.file_name = r.Str(41, 12);
      a.dl_path = r.Str(54, 40);
      a.ul_path = r.Str(95, 40);
      a.flags = r.Byte(163);
    }
    areas.push_back(std::move(a));
  }
  return areas;
}

std::vector<DirEntry> ReadDir(Family family, const std::filesystem::path& dir_file,
                              const std::filesystem::path& extended_store) {
  // A missing directory file means an area without entries, not an error.
  if (!Exists(dir_file)) return {};
  const Bytes bytes = ReadAll(dir_file);
  const size_t size = SizesOf(family).entry;
  const size_t count = CountRecords(bytes, size, dir_file);
  // A missing store reads as empty. That does no harm until an entry points into it, and then the
  // pointer check throws.
  const Bytes store = Exists(extended_store) ? ReadAll(extended_store) : Bytes();
  std::vector<DirEntry> entries;
  for (size_t i = 0; i < count; ++i) {
    Rec r(bytes, i * size, size);
    DirEntry e;
    e.raw = r.Raw();
    e.name = r.Str(0, 12);
    if (Is12x(family)) {
      e.description = r.Str(13, 50);
      e.points = r.Int(64);
      e.downloaded = static_cast<uint32_t>(r.Long(66));
      e.size = static_cast<uint32_t>(r.Long(70));
      e.owner = r.Int(74);
      e.owner_name = r.Str(76, 36);
      e.file_date = r.Long(113);
      e.date_text = PackedDateText(*e.file_date);
      e.vpointer = r.Long(117);
      e.vtextsize = r.Int(121);
      e.status = r.Byte(123);
      if (e.vpointer != -1) {
        e.extended = ExtStreamLines(store, e.vpointer, e.vtextsize, extended_store);
        // The stream has no unused lines, so both lists are the same in these families.
        e.extended_record = e.extended;
      }
    } else {
      const bool y2k = family == Family::kY2ka2;
      e.description = r.Str(13, 60);
      e.points = r.Int(74);
      e.downloaded = r.Word(76);
      e.sizemod = r.Byte(78);
      e.blocks = r.Word(79);
      // The size is kept as 128-byte blocks plus a remainder: 10 blocks and 5 give 1285 bytes.
      e.size = 128u * e.blocks + e.sizemod;
      e.owner = r.Int(81);
      e.owner_name = r.Str(83, 36);
      e.date_text = y2k ? r.Str(120, 10) : r.Str(120, 8);
      // The date before it is a str[10] or a str[8], so this field and those after it sit at 120 +
      // 11 = 131 or 120 + 9 = 129 onwards.
      e.day_number = r.Word(y2k ? 131 : 129);
      e.vpointer = r.Long(y2k ? 133 : 131);
      e.status = r.Byte(y2k ? 137 : 135);
      if (e.vpointer != -1) {
        e.extended_record = ExtendedRecordLines(family, store, e.vpointer, extended_store);
        for (const std::string& line : e.extended_record) {
          // The text ends at the first empty line, though extended_record keeps them all: "a",
          // "b", "", "c" gives an extended text of "a" and "b".
          if (line.empty()) break;
          e.extended.push_back(line);
        }
      }
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

std::vector<User> ReadUsers(Family family, const std::filesystem::path& users_dat) {
  const Bytes bytes = ReadAll(users_dat);
  const size_t size = SizesOf(family).user;
  const size_t count = CountRecords(bytes, size, users_dat);
  // The names have the same place in every family; only this count moves.
  const size_t waiting = Is12x(family) ? 408 : family == Family::kY2ka2 ? 457 : 443;
  std::vector<User> users;
  for (size_t i = 0; i < count; ++i) {
    Rec r(bytes, i * size, size);
    User u;
    u.raw = r.Raw();
    u.name = r.Str(0, 36);
    u.real_name = r.Str(37, 36);
    u.waiting = r.Byte(waiting);
    users.push_back(std::move(u));
  }
  return users;
}

std::vector<MailHeader> ReadMailHeaders(const std::filesystem::path& email_hdr) {
  if (!Exists(email_hdr)) return {};
  const Bytes bytes = ReadAll(email_hdr);
  const size_t count = CountRecords(bytes, 326, email_hdr);
  std::vector<MailHeader> headers;
  for (size_t i = 0; i < count; ++i) {
    Rec r(bytes, i * 326, 326);
    MailHeader h;
    h.raw = r.Raw();
    h.from = ReadParty(r, 0);
    h.to = ReadParty(r, 122);
    h.pointer = r.Long(244);
    h.text_size = r.Word(248);
    h.date = r.Long(252);
    h.day_of_week = r.Byte(256);
    h.status = r.Byte(257);
    h.subject = r.Str(260, 40);
    headers.push_back(std::move(h));
  }
  return headers;
}

std::vector<std::string> ReadMailText(const std::filesystem::path& email_dat,
                                      const MailHeader& header) {
  // Text sizes above 32767 turn negative in the cast and are rejected: 40000 becomes -25536.
  return ExtStreamLines(ReadAll(email_dat), header.pointer, static_cast<int16_t>(header.text_size),
                        email_dat);
}

uint16_t Y2kDayNumber(int month, int day, int year) {
  // 0 stands both for 01-01-1985 and for any date in an earlier year.
  if (year < 1985) return 0;
  return static_cast<uint16_t>(DaysSince(1985, month, day, year));
}

int32_t PackedDate(int month, int day, int year) {
  // One second past midnight: 01-02-1970 gives 86400 + 1 = 86401. The result fits 32 bits up to
  // 01-19-2038.
  return static_cast<int32_t>(DaysSince(1970, month, day, year) * 86400 + 1);
}

std::string PackedDateText(int32_t seconds) {
  if (seconds < 0) return "";
  // The division drops the time of day, so 86401 leaves 1 day and ends as "01-02-1970". Whole
  // years come off first and then whole months, each by the length of the one being left.
  int64_t days = seconds / 86400;
  int year = 1970;
  while (days >= (year % 4 == 0 ? 366 : 365)) days -= year++ % 4 == 0 ? 366 : 365;
  int month = 1;
  while (days >= MonthLength(month, year)) days -= MonthLength(month++, year);
  char text[48];
  // days now counts from 0 within the month, hence the + 1.
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, static_cast<int>(days) + 1, year);
  return text;
}

}  // namespace mrl::family
