/*
 * Steps through an ARJ archive header by header and decodes a member's data only on request. Next
 * reads the main header on its first call, then leaves the current member's method, sizes, CRC and
 * data offset in fields that ReadData uses, so ReadData always concerns the member Next returned
 * last. Stored data is copied, methods 1 to 3 go to DecodeLzh, and method 4 or data DecodeLzh
 * rejects goes to the confined decoder. Checked compares uncut results with the header.
 */
#include "archivers/arj_reader.h"

#include <lhasa.h>

#include <algorithm>
#include <cstring>

#include "archivers/confined_decoder.h"
#include "archivers/header_fields.h"

namespace mrl {

namespace {

constexpr size_t kMaxBasicHeader = 2600;  // the format's own bound
// Sixteen extended headers are accepted; a seventeenth makes the header bad.
constexpr int kMaxExtendedHeaders = 16;

enum Flag : uint8_t { kGarbled = 0x01, kVolume = 0x04, kExtFile = 0x08 };
enum FileType : uint8_t { kBinary = 0, kText = 1 };
constexpr char kUnixSpecial = 'U';  // extended header of a link or device

}  // namespace

ArjReader::Got ArjReader::ReadHeader(int64_t at, RawHeader& raw) {
  raw = RawHeader();
  char id[4];
  if (!source_.ReadAt(at, id, 4) || id[0] != '\x60' || id[1] != '\xEA') {
    error_ = "no ARJ header where one belongs";
    return Got::kBad;
  }
  // The size counts the basic header alone, without id, size field or CRC. Zero marks the end of
  // the archive.
  const size_t size = Le16(id + 2);
  if (size == 0) return Got::kEnd;
  if (size < 30 || size > kMaxBasicHeader) {
    error_ = "header size out of range";
    return Got::kBad;
  }
  raw.basic.assign(size, '\0');
  std::string crc(4, '\0');
  if (!source_.ReadAt(at + 4, raw.basic.data(), size) ||
      !source_.ReadAt(at + 4 + static_cast<int64_t>(size), crc.data(), 4)) {
    error_ = "header cut short";
    return Got::kBad;
  }
  if (Le32(crc.data()) != Crc32(raw.basic)) {
    error_ = "header CRC mismatch";
    return Got::kBad;
  }
  raw.bytes = std::string(id, 4) + raw.basic + crc;
  // The 8 covers two id bytes, two size bytes and the four CRC bytes, so a 30-byte header at
  // offset 0 puts the extended headers at 38.
  int64_t pos = at + 8 + static_cast<int64_t>(size);
  for (int n = 0;; ++n) {
    std::string ext_size(2, '\0');
    if (!source_.ReadAt(pos, ext_size.data(), 2)) {
      error_ = "header cut short";
      return Got::kBad;
    }
    raw.bytes += ext_size;
    pos += 2;
    const size_t length = Le16(ext_size.data());
    if (length == 0) break;
    if (n == kMaxExtendedHeaders || length > kMaxBasicHeader) {
      error_ = "too many or too large extended headers";
      return Got::kBad;
    }
    // The length excludes the CRC that follows, hence 4 more bytes to read; only the first
    // `length` bytes are summed.
    std::string ext(length + 4, '\0');
    if (!source_.ReadAt(pos, ext.data(), ext.size()) ||
        Le32(ext.data() + length) != Crc32(std::string_view(ext).substr(0, length))) {
      error_ = "extended header damaged";
      return Got::kBad;
    }
    if (ext[0] == kUnixSpecial) raw.special = true;
    raw.bytes += ext;
    pos += static_cast<int64_t>(ext.size());
  }
  raw.end = pos;
  return Got::kHeader;
}

HeaderStatus ArjReader::Next(MemberHeader& header) {
  error_.clear();
  if (!started_) {
    started_ = true;
    RawHeader main;
    if (ReadHeader(0, main) != Got::kHeader) {
      // ReadHeader sets no text when it meets an end marker, so an archive that starts with one
      // gets its message here.
      if (error_.empty()) error_ = "no ARJ main header";
      return HeaderStatus::kFatal;
    }
    main_header_ = main.bytes;
    next_ = main.end;
  }
  const Got got = ReadHeader(next_, current_);
  if (source_.timed_out()) return HeaderStatus::kFatal;
  if (got == Got::kEnd) return HeaderStatus::kEnd;
  // A bad header leaves no way to the next one.
  if (got == Got::kBad) return HeaderStatus::kFatal;
  const std::string& basic = current_.basic;
  // The first byte gives the offset of the name. ReadHeader has ensured at least 30 bytes, which
  // also keeps the fixed offsets below, up to byte 23, inside the string. An offset equal to the
  // size yields an empty name.
  const size_t first = static_cast<unsigned char>(basic[0]);
  if (first < 30 || first > basic.size()) {
    error_ = "header layout out of range";
    return HeaderStatus::kFatal;
  }
  const uint8_t flags = static_cast<uint8_t>(basic[4]);
  method_ = static_cast<uint8_t>(basic[5]);
  const uint8_t type = static_cast<uint8_t>(basic[6]);
  packed_ = Le32(basic.data() + 12);
  size_ = Le32(basic.data() + 16);
  crc_ = Le32(basic.data() + 20);
  data_at_ = current_.end;
  // The sum is 64-bit, so a packed size near 4 GiB does not wrap. Setting next_ here lets the
  // caller skip ReadData and still reach the following header.
  next_ = data_at_ + packed_;
  if (next_ > source_.Size()) {
    error_ = "member data past the end of the archive";
    return HeaderStatus::kFatal;
  }
  const size_t name_end = basic.find('\0', first);
  header.stored =
      basic.substr(first, name_end == std::string::npos ? std::string::npos : name_end - first);
  // A member split across volumes holds only part of its file here, so it does not count as
  // regular.
  header.regular = (type == kBinary || type == kText) && !current_.special &&
                   (flags & (kVolume | kExtFile)) == 0;
  header.encrypted = (flags & kGarbled) != 0;
  return HeaderStatus::kMember;
}

DataStatus ArjReader::ReadData(int64_t limit, std::string* data, bool* cut) {
  error_.clear();
  data->clear();
  *cut = false;
  if (method_ > 4) {
    error_ = "compression method " + std::to_string(method_) + " is not supported";
    return DataStatus::kUnsupported;
  }
  // Checked before the buffer is allocated, as the size comes from the header.
  if (packed_ > kMaxPackedMember) {
    error_ = "member too large";
    return DataStatus::kDamaged;
  }
  if (method_ == 0) {
    // With a limit of 1000 and 5000 packed bytes, 1000 are read and the result is cut. The minimum
    // never exceeds packed_, so it fits in 32 bits.
    const uint32_t kept = static_cast<uint32_t>(std::min<int64_t>(limit, packed_));
    data->assign(kept, '\0');
    if (!source_.ReadAt(data_at_, data->data(), kept)) {
      data->clear();
      return source_.timed_out() ? DataStatus::kFatal : DataStatus::kDamaged;
    }
    *cut = packed_ > kept;
    return Checked(data, *cut);
  }
  std::string packed(packed_, '\0');
  if (!source_.ReadAt(data_at_, packed.data(), packed.size())) {
    return source_.timed_out() ? DataStatus::kFatal : DataStatus::kDamaged;
  }
  if (method_ <= 3) {
    const DataStatus status = DecodeLzh(packed, limit, data, cut);
    // Success and a passed deadline are final. Anything else falls through to the confined
    // decoder, whose input is the main header, this member's headers and data, and a zero-size
    // header as end marker.
    if (status == DataStatus::kOk || status == DataStatus::kFatal) return status;
  }
  // Method 4, or data the LZH decoder did not take: 7-Zip's decoder.
  const ConfinedRun run = DecodeWithSevenZip(
      "arj", main_header_ + current_.bytes + packed + std::string("\x60\xEA\0\0", 4), limit,
      source_.deadline());
  if (run.timed_out) {
    error_ = "time limit reached";
    return DataStatus::kFatal;
  }
  *data = run.output;
  *cut = run.cut;
  // A cut output is kept whatever the exit status. Otherwise a nonzero status means damage if the
  // decoder ran, or an unsupported member if it could not be started.
  if (!*cut && run.exit_status != 0) {
    error_ = run.error;
    data->clear();
    return run.started ? DataStatus::kDamaged : DataStatus::kUnsupported;
  }
  return Checked(data, *cut);
}

DataStatus ArjReader::Checked(std::string* data, bool cut) {
  // The header's size and CRC describe the whole data, so a cut result cannot be compared with
  // them and passes.
  if (!cut && (data->size() != size_ || Crc32(*data) != crc_)) {
    error_ = data->size() != size_ ? "data size differs from the header's" : "CRC mismatch";
    data->clear();
    return DataStatus::kDamaged;
  }
  return DataStatus::kOk;
}

namespace {

struct PackedBytes {
  const std::string* bytes;
  size_t at = 0;
};

size_t ReadPacked(void* buffer, size_t size, void* handle) {
  auto* packed = static_cast<PackedBytes*>(handle);
  // At the end of the input this gives 0, which tells liblhasa that nothing is left.
  const size_t n = std::min(size, packed->bytes->size() - packed->at);
  std::memcpy(buffer, packed->bytes->data() + packed->at, n);
  packed->at += n;
  return n;
}

}  // namespace

// ARJ's methods 1 to 3 are LZH coding with a 26 KiB window, the bit stream
// of LHA's -lh7-: liblhasa's decoder reads them in memory.
DataStatus ArjReader::DecodeLzh(const std::string& packed, int64_t limit, std::string* data,
                                bool* cut) {
  // An array, because liblhasa takes the method name as a pointer to non-const characters.
  static char kMethod[] = "-lh7-";
  // The decoder keeps a pointer to this, so it must live until lha_decoder_free.
  PackedBytes input{&packed};
  // size_ tells the decoder how many bytes to produce, so output ends there even if packed input
  // remains.
  LHADecoder* decoder = lha_decoder_new(lha_decoder_for_name(kMethod), ReadPacked, &input, size_);
  if (decoder == nullptr) return DataStatus::kUnsupported;
  char chunk[16384];
  for (;;) {
    // Decoding from memory never touches source_, so the deadline has to be asked for here, once
    // per chunk of at most 16 KiB.
    if (source_.PastDeadline()) {
      lha_decoder_free(decoder);
      data->clear();
      error_ = "time limit reached";
      return DataStatus::kFatal;
    }
    const size_t got = lha_decoder_read(decoder, reinterpret_cast<uint8_t*>(chunk), sizeof chunk);
    if (got == 0) break;
    if (AppendUpTo(data, chunk, got, limit)) {
      *cut = true;
      break;
    }
  }
  lha_decoder_free(decoder);
  const DataStatus status = Checked(data, *cut);
  if (status != DataStatus::kOk) *cut = false;
  return status;
}

}  // namespace mrl
