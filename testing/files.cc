/*
 * Reads and writes whole files and takes snapshots of directory trees, so that tests can compare
 * what is on disk before and after a run. ReadFileBytes turns the empty result of ReadFileIfExists
 * into an exception, and TreeState builds on TreeOf for the names and on ReadFileBytes for
 * contents. Links are examined with lstat, as entries in their own right.
 */
#include "testing/files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

namespace mrl {

namespace fs = std::filesystem;

std::string ReadFileBytes(const fs::path& path) {
  std::optional<std::string> bytes = ReadFileIfExists(path);
  if (!bytes) throw std::runtime_error("cannot read " + path.string());
  return *bytes;
}

std::optional<std::string> ReadFileIfExists(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // An empty file gives an empty string, which stays distinct from nullopt.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const fs::path& path, std::string_view bytes) {
  // A bare file name has an empty parent path, which must not reach create_directories.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only then is still caught by the check
  // below.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> TreeOf(const std::string& root) {
  std::vector<std::string> entries;
  std::function<void(const std::string&)> walk = [&](const std::string& relative) {
    const std::string dir = relative.empty() ? root : root + "/" + relative;
    DIR* handle = opendir(dir.c_str());
    // A directory that cannot be opened adds no children; for the root this means an empty list.
    if (handle == nullptr) return;
    while (dirent* entry = readdir(handle)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string child = relative.empty() ? name : relative + "/" + name;
      entries.push_back(child);
      struct stat st;
      // lstat reports a link to a directory as a link, so the walk cannot leave the tree or loop.
      if (lstat((root + "/" + child).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) walk(child);
    }
    closedir(handle);
  };
  walk("");
  // readdir promises no order, and comparisons need a stable one.
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::map<std::string, std::string> TreeState(const std::string& root, unsigned parts) {
  std::map<std::string, std::string> state;
  for (const std::string& relative : TreeOf(root)) {
    const std::string path = root + "/" + relative;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    std::string text;
    if (parts & kEntryMode) text += std::to_string(st.st_mode) + " ";
    if (parts & kEntryLinks) text += std::to_string(st.st_nlink) + " ";
    if (parts & kEntrySize) text += std::to_string(st.st_size) + " ";
    if (parts & kEntryTime) {
      text += std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " ";
    }
    // Only regular files are read; one that cannot be opened makes the whole call throw.
    if ((parts & kEntryBytes) && S_ISREG(st.st_mode)) text += "\n" + ReadFileBytes(path);
    if ((parts & kEntryTarget) && S_ISLNK(st.st_mode))
      text += "\n" + std::filesystem::read_symlink(path).string();
    state[relative] = text;
  }
  return state;
}

}  // namespace mrl
