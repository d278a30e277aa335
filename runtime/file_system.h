// The host's file system behind one narrow interface. Paths here are host
// paths; errors are errno values (0 = success). The DOS layer (dos.h) sits
// on top: programs name files through it, and use this interface directly
// only for host paths they already hold (a search's tree, the current
// directory). Tests wrap it to inject faults.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mrl {

struct FileStatus {
  bool exists = false;
  bool is_directory = false;  // following links
  bool is_regular = false;    // following links
  bool is_link = false;       // the entry itself is a symbolic link
  bool is_fifo = false;       // following links
  bool is_character_device = false;  // following links (a terminal is one)
  // The owner-write bit is clear. A read-only mount is a separate test
  // (OnReadOnlyMount), made only where an operation needs it.
  bool read_only = false;
  int64_t size = 0;
  int64_t mtime_ns = 0;       // last modification, ns since the epoch
  uint64_t device = 0;        // the file system it lies on
  uint64_t inode = 0;         // with device: the same file under two names
  uint32_t permissions = 0;   // host mode bits (07777), so a rewrite keeps them
  uint32_t owner = 0;         // host user and group ids, so a rewrite keeps them
  uint32_t group = 0;
};

class HostFile {
 public:
  virtual ~HostFile() = default;
  // Reads up to n bytes at the current position; *got may be short at the end.
  virtual int Read(void* buffer, size_t n, size_t* got) = 0;
  // Writes n bytes with one call; a short write sets *put < n.
  virtual int Write(const void* buffer, size_t n, size_t* put) = 0;
  virtual int Seek(int64_t position) = 0;
  virtual int Size(int64_t* size) = 0;
  virtual int Truncate() = 0;  // cut at the current position
  virtual int Close() = 0;
  // Forces written data to the medium (before a rename into place).
  virtual int Sync() { return 0; }
  // The open file's own status (what was opened, whatever its name now
  // names); ENOSYS where a file system cannot tell.
  virtual int Status(FileStatus* /*status*/) { return ENOSYS; }
};

enum class OpenMode {
  kRead,          // existing file, read only; never waits for a device or
                  // pipe, never takes a terminal
  kReadWrite,     // existing file, read and write, no locks; never waits
                  // for a device or pipe, never takes a terminal
  kCreate,        // create or truncate, read and write
  kAppend,        // existing file, writes go to its end
  kWrite,         // existing file, write only, from its start, nothing cut;
                  // a pipe without a reader fails (ENXIO) rather than wait;
                  // never takes a terminal
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int Open(const std::string& path, OpenMode mode,
                   std::unique_ptr<HostFile>* file) = 0;
  // One lstat (and a stat through a link): no attribute beyond the mode.
  virtual FileStatus Stat(const std::string& path) = 0;
  // The DOS hidden bit stored in the entry's user.DOSATTRIB.
  virtual bool HasHiddenAttribute(const std::string& /*path*/) { return false; }
  // The entry lies on a file system mounted read-only.
  virtual bool OnReadOnlyMount(const std::string& /*path*/) { return false; }
  // Entry names of a directory without "." and "..", in the host's order.
  virtual int ListDirectory(const std::string& path,
                            std::vector<std::string>* names) = 0;
  virtual int Remove(const std::string& path) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int MakeDirectory(const std::string& path) = 0;
  // An empty directory.
  virtual int RemoveDirectory(const std::string& /*path*/) { return ENOTSUP; }
  virtual int GetCurrentDirectory(std::string* path) = 0;
  virtual int SetCurrentDirectory(const std::string& path) = 0;
  // Host mode bits of an existing entry; fakes may ignore them.
  virtual int SetPermissions(const std::string& /*path*/, uint32_t /*permissions*/) {
    return 0;
  }
  // Host owner and group of an existing entry (a link itself when it is
  // one); fakes may ignore them.
  virtual int SetOwner(const std::string& /*path*/, uint32_t /*owner*/, uint32_t /*group*/) {
    return 0;
  }
  // The text of a symbolic link.
  virtual int ReadLink(const std::string& /*path*/, std::string* /*target*/) { return EINVAL; }
  // The canonical absolute path of an existing entry (links resolved), so a
  // drive's directory can be matched against the current directory.
  virtual int RealPath(const std::string& path, std::string* real) {
    *real = path;
    return 0;
  }
};

FileSystem& RealFileSystem();

// The directory holding a host path ("." for a bare name).
std::string HostParent(const std::string& host_path);

// Passes every call to another file system; tests override what they need.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}
  int Open(const std::string& path, OpenMode mode,
           std::unique_ptr<HostFile>* file) override {
    return inner_.Open(path, mode, file);
  }
  FileStatus Stat(const std::string& path) override { return inner_.Stat(path); }
  bool HasHiddenAttribute(const std::string& path) override {
    return inner_.HasHiddenAttribute(path);
  }
  bool OnReadOnlyMount(const std::string& path) override { return inner_.OnReadOnlyMount(path); }
  int ListDirectory(const std::string& path, std::vector<std::string>* names) override {
    return inner_.ListDirectory(path, names);
  }
  int Remove(const std::string& path) override { return inner_.Remove(path); }
  int Rename(const std::string& from, const std::string& to) override {
    return inner_.Rename(from, to);
  }
  int MakeDirectory(const std::string& path) override { return inner_.MakeDirectory(path); }
  int RemoveDirectory(const std::string& path) override { return inner_.RemoveDirectory(path); }
  int GetCurrentDirectory(std::string* path) override {
    return inner_.GetCurrentDirectory(path);
  }
  int SetCurrentDirectory(const std::string& path) override {
    return inner_.SetCurrentDirectory(path);
  }
  int SetPermissions(const std::string& path, uint32_t permissions) override {
    return inner_.SetPermissions(path, permissions);
  }
  int SetOwner(const std::string& path, uint32_t owner, uint32_t group) override {
    return inner_.SetOwner(path, owner, group);
  }
  int ReadLink(const std::string& path, std::string* target) override {
    return inner_.ReadLink(path, target);
  }
  int RealPath(const std::string& path, std::string* real) override {
    return inner_.RealPath(path, real);
  }

 protected:
  FileSystem& inner_;
};

}  // namespace mrl
