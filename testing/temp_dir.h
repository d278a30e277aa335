// A scratch directory under /tmp for a test, removed with everything in it
// (read-only parts included) when the test ends.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "testing/files.h"

namespace mrl {

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/mrl-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    char real[PATH_MAX];
    path_ = realpath(pattern, real) != nullptr ? real : pattern;
  }
  ~TempDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Give back the write bits a test took away, or the removal fails.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
      }
    }
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string Join(const std::string& relative) const { return path_ + "/" + relative; }

  void MakeDir(const std::string& relative) const {
    std::filesystem::create_directories(Join(relative));
  }
  void WriteFile(const std::string& relative, const std::string& content) const {
    WriteFileBytes(Join(relative), content);
  }
  // A missing file reads as empty.
  std::string ReadFile(const std::string& relative) const {
    return ReadFileIfExists(Join(relative)).value_or("");
  }
  bool Exists(const std::string& relative) const {
    struct stat st;
    return lstat(Join(relative).c_str(), &st) == 0;
  }
  void Chmod(const std::string& relative, mode_t mode) const {
    if (chmod(Join(relative).c_str(), mode) != 0) throw std::runtime_error("chmod failed");
  }

 private:
  std::string path_;
};

// Restores the process's current directory when a test changed it.
class CurrentDirectoryGuard {
 public:
  CurrentDirectoryGuard() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) != nullptr) saved_ = buffer;
  }
  ~CurrentDirectoryGuard() {
    if (!saved_.empty() && chdir(saved_.c_str()) != 0) {
      // Nothing sensible left to do in a destructor.
    }
  }

 private:
  std::string saved_;
};

}  // namespace mrl
