/*
 * Claims a directory for one process at a time. Take opens the directory, tries the lock without
 * waiting and hands the open descriptor to a RunLock, whose destructor gives it up; when the lock
 * is held elsewhere, FindHolder looks for the holder's name. The LockBbsDirectory overloads turn
 * Take's errno into a message on stderr, so the caller must keep the returned pointer for as long
 * as it needs the directory.
 */
#include "runtime/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace mrl {
namespace {

// The process holding a flock on the file (dev, ino), from Linux's
// /proc/locks ("1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF").
std::string FindHolder(dev_t dev, ino_t ino) {
  std::ifstream locks("/proc/locks");
  char wanted[64];
  // Built in the form the kernel prints, so a plain string compare finds the entry: major 8, minor
  // 1 and inode 5678 give "08:01:5678".
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%lu", major(dev), minor(dev),
                static_cast<unsigned long>(ino));
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, pid, file;
    if (!(fields >> number >> kind)) continue;
    if (kind == "->") continue;  // a waiter, not a holder
    if (!(fields >> advisory >> mode >> pid >> file)) continue;
    if (kind != "FLOCK" || file != wanted) continue;
    // The holder may end between the two reads; its comm then comes back empty and only the number
    // is told.
    std::ifstream comm_file("/proc/" + pid + "/comm");
    std::string comm;
    std::getline(comm_file, comm);
    if (comm.empty()) return "process " + pid;
    return comm + " (process " + pid + ")";
  }
  return "another program";
}

}  // namespace

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);
}

int RunLock::Take(const std::string& host_directory, std::unique_ptr<RunLock>* lock,
                  std::string* holder) {
  int fd;
  do {
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor, and with it the
    // lock.
    fd = ::open(host_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    // Saved first, since fstat, the search and close may each change errno.
    const int err = errno == EAGAIN ? EWOULDBLOCK : errno;
    if (err == EWOULDBLOCK && holder != nullptr) {
      struct stat st;
      *holder = ::fstat(fd, &st) == 0 ? FindHolder(st.st_dev, st.st_ino) : "another program";
    }
    ::close(fd);
    return err;
  }
  lock->reset(new RunLock(fd));
  return 0;
}

std::unique_ptr<RunLock> LockBbsDirectory(const char* program, const std::string& host_directory,
                                          const std::string& shown, bool* missing) {
  std::unique_ptr<RunLock> lock;
  std::string holder;
  const int err = RunLock::Take(host_directory, &lock, &holder);
  // Whatever fails other than a held lock counts here, so EACCES is passed on silently just as
  // ENOENT is.
  if (missing != nullptr) *missing = err != 0 && err != EWOULDBLOCK;
  if (err == 0 || (missing != nullptr && *missing)) return lock;
  if (err == EWOULDBLOCK) {
    std::fprintf(stderr, "%s: the BBS directory %s is in use by %s; nothing was done.\n", program,
                 shown.c_str(), holder.c_str());
  } else {
    std::fprintf(stderr, "%s: cannot lock the BBS directory %s (%s); nothing was done.\n", program,
                 shown.c_str(), std::strerror(err));
  }
  return nullptr;
}

std::unique_ptr<RunLock> LockBbsDirectory(const char* program) {
  char cwd[PATH_MAX];
  // Only the message uses this path; the lock is taken on "." even when getcwd fails.
  const char* here = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
  return LockBbsDirectory(program, ".", here, nullptr);
}

}  // namespace mrl
