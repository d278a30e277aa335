// A file system that reaches only one directory tree: any path outside
// root (after "." and ".." are taken out, relative paths from the current
// directory) is refused with EACCES and lists, stats and opens as absent.
// For code run on hostile records, whose paths name any place on the host.
#pragma once

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/file_system.h"

namespace mrl {

class ConfinedFileSystem : public ForwardingFileSystem {
 public:
  ConfinedFileSystem(FileSystem& inner, std::filesystem::path root)
      : ForwardingFileSystem(inner), root_(std::filesystem::weakly_canonical(root)) {}

  bool Inside(const std::string& path) const {
    std::filesystem::path p(path);
    if (p.is_relative()) p = std::filesystem::current_path() / p;
    const std::filesystem::path relative = p.lexically_normal().lexically_relative(root_);
    return !relative.empty() && *relative.begin() != "..";
  }

  int Open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>* file) override {
    return Inside(path) ? inner_.Open(path, mode, file) : EACCES;
  }
  FileStatus Stat(const std::string& path) override {
    return Inside(path) ? inner_.Stat(path) : FileStatus{};
  }
  bool HasHiddenAttribute(const std::string& path) override {
    return Inside(path) && inner_.HasHiddenAttribute(path);
  }
  bool OnReadOnlyMount(const std::string& path) override {
    return Inside(path) && inner_.OnReadOnlyMount(path);
  }
  int ListDirectory(const std::string& path, std::vector<std::string>* names) override {
    return Inside(path) ? inner_.ListDirectory(path, names) : EACCES;
  }
  int Remove(const std::string& path) override {
    return Inside(path) ? inner_.Remove(path) : EACCES;
  }
  int Rename(const std::string& from, const std::string& to) override {
    return Inside(from) && Inside(to) ? inner_.Rename(from, to) : EACCES;
  }
  int MakeDirectory(const std::string& path) override {
    return Inside(path) ? inner_.MakeDirectory(path) : EACCES;
  }
  int RemoveDirectory(const std::string& path) override {
    return Inside(path) ? inner_.RemoveDirectory(path) : EACCES;
  }
  int SetCurrentDirectory(const std::string& path) override {
    return Inside(path) ? inner_.SetCurrentDirectory(path) : EACCES;
  }
  int SetPermissions(const std::string& path, uint32_t permissions) override {
    return Inside(path) ? inner_.SetPermissions(path, permissions) : EACCES;
  }
  int RealPath(const std::string& path, std::string* real) override {
    return Inside(path) ? inner_.RealPath(path, real) : EACCES;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace mrl
