/*
 * Reads an archive through one descriptor and turns down reads and seeks once the deadline has
 * passed. Read and Seek share the descriptor's file position, while ReadAt leaves it alone. The
 * clock is consulted before a call starts, so a system call already under way is not interrupted.
 */
#include "archivers/archive_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mrl {

int ArchiveSource::OpenFile(const std::string& path, std::string* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    *error = "cannot open archive " + path + ": " + std::strerror(errno);
    return -1;
  }
  // Checking the open descriptor, not the path, ties the answer to the very file that will be
  // read.
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *error = "archive " + path + " is not a regular file";
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool ArchiveSource::PastDeadline() {
  // Once set, the flag stays set, so later calls need no clock.
  if (!timed_out_ && SteadyClock::now() >= deadline_) timed_out_ = true;
  return timed_out_;
}

ssize_t ArchiveSource::Read(void* buffer, size_t size) {
  if (PastDeadline()) {
    errno = ETIMEDOUT;
    return -1;
  }
  ssize_t got;
  do {
    got = read(fd_, buffer, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

bool ArchiveSource::ReadAt(int64_t offset, void* buffer, size_t size) {
  if (PastDeadline()) return false;
  auto* bytes = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(fd_, bytes + done, size - done,
                              static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    // Zero means end of file: asking for 10 bytes with 6 left reads 6, then 0, and returns false
    // with the buffer partly filled.
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

int64_t ArchiveSource::Seek(int64_t offset, int whence) {
  if (PastDeadline()) {
    errno = ETIMEDOUT;
    return -1;
  }
  return lseek(fd_, static_cast<off_t>(offset), whence);
}

int64_t ArchiveSource::Size() const {
  struct stat st;
  return fstat(fd_, &st) == 0 ? st.st_size : 0;
}

}  // namespace mrl
