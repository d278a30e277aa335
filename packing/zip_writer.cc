/*
 * Builds ZIP archives in memory. One pass over the members writes each local header and its data,
 * and collects the matching central directory entry on the side; the directory and its end record
 * are then appended, or left out. ZeroBomb compresses a single MiB of zeros with zlib and repeats
 * the result, handing over a member whose size and CRC are already set.
 */
#include "packing/zip_writer.h"

#include <zlib.h>

#include <stdexcept>

#include "packing/little_endian.h"

namespace mrl {

uint32_t Crc32(std::string_view bytes) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

namespace {

std::string BuildZip(const std::vector<ZipMember>& members, bool with_directory) {
  std::string out;
  std::string central;
  for (const ZipMember& m : members) {
    // Taken before the local header is written, because the central entry must point at its first
    // byte.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const uint32_t crc = m.crc.value_or(Crc32(m.data));
    const uint32_t packed = m.packed.value_or(static_cast<uint32_t>(m.data.size()));
    const uint32_t size = m.size.value_or(static_cast<uint32_t>(m.data.size()));
    const uint32_t flags = (m.descriptor ? 0x08 : 0) | m.flags;
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, flags);
    Put16(out, m.method);
    Put16(out, 0);
    Put16(out, 0x21);
    // With a descriptor the local fields stay zero and flag 08h tells the reader to look after the
    // data; the central entry carries the real values either way.
    Put32(out, m.descriptor ? 0 : crc);
    Put32(out, m.descriptor ? 0 : packed);
    Put32(out, m.descriptor ? 0 : size);
    Put16(out, static_cast<uint32_t>(m.name.size()));
    Put16(out, 0);
    out += m.name;
    out += m.data;
    if (m.descriptor) {
      Put32(out, 0x08074b50);
      Put32(out, crc);
      Put32(out, packed);
      Put32(out, size);
    }

    Put32(central, 0x02014b50);
    Put16(central, (3 << 8) | 20);  // made on UNIX, so the mode below counts
    Put16(central, 20);
    Put16(central, flags);
    Put16(central, m.method);
    Put16(central, 0);
    Put16(central, 0x21);
    Put32(central, crc);
    Put32(central, packed);
    Put32(central, size);
    Put16(central, static_cast<uint32_t>(m.name.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    // The mode sits in the upper half of the external attributes: 0100644 is 81A4h, stored as
    // 81A40000h.
    Put32(central, m.unix_mode << 16);
    Put32(central, offset);
    central += m.name;
  }
  if (!with_directory) return out;
  const uint32_t central_offset = static_cast<uint32_t>(out.size());
  out += central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(members.size()));
  Put16(out, static_cast<uint32_t>(members.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, central_offset);
  Put16(out, 0);
  return out;
}

}  // namespace

std::string MakeZip(const std::vector<ZipMember>& members) { return BuildZip(members, true); }

std::string MakeZipWithoutDirectory(const std::vector<ZipMember>& members) {
  return BuildZip(members, false);
}

ZipMember ZeroBomb(const std::string& name, uint32_t mebibytes) {
  const std::string zeros(1 << 20, '\0');
  z_stream z{};
  // Negative window bits give raw deflate without the zlib header and trailer, as method 8
  // requires.
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  auto run = [&z](const std::string& input, int flush) {
    std::string produced;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = static_cast<uInt>(input.size());
    char buffer[65536];
    // A completely filled buffer can mean that more output is waiting, so the loop ends only when
    // room is left over and the input is used up.
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      produced.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0 || z.avail_in > 0);
    return produced;
  };
  // After a full flush the compressor starts afresh, so every further MiB
  // would come out as these same bytes.
  const std::string block = run(zeros, Z_FULL_FLUSH);
  // Finishing with no input yields just the end of the stream, which must follow the last block
  // once.
  const std::string tail = run(std::string(), Z_FINISH);
  deflateEnd(&z);

  ZipMember member;
  member.name = name;
  member.method = 8;
  for (uint32_t i = 0; i < mebibytes; ++i) member.data += block;
  member.data += tail;
  const uLong one = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), 1u << 20);
  uLong crc = 0;
  // Extends the CRC by one MiB at a time without touching the zeros again; for 0 MiB it stays 0,
  // the CRC of empty data.
  for (uint32_t i = 0; i < mebibytes; ++i) crc = crc32_combine(crc, one, 1 << 20);
  member.crc = static_cast<uint32_t>(crc);
  // Both values must be set here, since the defaults would describe the packed bytes. 2 MiB gives
  // 2097152, and the field holds up to 4095 MiB.
  member.size = static_cast<uint32_t>(static_cast<uint64_t>(mebibytes) << 20);
  return member;
}

}  // namespace mrl
