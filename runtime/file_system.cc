#include "runtime/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <linux/magic.h>

namespace mrl {

std::string HostParent(const std::string& host_path) {
  std::string path = host_path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace {

constexpr uint32_t kDosHiddenBit = 0x02;

uint32_t LittleEndian32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The DOS attribute bits held in a user.DOSATTRIB value. Samba stores a hex
// text ("0x22"), and newer versions follow it (or an empty text) with a
// binary block: after the NUL, aligned to 2, a 16-bit version and level,
// then, aligned to 4, the attributes (version 1) or valid flags and the
// attributes (later versions). A value of up to 4 bytes without the text is
// taken as the attribute number itself (what `setfattr -v 0x02` stores).
bool ParseDosAttrib(const unsigned char* value, size_t size, uint32_t* attributes) {
  if (size >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
    uint32_t bits = 0;
    size_t i = 2;
    bool any = false;
    for (; i < size && value[i] != 0; ++i) {
      const unsigned char c = value[i];
      int digit;
      if (c >= '0' && c <= '9')
        digit = c - '0';
      else if (c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
      else
        break;
      bits = bits << 4 | static_cast<uint32_t>(digit);
      any = true;
    }
    if (any) {
      *attributes = bits;
      return true;
    }
    return false;
  }
  if (size > 0 && size <= 4) {
    uint32_t bits = 0;
    for (size_t i = size; i-- > 0;) bits = bits << 8 | value[i];
    *attributes = bits;
    return true;
  }
  const void* nul = std::memchr(value, 0, size);
  if (nul == nullptr) return false;
  size_t at = static_cast<size_t>(static_cast<const unsigned char*>(nul) - value) + 1;
  at = (at + 1) & ~size_t{1};
  if (at + 4 > size) return false;
  const unsigned version = value[at] | static_cast<unsigned>(value[at + 1]) << 8;
  at += 4;
  at = (at + 3) & ~size_t{3};
  if (version == 1) {
    if (at + 4 > size) return false;
    *attributes = LittleEndian32(value + at);
    return true;
  }
  if (version >= 2 && version <= 5) {
    if (at + 8 > size) return false;
    *attributes = LittleEndian32(value + at + 4);
    return true;
  }
  return false;
}

bool HasDosHiddenBit(const std::string& path) {
  unsigned char value[256];
  ssize_t got;
  do {
    got = getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return false;
  uint32_t attributes = 0;
  return ParseDosAttrib(value, static_cast<size_t>(got), &attributes) &&
         (attributes & kDosHiddenBit) != 0;
}

FileStatus StatusOf(const struct stat& st) {
  FileStatus status;
  status.exists = true;
  status.is_directory = S_ISDIR(st.st_mode);
  status.is_regular = S_ISREG(st.st_mode);
  status.is_fifo = S_ISFIFO(st.st_mode);
  status.is_character_device = S_ISCHR(st.st_mode);
  status.size = st.st_size;
  status.permissions = static_cast<uint32_t>(st.st_mode & 07777);
  status.owner = static_cast<uint32_t>(st.st_uid);
  status.group = static_cast<uint32_t>(st.st_gid);
  status.inode = static_cast<uint64_t>(st.st_ino);
  status.read_only = (st.st_mode & S_IWUSR) == 0;
  status.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  status.device = static_cast<uint64_t>(st.st_dev);
  return status;
}

// Reads and writes at a position kept here (pread, pwrite), so a seek is
// no host call; a file opened for appending writes at its end.
class PosixFile : public HostFile {
 public:
  PosixFile(int fd, bool append) : fd_(fd), append_(append) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  int Read(void* buffer, size_t n, size_t* got) override {
    *got = 0;
    status_size_ = -1;
    for (;;) {
      const ssize_t r = ::pread(fd_, buffer, n, static_cast<off_t>(offset_));
      if (r >= 0) {
        *got = static_cast<size_t>(r);
        offset_ += r;
        return 0;
      }
      if (errno != EINTR) return errno;
    }
  }

  // Completes a write the kernel cut short (a signal, a pipe) and retries
  // interrupted calls; stops at the first error, which is then reported.
  int Write(const void* buffer, size_t n, size_t* put) override {
    *put = 0;
    status_size_ = -1;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    while (*put < n) {
      const ssize_t w = append_
                            ? ::write(fd_, bytes + *put, n - *put)
                            : ::pwrite(fd_, bytes + *put, n - *put, static_cast<off_t>(offset_));
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (w == 0) return ENOSPC;
      *put += static_cast<size_t>(w);
      offset_ += w;
    }
    return 0;
  }

  int Seek(int64_t position) override {
    if (position < 0) return EINVAL;
    offset_ = position;
    return 0;
  }

  int Size(int64_t* size) override {
    if (status_size_ >= 0) {
      // Asked right after the file's own status, with nothing done to it
      // between: that status's size.
      *size = status_size_;
      status_size_ = -1;
      return 0;
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0) return errno;
    *size = st.st_size;
    return 0;
  }

  int Status(FileStatus* status) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return errno;
    *status = StatusOf(st);
    status_size_ = status->size;
    return 0;
  }

  int Truncate() override {
    status_size_ = -1;
    int r;
    do {
      r = ::ftruncate(fd_, static_cast<off_t>(offset_));
    } while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
  }

  int Close() override {
    if (fd_ < 0) return EBADF;
    const int r = ::close(fd_);
    fd_ = -1;
    // After EINTR the descriptor is gone on Linux; retrying could close another.
    return r == 0 || errno == EINTR ? 0 : errno;
  }

  int Sync() override {
    int r;
    do {
      r = ::fsync(fd_);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : errno;
  }

 private:
  int fd_;
  bool append_;
  int64_t offset_ = 0;
  int64_t status_size_ = -1;  // from Status(), until the next operation
};

int OpenFile(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Names of an open directory without "." and ".."; closes it.
int ListOpenDirectory(DIR* dir, std::vector<std::string>* names) {
  names->clear();
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  const int err = errno;
  ::closedir(dir);
  return err;
}

// File systems whose every change, by whatever process on this machine,
// inotify reports: local ones. A network file system does not report
// another machine's changes, nor can a FUSE one be relied on to.
bool ReportsEveryChange(int dir_fd) {
  struct statfs fs;
  if (::fstatfs(dir_fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC: return true;
    default: return false;
  }
}

class InotifyWatcher : public DirectoryWatcher {
 public:
  explicit InotifyWatcher(int fd) : fd_(fd) {}
  ~InotifyWatcher() override { ::close(fd_); }

  int ListAndWatch(const std::string& path, std::vector<std::string>* names, FileStatus* status,
                   int* watch) override {
    *watch = -1;
    names->clear();
    const int dir_fd = OpenFile(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return errno;
    struct stat st;
    DIR* dir = ::fstat(dir_fd, &st) == 0 ? ::fdopendir(dir_fd) : nullptr;
    if (dir == nullptr) {
      const int err = errno;
      ::close(dir_fd);
      return err;
    }
    *status = StatusOf(st);
    if (ReportsEveryChange(dir_fd)) {
      // Through the open directory, so the watch is on what is listed even
      // should the path name another directory meanwhile.
      const std::string opened = "/proc/self/fd/" + std::to_string(dir_fd);
      *watch = ::inotify_add_watch(fd_, opened.c_str(), kEvents);  // -1 when it fails
    }
    const int err = ListOpenDirectory(dir, names);
    if (err != 0 && *watch >= 0) {
      Unwatch(*watch);
      *watch = -1;
    }
    return err;
  }

  void Unwatch(int watch) override { ::inotify_rm_watch(fd_, watch); }

  bool TakeChanged(std::vector<int>* changed) override {
    alignas(struct inotify_event) char buffer[4096];
    bool complete = true;
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) break;
      if (got <= 0) return false;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
        if ((event->mask & IN_Q_OVERFLOW) != 0) complete = false;
        if (event->wd >= 0) changed->push_back(event->wd);
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      }
    }
    return complete;
  }

 private:
  // Changes of the entries' names and of the directory itself; the watch
  // ends (IN_IGNORED) by itself when the directory goes.
  static constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                      IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  int fd_;
};

class PosixFileSystem : public FileSystem {
 public:
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>* file) override {
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kRead: flags |= O_RDONLY | O_NONBLOCK | O_NOCTTY; break;
      case OpenMode::kReadNotLink: flags |= O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW; break;
      case OpenMode::kReadWrite: flags |= O_RDWR | O_NONBLOCK | O_NOCTTY; break;
      case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
      case OpenMode::kAppend: flags |= O_WRONLY | O_APPEND; break;
      case OpenMode::kWrite: flags |= O_WRONLY | O_NOCTTY | O_NONBLOCK; break;
    }
    const int fd = OpenFile(path, flags);
    if (fd < 0) return errno;
    // Opened without waiting for a pipe's reader; written with waits.
    if (mode == OpenMode::kWrite && ::fcntl(fd, F_SETFL, O_WRONLY) != 0) {
      const int err = errno;
      ::close(fd);
      return err;
    }
    // Appends and straight writes go with write(): a pipe or a device has no position.
    *file = std::make_unique<PosixFile>(fd, mode == OpenMode::kAppend || mode == OpenMode::kWrite);
    return 0;
  }

  FileStatus Stat(const std::string& path) override {
    FileStatus status;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return status;
    status.exists = true;
    status.is_link = S_ISLNK(st.st_mode);
    if (status.is_link && ::stat(path.c_str(), &st) != 0) return status;  // dangling
    const bool is_link = status.is_link;
    status = StatusOf(st);
    status.is_link = is_link;
    return status;
  }

  bool HasHiddenAttribute(const std::string& path) override { return HasDosHiddenBit(path); }

  bool OnReadOnlyMount(const std::string& path) override {
    struct statvfs vfs;
    return ::statvfs(path.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
  }

  int ListDirectory(const std::string& path, std::vector<std::string>* names) override {
    names->clear();
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return errno;
    return ListOpenDirectory(dir, names);
  }

  std::unique_ptr<DirectoryWatcher> NewDirectoryWatcher() override {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<InotifyWatcher>(fd);
  }

  int Remove(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

  int Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }

  int MakeDirectory(const std::string& path) override {
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
  }

  int RemoveDirectory(const std::string& path) override {
    return ::rmdir(path.c_str()) == 0 ? 0 : errno;
  }

  int GetCurrentDirectory(std::string* path) override {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return errno;
    *path = buffer;
    return 0;
  }

  int SetCurrentDirectory(const std::string& path) override {
    return ::chdir(path.c_str()) == 0 ? 0 : errno;
  }

  int SetPermissions(const std::string& path, uint32_t permissions) override {
    return ::chmod(path.c_str(), static_cast<mode_t>(permissions & 07777)) == 0 ? 0 : errno;
  }

  int SetOwner(const std::string& path, uint32_t owner, uint32_t group) override {
    return ::lchown(path.c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0
               ? 0
               : errno;
  }

  int ReadLink(const std::string& path, std::string* target) override {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (n < 0) return errno;
    if (static_cast<size_t>(n) == sizeof buffer) return ENAMETOOLONG;
    target->assign(buffer, static_cast<size_t>(n));
    return 0;
  }

  int RealPath(const std::string& path, std::string* real) override {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return errno;
    *real = resolved;
    std::free(resolved);
    return 0;
  }
};

}  // namespace

FileSystem& RealFileSystem() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace mrl
