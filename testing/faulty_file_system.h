// A file system for tests that fails on demand, to simulate a full disk
// or a file that cannot be opened.
#pragma once

#include <cerrno>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "runtime/file_system.h"

namespace mrl {

class FaultyFileSystem : public ForwardingFileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}

  // Write calls after the first n successful ones fail with ENOSPC, writing nothing.
  void FailWritesAfter(int64_t n) { writes_left_ = n; }
  // Once budget bytes are written in all, a write puts only what still fits
  // and fails with ENOSPC, as a full disk does.
  void LimitBytesWritten(int64_t budget) { byte_budget_ = budget; }
  // Open of this path (exact, or any path ending in "/" + path) fails with err.
  void FailOpen(std::string path, int err) { open_failures_[std::move(path)] = err; }
  // Fsync and rename fail with err (0 clears).
  void FailSync(int err) { sync_error_ = err; }
  void FailRename(int err) { rename_error_ = err; }
  void Heal() {
    writes_left_ = kUnlimited;
    byte_budget_ = kUnlimited;
    open_failures_.clear();
    sync_error_ = 0;
    rename_error_ = 0;
  }

  int64_t write_calls() const { return write_calls_; }
  int64_t bytes_written() const { return bytes_written_; }

  int Open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>* file) override {
    for (const auto& [failing, err] : open_failures_) {
      if (path == failing ||
          (path.size() > failing.size() &&
           path.compare(path.size() - failing.size(), failing.size(), failing) == 0 &&
           path[path.size() - failing.size() - 1] == '/')) {
        return err;
      }
    }
    std::unique_ptr<HostFile> inner_file;
    if (const int err = inner_.Open(path, mode, &inner_file); err != 0) return err;
    *file = std::make_unique<FaultyFile>(*this, std::move(inner_file));
    return 0;
  }

  int Rename(const std::string& from, const std::string& to) override {
    if (rename_error_ != 0) return rename_error_;
    return inner_.Rename(from, to);
  }

 private:
  static constexpr int64_t kUnlimited = std::numeric_limits<int64_t>::max();

  class FaultyFile : public HostFile {
   public:
    FaultyFile(FaultyFileSystem& owner, std::unique_ptr<HostFile> inner)
        : owner_(owner), inner_(std::move(inner)) {}
    int Read(void* buffer, size_t n, size_t* got) override { return inner_->Read(buffer, n, got); }
    int Write(const void* buffer, size_t n, size_t* put) override {
      *put = 0;
      ++owner_.write_calls_;
      if (owner_.writes_left_ <= 0) return ENOSPC;
      size_t allowed = n;
      const int64_t room = owner_.byte_budget_ - owner_.bytes_written_;
      if (room < static_cast<int64_t>(n)) allowed = room > 0 ? static_cast<size_t>(room) : 0;
      int err = 0;
      if (allowed > 0) {
        err = inner_->Write(buffer, allowed, put);
        owner_.bytes_written_ += static_cast<int64_t>(*put);
      }
      if (err != 0) return err;
      if (allowed < n) return ENOSPC;
      if (owner_.writes_left_ != kUnlimited) --owner_.writes_left_;
      return 0;
    }
    int Seek(int64_t position) override { return inner_->Seek(position); }
    int Size(int64_t* size) override { return inner_->Size(size); }
    int Status(FileStatus* status) override { return inner_->Status(status); }
    int Truncate() override { return inner_->Truncate(); }
    int Close() override { return inner_->Close(); }
    int Sync() override {
      if (owner_.sync_error_ != 0) return owner_.sync_error_;
      return inner_->Sync();
    }

   private:
    FaultyFileSystem& owner_;
    std::unique_ptr<HostFile> inner_;
  };

  int64_t writes_left_ = kUnlimited;
  int64_t byte_budget_ = kUnlimited;
  std::map<std::string, int> open_failures_;
  int sync_error_ = 0;
  int rename_error_ = 0;
  int64_t write_calls_ = 0;
  int64_t bytes_written_ = 0;
};

}  // namespace mrl
