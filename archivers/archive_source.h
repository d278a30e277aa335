// The upload as the readers see it: a regular file read through one
// descriptor, every read, skip and seek checked against the deadline, so
// a crafted archive cannot keep a reader busy past it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace mrl {

using SteadyClock = std::chrono::steady_clock;

class ArchiveSource {
 public:
  ArchiveSource(int fd, SteadyClock::time_point deadline) : fd_(fd), deadline_(deadline) {}

  // Opens `path` as a regular file; O_NONBLOCK keeps a FIFO from blocking
  // the open. -1 and `error` set otherwise.
  static int OpenFile(const std::string& path, std::string* error);

  SteadyClock::time_point deadline() const { return deadline_; }
  bool timed_out() const { return timed_out_ || SteadyClock::now() >= deadline_; }
  // True (and noted) once the deadline has passed.
  bool PastDeadline();

  // -1 with errno set on failure (ETIMEDOUT past the deadline).
  ssize_t Read(void* buffer, size_t size);
  // Reads exactly `size` bytes at `offset`; false when the file is shorter.
  bool ReadAt(int64_t offset, void* buffer, size_t size);
  int64_t Seek(int64_t offset, int whence);
  int64_t Size() const;

 private:
  int fd_;
  SteadyClock::time_point deadline_;
  bool timed_out_ = false;
};

}  // namespace mrl
