// import_floor [--opens] DIR AREAS: the least an import of
// import_bench_tree's BBS must do, as a bound for MORLEND's time. Per area
// it reads the .DIR file's names and the listing, each with one read; per
// listed entry it makes only these calls: stat the upload, then for a new
// one open, read and close one USERS.DAT record and append one .DIR record;
// and one log line for every entry. No screen, no checks beyond what a call
// returns. --opens adds the upload's two opens of an import (the existence
// test opens and closes it, the entry opens it for its size), so the floor
// makes every open MORLEND must make.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "bbsfiles/layout.h"

namespace {

// The record sizes of the tree's layout, told by RENEGADE.DAT's size, and
// buffers that hold any layout's.
size_t kEntrySize = 146;
size_t kUserSize = 1567;
constexpr size_t kEntryMax = 256;
constexpr size_t kUserMax = 2048;

std::string ReadWhole(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    bytes.resize(static_cast<size_t>(st.st_size));
    const ssize_t got = ::read(fd, bytes.data(), bytes.size());
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  }
  ::close(fd);
  return bytes;
}

void Put(int fd, const std::string& text) {
  if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const bool opens = argc == 4 && std::strcmp(argv[1], "--opens") == 0;
  if (argc != 3 + (opens ? 1 : 0) || std::atoi(argv[argc - 1]) < 1) {
    std::fprintf(stderr, "usage: import_floor [--opens] DIR AREAS\n");
    return 2;
  }
  const std::string root = argv[argc - 2];
  const int areas = std::atoi(argv[argc - 1]);
  struct stat system;
  if (::stat((root + "/RENEGADE.DAT").c_str(), &system) == 0) {
    if (const mrl::Layout* layout =
            mrl::LayoutOfSystemSize(static_cast<uint64_t>(system.st_size))) {
      kEntrySize = layout->entry.size;
      kUserSize = layout->user.size;
    }
  }
  const std::string users = root + "/DATA/USERS.DAT";
  const int log =
      ::open((root + "/MORLEND.LOG").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (log < 0) return 1;
  long imported = 0;
  for (int a = 1; a <= areas; ++a) {
    char area[16];
    std::snprintf(area, sizeof area, "A%02d", a);
    const std::string dir_path = root + "/DATA/" + area + ".DIR";
    const std::string downloads = root + "/FILES/" + area + "/";
    std::unordered_set<std::string> known;
    const std::string dir_bytes = ReadWhole(dir_path);
    for (size_t at = 0; at + kEntrySize <= dir_bytes.size(); at += kEntrySize) {
      known.insert(dir_bytes.substr(at + 1, static_cast<unsigned char>(dir_bytes[at])));
    }
    const int dir = ::open(dir_path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (dir < 0) return 1;
    const std::string listing = ReadWhole(downloads + "FILES.BBS");
    size_t line = 0;
    while (line < listing.size()) {
      size_t end = listing.find('\r', line);
      if (end == std::string::npos) end = listing.size();
      const std::string text = listing.substr(line, end - line);
      line = end + 2;
      const std::string name = text.substr(0, text.find(' '));
      if (known.count(name) != 0) {
        Put(log, "- 12:00:00  Failed  " + name + " is a duplicate.\r\n");
        continue;
      }
      const std::string upload = downloads + name;
      struct stat st;
      if (opens) {
        const int exists = ::open(upload.c_str(), O_RDWR | O_CLOEXEC);
        if (exists >= 0) ::close(exists);
        const int measured = exists >= 0 ? ::open(upload.c_str(), O_RDWR | O_CLOEXEC) : -1;
        const bool ok = measured >= 0 && ::fstat(measured, &st) == 0;
        if (measured >= 0) ::close(measured);
        if (!ok) {
          Put(log, "- 12:00:00  Failed   " + name + " does not exist.\r\n");
          continue;
        }
      } else if (::stat(upload.c_str(), &st) != 0) {
        Put(log, "- 12:00:00  Failed   " + name + " does not exist.\r\n");
        continue;
      }
      char user[kUserMax];
      const int fd = ::open(users.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || ::pread(fd, user, kUserSize, kUserSize) != static_cast<ssize_t>(kUserSize))
        return 1;
      ::close(fd);
      char record[kEntryMax] = {};
      record[0] = static_cast<char>(name.size());
      std::memcpy(record + 1, name.data(), name.size());
      std::memcpy(record + 100, user + 1, 36);
      if (::write(dir, record, kEntrySize) != static_cast<ssize_t>(kEntrySize)) return 1;
      Put(log, "+ 12:00:00  Processed " + name + "  " + std::to_string(st.st_size) +
                   " bytes in   " + area + "\r\n");
      ++imported;
    }
    ::close(dir);
  }
  ::close(log);
  std::printf("%ld file(s) imported\n", imported);
  return 0;
}
