/*
 * Finds one member by name and ordinal in the archive's central directory, lifts out its packed
 * bytes and has them decoded. The directory is loaded once, on the first Read, and the entries are
 * kept for later calls. Read sorts the member by method, then sends it to Reduced or, rebuilt as a
 * one-member ZIP, to the confined decoder. Decoded data is accepted only when its CRC-32 agrees
 * with the directory, except where the limit cut it short.
 */
#include "archivers/legacy_zip.h"

#include <algorithm>

#include "archivers/confined_decoder.h"
#include "archivers/header_fields.h"
#include "archivers/member_reader.h"
#include "archivers/reduce_decoder.h"

namespace mrl {

namespace {

// Low byte first, as ZIP stores numbers, whatever the host's byte order: 0x1234 becomes 34 12.
void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// libarchive gives DOS separators as "/".
bool SameStoredName(std::string a, std::string b) {
  for (char& c : a) c = c == '\\' ? '/' : c;
  for (char& c : b) c = c == '\\' ? '/' : c;
  return a == b;
}

// Only for methods that ForSevenZip accepts, so the default case can only be 9.
const char* MethodName(uint16_t method) {
  switch (method) {
    case 1: return "Shrink";
    case 6: return "Implode";
    default: return "Deflate64";
  }
}

bool IsReduce(uint16_t method) { return method >= 2 && method <= 5; }

bool ForSevenZip(uint16_t method) { return method == 1 || method == 6 || method == 9; }

// The methods libarchive decodes itself: stored, Deflate, BZip2, LZMA,
// Zstandard, XZ, PPMd. Its failure on one of them is damage.
bool ReadByLibarchive(uint16_t method) {
  switch (method) {
    case 0:
    case 8:
    case 12:
    case 14:
    case 93:
    case 95:
    case 98: return true;
    default: return false;
  }
}

}  // namespace

// Marks itself loaded before the first check, so a failed load is not repeated: later calls of
// Read find no entries and also answer kNotLegacy.
bool LegacyZip::LoadDirectory() {
  loaded_ = true;
  const int64_t size = source_.Size();
  // The end record has 22 fixed bytes and a comment of at most 65535, so it must begin within this
  // tail.
  const int64_t tail_size = std::min<int64_t>(size, 65535 + 22);
  std::string tail(static_cast<size_t>(tail_size), '\0');
  if (tail_size < 22 || !source_.ReadAt(size - tail_size, tail.data(), tail.size())) return false;
  const size_t end = tail.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos || end + 22 > tail.size()) return false;
  const char* eocd = tail.data() + end;
  const uint32_t dir_size = Le32(eocd + 12), dir_offset = Le32(eocd + 16);
  // Checked before the allocation below. The sum is made in 64 bits because two 32-bit fields
  // could wrap round and pass.
  if (dir_size > 64u << 20 || int64_t{dir_offset} + dir_size > size) return false;
  std::string dir(dir_size, '\0');
  if (!source_.ReadAt(dir_offset, dir.data(), dir.size())) return false;
  size_t at = 0;
  while (at + 46 <= dir.size() && dir.compare(at, 4, "PK\x01\x02", 4) == 0) {
    const char* p = dir.data() + at;
    const size_t name_len = Le16(p + 28), extra_len = Le16(p + 30), comment_len = Le16(p + 32);
    // Only the name has to fit. Extra and comment lengths that run past the end just stop the
    // loop, and the entries read so far stay.
    if (at + 46 + name_len > dir.size()) break;
    Entry e;
    e.flags = Le16(p + 8);
    e.method = Le16(p + 10);
    e.crc = Le32(p + 16);
    e.packed = Le32(p + 20);
    e.size = Le32(p + 24);
    e.local_offset = Le32(p + 42);
    e.name = dir.substr(at + 46, name_len);
    entries_.push_back(std::move(e));
    at += 46 + name_len + extra_len + comment_len;
  }
  return true;
}

// The member alone: its local header with the name "X", its data and a
// directory of one entry.
std::string LegacyZip::ImageOf(const Entry& e, const std::string& packed) const {
  // These 22 bytes are the same in the local header and the directory entry, so they are built
  // once and used for both.
  std::string header;
  Put16(header, 10);                // version needed
  // Clearing bit 3 matters: the sizes and CRC stand in the header here, and no data descriptor
  // follows the data.
  Put16(header, e.flags & 0x0006);  // Implode's dictionary and tree flags only
  Put16(header, e.method);
  Put32(header, 0);  // time and date
  Put32(header, e.crc);
  Put32(header, static_cast<uint32_t>(packed.size()));
  Put32(header, e.size);
  std::string image = "PK\x03\x04" + header;
  Put16(image, 1);
  Put16(image, 0);
  image += "X" + packed;
  // The local header takes 30 bytes and the name 1, so 100 packed bytes put the directory at 131.
  const uint32_t dir_offset = static_cast<uint32_t>(image.size());
  image += std::string("PK\x01\x02", 4);
  Put16(image, 10);
  image += header;
  Put16(image, 1);
  for (int i = 0; i < 4; ++i) Put16(image, 0);  // extra, comment, disk, internal
  Put32(image, 0);                              // external attributes
  Put32(image, 0);                              // local header offset
  image += "X";
  const uint32_t dir_size = static_cast<uint32_t>(image.size()) - dir_offset;
  image += std::string("PK\x05\x06", 4);
  Put32(image, 0);
  Put16(image, 1);
  Put16(image, 1);
  Put32(image, dir_size);
  Put32(image, dir_offset);
  Put16(image, 0);
  return image;
}

LegacyZip::Outcome LegacyZip::Read(const std::string& stored, int64_t ordinal, int64_t limit,
                                   std::string* data_out, bool* cut_out) {
  std::string& data = *data_out;
  bool& cut = *cut_out;
  Outcome outcome;
  if (!loaded_ && !LoadDirectory()) return outcome;
  const Entry* found = nullptr;
  for (const Entry& e : entries_) {
    // The ordinal falls only on a name match. With ordinal 1, the first match lowers it to 0 and
    // the second is taken.
    if (SameStoredName(e.name, stored) && ordinal-- == 0) {
      found = &e;
      break;
    }
  }
  if (found == nullptr || ReadByLibarchive(found->method)) return outcome;
  const Entry& e = *found;
  if (!IsReduce(e.method) && !ForSevenZip(e.method)) {
    outcome.status = Status::kUnsupported;
    outcome.error = "compression method " + std::to_string(e.method) + " is not supported";
    return outcome;
  }
  // From here a plain return means damage, so the failures below need only set the error text.
  outcome.status = Status::kDamaged;
  char local[30];
  if (!source_.ReadAt(e.local_offset, local, sizeof local) ||
      std::string_view(local, 4) != "PK\x03\x04") {
    outcome.error = "local header not found";
    return outcome;
  }
  // Name and extra lengths come from the local header, as its extra field may differ from the
  // directory's. At offset 0, a 16-byte name without extra puts the data at 46.
  const int64_t data_at = int64_t{e.local_offset} + 30 + Le16(local + 26) + Le16(local + 28);
  // Bounds the size before that much memory is allocated.
  if (e.packed > kMaxPackedMember || data_at + e.packed > source_.Size()) {
    outcome.error = "member data past the end of the archive";
    return outcome;
  }
  std::string packed(e.packed, '\0');
  if (!source_.ReadAt(data_at, packed.data(), packed.size())) {
    outcome.error = source_.timed_out() ? "time limit reached" : "cannot read the member's data";
    return outcome;
  }
  if (IsReduce(e.method)) return Reduced(e, packed, limit, &data, &cut);
  const ConfinedRun run = DecodeWithSevenZip("zip", ImageOf(e, packed), limit, source_.deadline());
  if (run.timed_out) {
    outcome.error = "time limit reached";
    return outcome;
  }
  if (!run.started) {
    // No decoder at hand has the method.
    outcome.status = Status::kUnsupported;
    outcome.error = run.error;
    return outcome;
  }
  cut = run.cut;
  data = run.output;
  // A cut output is only a beginning, so its size and CRC cannot be compared.
  if (cut) {
    outcome.status = Status::kOk;
    return outcome;
  }
  if (run.exit_status != 0 || data.size() != e.size || Crc32(data) != e.crc) {
    outcome.error = std::string(MethodName(e.method)) +
                    " data: " + (run.exit_status != 0 ? run.error : "CRC or size mismatch");
    data.clear();
    return outcome;
  }
  outcome.status = Status::kOk;
  return outcome;
}

LegacyZip::Outcome LegacyZip::Reduced(const Entry& e, const std::string& packed, int64_t limit,
                                      std::string* data_out, bool* cut_out) const {
  std::string& data = *data_out;
  bool& cut = *cut_out;
  Outcome outcome;
  outcome.status = Status::kDamaged;
  // The factor is the method less one: methods 2 to 5 give 1 to 4.
  if (Unreduce(packed, e.method - 1, e.size, limit, &data, &cut) != ReduceStatus::kOk) {
    outcome.error = "Reduce data: truncated or damaged";
    data.clear();
    return outcome;
  }
  if (!cut && Crc32(data) != e.crc) {
    outcome.error = "Reduce data: CRC mismatch";
    data.clear();
    return outcome;
  }
  outcome.status = Status::kOk;
  return outcome;
}

}  // namespace mrl
