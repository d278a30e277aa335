#include "packing/arj_writer.h"

#include "packing/little_endian.h"
#include "packing/zip_writer.h"

namespace mrl {

namespace {

constexpr uint32_t kDosTime = 0x5A953300;

// Header id, size, the basic header, its CRC, the extended headers, 0.
std::string Header(const std::string& basic, const std::vector<std::string>& extended,
                   bool bad_crc) {
  std::string out = "\x60\xEA";
  Put16(out, static_cast<uint32_t>(basic.size()));
  out += basic;
  Put32(out, Crc32(basic) ^ (bad_crc ? 1u : 0u));
  for (const std::string& ext : extended) {
    Put16(out, static_cast<uint32_t>(ext.size()));
    out += ext;
    Put32(out, Crc32(ext));
  }
  Put16(out, 0);
  return out;
}

}  // namespace

std::string MakeArj(const std::vector<ArjMember>& members, const std::string& archive_name) {
  std::string main;
  main += '\x1E';  // first header size: 30
  main += '\x0B';  // made by version 11
  main += '\x01';  // needs version 1
  main += '\x00';  // MS-DOS
  main += '\x00';  // flags
  main += '\x00';  // security version
  main += '\x02';  // the main header's type
  main += '\x00';
  Put32(main, kDosTime);
  Put32(main, kDosTime);
  Put32(main, 0);  // archive size
  Put32(main, 0);  // security envelope
  Put16(main, 0);
  Put16(main, 0);
  main += '\x00';
  main += '\x00';
  main += archive_name + '\0' + '\0';
  std::string out = Header(main, {}, false);

  for (const ArjMember& m : members) {
    const std::string packed = m.packed.value_or(m.data);
    std::string basic;
    basic += '\x1E';
    basic += '\x0B';
    basic += '\x01';
    basic += static_cast<char>(m.host_os);
    basic += static_cast<char>(m.flags);
    basic += static_cast<char>(m.method);
    basic += static_cast<char>(m.file_type);
    basic += '\x00';
    Put32(basic, kDosTime);
    Put32(basic, m.packed_size.value_or(static_cast<uint32_t>(packed.size())));
    Put32(basic, m.size.value_or(static_cast<uint32_t>(m.data.size())));
    Put32(basic, m.crc.value_or(Crc32(m.data)));
    Put16(basic, 0);  // where the file name starts in the path
    Put16(basic, m.mode);
    basic += '\x00';
    basic += '\x00';
    basic += m.name + '\0' + '\0';
    out += Header(basic, m.extended, m.bad_header_crc) + packed;
  }
  out += std::string("\x60\xEA\x00\x00", 4);
  return out;
}

std::string ArjHardLinkHeader(const std::string& target) {
  // 'U', then the record's kind (hard link) and the target's name.
  return std::string("U") + '\x04' + target;
}

}  // namespace mrl
