// Whole files on the host for tests: read, write, list a tree, and records
// written and read back as their fixed-size bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mrl {

// The file's bytes; throws std::runtime_error when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);
// The file's bytes, or nothing when there is no such file.
std::optional<std::string> ReadFileIfExists(const std::filesystem::path& path);
// Replaces the file with `bytes`, making its directories first; throws
// std::runtime_error when it cannot be written.
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

// Every entry below `root`, as relative paths, sorted; links are listed
// and not followed.
std::vector<std::string> TreeOf(const std::string& root);

// The parts of an entry's state that TreeState records.
enum TreeStatePart : unsigned {
  kEntryMode = 1,   // type and permission bits
  kEntryLinks = 2,  // hard link count
  kEntrySize = 4,
  kEntryTime = 8,     // modification time, to the nanosecond
  kEntryBytes = 16,   // a file's bytes
  kEntryTarget = 32,  // a symbolic link's target
};
// Every entry below `root` (as TreeOf names it) with the parts of its state
// asked for: two calls compare equal when nothing of those changed between.
std::map<std::string, std::string> TreeState(const std::string& root, unsigned parts);

template <class R>
std::string RecordBytes(const R& r) {
  return std::string(reinterpret_cast<const char*>(r.bytes().data()), r.bytes().size());
}

template <class R>
void WriteRecordsTo(const std::filesystem::path& path, const std::vector<R>& records) {
  std::string bytes;
  for (const R& r : records) bytes += RecordBytes(r);
  WriteFileBytes(path, bytes);
}

// The whole records of a file, each read into a copy of `blank` (which
// gives the record's size and layout); *trailing_bytes gets what follows
// the last.
template <class R>
std::vector<R> ReadRecordsFrom(const std::filesystem::path& path, const R& blank,
                               size_t* trailing_bytes = nullptr) {
  const std::string bytes = ReadFileBytes(path);
  const size_t size = blank.bytes().size();
  std::vector<R> records(bytes.size() / size, blank);
  for (size_t i = 0; i < records.size(); ++i) {
    const char* from = bytes.data() + i * size;
    std::copy(from, from + size, reinterpret_cast<char*>(records[i].bytes().data()));
  }
  if (trailing_bytes != nullptr) *trailing_bytes = bytes.size() % size;
  return records;
}
template <class R>
std::vector<R> ReadRecordsFrom(const std::filesystem::path& path,
                               size_t* trailing_bytes = nullptr) {
  return ReadRecordsFrom(path, R(), trailing_bytes);
}

}  // namespace mrl
