// The host file a record or text file holds while it is open: closed when
// the holder goes or opens again, and at hand only while open.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "runtime/error.h"
#include "runtime/file_system.h"

namespace mrl {

class FileHandle {
 public:
  FileHandle() = default;
  ~FileHandle() { Drop(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool is_open() const { return file_ != nullptr; }
  explicit operator bool() const { return is_open(); }
  HostFile* operator->() const { return file_.get(); }

  // Holds the file, closing any held before.
  void Hold(std::unique_ptr<HostFile> file) {
    Drop();
    file_ = std::move(file);
  }
  // Closes the file held, if any, whatever the close gives.
  void Drop() {
    if (file_) Close();
  }
  // Closes the file held (there must be one); the host's errno, 0 closed.
  int Close() {
    const int err = file_->Close();
    file_.reset();
    return err;
  }
  // Raises failure 103 (file not open) on the holder's name when closed.
  void Require(const std::string& name, SourceLocation where) const {
    if (!file_) RaiseOn(name, dos::kFileNotOpen, where);
  }

 private:
  std::unique_ptr<HostFile> file_;
};

}  // namespace mrl
