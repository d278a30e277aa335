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
  bool is_directory = false;         // following links
  bool is_regular = false;           // following links
  bool is_link = false;              // the entry itself is a symbolic link
  bool is_fifo = false;              // following links
  bool is_character_device = false;  // following links (a terminal is one)
  // The owner-write bit is clear. A read-only mount is a separate test
  // (OnReadOnlyMount), made only where an operation needs it.
  bool read_only = false;
  int64_t size = 0;
  int64_t mtime_ns = 0;      // last modification, ns since the epoch
  uint64_t device = 0;       // the file system it lies on
  uint64_t inode = 0;        // with device: the same file under two names
  uint32_t permissions = 0;  // host mode bits (07777), so a rewrite keeps them
  uint32_t owner = 0;        // host user and group ids, so a rewrite keeps them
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

// Tells which watched directories had entries added, removed or renamed,
// so that what a program keeps of their names is dropped as soon as it may
// no longer hold, and kept, however recent the directory's last change,
// while it does. A directory whose changes the host cannot all report (a
// file system shared over a network, where another machine's changes go
// unseen) is listed but not watched.
class DirectoryWatcher {
 public:
  virtual ~DirectoryWatcher() = default;
  // Lists the directory path as FileSystem::ListDirectory does, watched
  // from before the listing on. *status: the status of the directory
  // listed, taken before its names. *watch: the watch's number, or -1 when
  // the directory is not watched (its changes cannot all be told, or no
  // watch is left); the names are listed all the same. Returns 0 or errno.
  virtual int ListAndWatch(const std::string& path, std::vector<std::string>* names,
                           FileStatus* status, int* watch) = 0;
  // Ends a watch; one that ended by itself (its directory gone) is no fault.
  virtual void Unwatch(int watch) = 0;
  // Adds to *changed the watches whose directory changed since the last
  // call, or went away (such a watch has ended). False when the host lost
  // changes: every watch is then to be taken as changed.
  virtual bool TakeChanged(std::vector<int>* changed) = 0;
};

enum class OpenMode {
  kRead,         // existing file, read only; never waits for a device or
                 // pipe, never takes a terminal
  kReadNotLink,  // as kRead, but a name that is itself a link fails (ELOOP)
  kReadWrite,    // existing file, read and write, no locks; never waits
                 // for a device or pipe, never takes a terminal
  kCreate,       // create or truncate, read and write
  kAppend,       // existing file, writes go to its end
  kWrite,        // existing file, write only, from its start, nothing cut;
                 // a pipe without a reader fails (ENXIO) rather than wait;
                 // never takes a terminal
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int Open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>* file) = 0;
  // One lstat (and a stat through a link): no attribute beyond the mode.
  virtual FileStatus Stat(const std::string& path) = 0;
  // The DOS hidden bit stored in the entry's user.DOSATTRIB.
  virtual bool HasHiddenAttribute(const std::string& /*path*/) { return false; }
  // The entry lies on a file system mounted read-only.
  virtual bool OnReadOnlyMount(const std::string& /*path*/) { return false; }
  // Entry names of a directory without "." and "..", in the host's order.
  virtual int ListDirectory(const std::string& path, std::vector<std::string>* names) = 0;
  // A new watcher of directories, or null where there is none. A wrapper
  // does not hand on its inner one: the watcher names host paths as they
  // are.
  virtual std::unique_ptr<DirectoryWatcher> NewDirectoryWatcher() { return nullptr; }
  virtual int Remove(const std::string& path) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int MakeDirectory(const std::string& path) = 0;
  // An empty directory.
  virtual int RemoveDirectory(const std::string& /*path*/) { return ENOTSUP; }
  virtual int GetCurrentDirectory(std::string* path) = 0;
  virtual int SetCurrentDirectory(const std::string& path) = 0;
  // Host mode bits of an existing entry; fakes may ignore them.
  virtual int SetPermissions(const std::string& /*path*/, uint32_t /*permissions*/) { return 0; }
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
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>* file) override {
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
  int GetCurrentDirectory(std::string* path) override { return inner_.GetCurrentDirectory(path); }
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
