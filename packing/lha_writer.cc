/*
 * Builds LHA archives in memory, each member a header followed by its packed bytes, with one zero
 * byte closing the archive. Levels 0 and 1 share a layout led by a size byte and a byte sum, while
 * levels 2 and 3 move the name into extended headers and can carry a CRC-16 of the header.
 * Extended headers form a chain in which each one ends with the size of the next, so the chain and
 * its first size must come from the same list.
 */
#include "packing/lha_writer.h"

#include <stdexcept>

#include "packing/little_endian.h"

namespace mrl {

namespace {

void PutSize(std::string& out, uint32_t v, int level) {
  if (level == 3) {
    Put32(out, v);
  } else {
    Put16(out, v);
  }
}

constexpr uint32_t kDosTime = 0x5A953300;        // 2025-04-21 06:24, local time
constexpr uint32_t kDosTimeAsUnix = 1745216640;  // the same in UTC
constexpr uint32_t kUnixTime = 1750000000;

// Extended headers: type, data, and the size of the next one after each.
std::string Extended(const std::vector<std::pair<char, std::string>>& headers, int level) {
  std::string out;
  const uint32_t size_bytes = level == 3 ? 4 : 2;
  for (size_t i = 0; i < headers.size(); ++i) {
    out += headers[i].first;
    out += headers[i].second;
    // A size counts the type byte, the data and the size field that ends the header; 0 ends the
    // chain.
    const uint32_t next = i + 1 < headers.size()
                              ? static_cast<uint32_t>(1 + headers[i + 1].second.size() + size_bytes)
                              : 0;
    PutSize(out, next, level);
  }
  return out;
}

// The first header has none before it to announce it, so its size goes into the base header. A
// lone Unix mode header gives 1 + 2 + 2 = 5 at level 2 and 1 + 2 + 4 = 7 at level 3.
uint32_t FirstSize(const std::vector<std::pair<char, std::string>>& headers, int level) {
  return headers.empty()
             ? 0
             : static_cast<uint32_t>(1 + headers[0].second.size() + (level == 3 ? 4 : 2));
}

}  // namespace

uint16_t LhaCrc16(std::string_view bytes) {
  uint16_t crc = 0;
  for (const char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

std::string MakeLha(const std::vector<LhaMember>& members) {
  std::string out;
  for (const LhaMember& m : members) {
    // The method is written without a length, so any other size would shift every field after it.
    if (m.method.size() != 5) throw std::invalid_argument("LHA method names have 5 characters");
    const std::string packed = m.packed.value_or(m.data);
    const uint16_t crc = m.crc.value_or(LhaCrc16(m.data));
    const uint32_t size = m.size.value_or(static_cast<uint32_t>(m.data.size()));
    std::vector<std::pair<char, std::string>> ext;
    if (m.unix_mode) {
      std::string mode;
      Put16(mode, *m.unix_mode);
      ext.push_back({'\x50', mode});
    }
    std::string header;
    if (m.level <= 1) {
      std::string body = m.method;
      const std::string ext_bytes = m.level == 1 ? Extended(ext, 1) : std::string();
      // At level 1 this field counts the extended headers along with the packed data. At level 0
      // there are none, so a Unix mode is dropped.
      Put32(body, static_cast<uint32_t>(packed.size() + ext_bytes.size()));
      Put32(body, size);
      Put32(body, kDosTime);
      body += '\x20';
      body += static_cast<char>(m.level);
      body += static_cast<char>(m.name.size());
      body += m.name;
      Put16(body, crc);
      if (m.level == 1) {
        body += m.os;
        Put16(body, FirstSize(ext, 1));
      }
      // The sum and the size byte cover the body alone, so they are taken once it is complete and
      // before the extended headers follow.
      uint8_t sum = 0;
      for (const char c : body) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
      header += static_cast<char>(body.size());
      header += static_cast<char>(sum);
      header += body + ext_bytes;
    } else {
      // The name in its own extended header, a directory part in another.
      // A directory member's whole name is its directory part.
      const bool directory = m.method == "-lhd-" && m.name.find('|') == std::string::npos;
      // A symbolic link uses the same method, but the '|' in its name sends it down the path for
      // files.
      const size_t slash = directory ? m.name.size() - 1 : m.name.rfind('/');
      std::string dir = directory                    ? m.name + "/"
                        : slash == std::string::npos ? ""
                                                     : m.name.substr(0, slash + 1);
      // Directory parts are separated by the byte FFh in this header: "a/b.txt" is stored as "a"
      // and FFh here, and "b.txt" in the name header.
      for (char& c : dir) c = c == '/' ? '\xFF' : c;
      if (!directory) {
        ext.insert(ext.begin(),
                   {'\x01', slash == std::string::npos ? m.name : m.name.substr(slash + 1)});
      }
      if (!dir.empty()) ext.insert(ext.begin() + (directory ? 0 : 1), {'\x02', dir});
      // Its value is set once the whole header is laid out; some readers
      // refuse a level 2 header without it.
      if (m.header_crc) ext.insert(ext.begin(), {'\x00', std::string(2, '\0')});
      const std::string ext_bytes = Extended(ext, m.level);
      std::string body;
      body += m.method;
      Put32(body, static_cast<uint32_t>(packed.size()));
      Put32(body, size);
      Put32(body, kUnixTime);
      body += '\x20';
      body += static_cast<char>(m.level);
      Put16(body, crc);
      body += m.os;
      if (m.level == 2) {
        // The total includes its own 2 bytes and the 2 of the first extended size. The body is 22
        // bytes, so the header takes 26 plus the extended headers.
        const uint32_t total = static_cast<uint32_t>(2 + body.size() + 2 + ext_bytes.size());
        Put16(header, total);
        header += body;
        Put16(header, FirstSize(ext, 2));
      } else {
        // Here the 8 stands for the total and the first extended size, 4 bytes each, and the
        // leading 2 for the field holding 4, the width of the size fields.
        const uint32_t total = static_cast<uint32_t>(2 + body.size() + 8 + ext_bytes.size());
        Put16(header, 4);
        header += body;
        Put32(header, total);
        Put32(header, FirstSize(ext, 3));
      }
      if (m.header_crc) {
        const size_t at = header.size() + 1;  // after the first header's type
        header += ext_bytes;
        std::string header_crc;
        // The CRC is taken over the whole header while its own two bytes are still zero, and only
        // then written over them.
        Put16(header_crc, LhaCrc16(header));
        header.replace(at, 2, header_crc);
      } else {
        header += ext_bytes;
      }
    }
    out += header + packed;
  }
  out += '\0';
  return out;
}

std::string MacBinaryWrapped(const std::string& name, std::string_view data, int level) {
  std::string header(128, '\0');
  const auto put_be32 = [&header](size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) header[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  // The name has one length byte and must end before offset 65, where the type and creator go, so
  // it can have at most 63 bytes.
  header[1] = static_cast<char>(name.size());
  header.replace(2, name.size(), name);
  header.replace(65, 8, "TEXTttxt");
  put_be32(83, static_cast<uint32_t>(data.size()));
  // Mac OS counts seconds from 1904: 2082844800 before 1970.
  const uint32_t created = (level >= 2 ? kUnixTime : kDosTimeAsUnix) + 2082844800u;
  // The sum needs the unsigned 32-bit range: 1750000000 + 2082844800 is 3832844800.
  put_be32(91, created);
  put_be32(95, created);
  std::string out = header + std::string(data);
  // Rounds up to whole blocks of 128: 5 bytes of data make 133, padded to 256, while empty data
  // stays at 128.
  out.resize((out.size() + 127) / 128 * 128, '\0');
  return out;
}

LhaMember LhaDirectory(const std::string& name, int level) {
  LhaMember m;
  m.name = name;
  m.method = "-lhd-";
  m.level = level;
  return m;
}

LhaMember LhaSymlink(const std::string& name, const std::string& target, int level) {
  LhaMember m;
  m.name = name + "|" + target;
  m.method = "-lhd-";
  m.level = level;
  m.unix_mode = 0120777;
  return m;
}

}  // namespace mrl
