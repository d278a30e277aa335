// One program at a time in a BBS directory. MORLEND and MRLCFG hold an
// exclusive flock on the BBS main directory itself for their whole run:
// the kernel lets it go on any end (a crash or a kill included), and
// nothing is created in the BBS's tree for it, so there is no stale lock
// file to clean up, no file with the wrong owner when run as root, and it
// works in a directory the program may not write.
#pragma once

#include <memory>
#include <string>

namespace mrl {

class RunLock {
 public:
  ~RunLock();  // releases the lock
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Takes the lock on the host directory without waiting. Returns 0 when
  // taken; EWOULDBLOCK when another holds it, with *holder naming it
  // ("morlend (process 1234)", or "another program" when the host does
  // not tell); else the errno that kept it from being taken.
  static int Take(const std::string& host_directory, std::unique_ptr<RunLock>* lock,
                  std::string* holder);

 private:
  explicit RunLock(int fd) : fd_(fd) {}
  int fd_;
};

// For a program's main: takes the lock on the current directory, or says
// in one line on stderr why not ("PROGRAM: the BBS directory DIR is in use
// by HOLDER; nothing was done.") and returns null.
std::unique_ptr<RunLock> LockBbsDirectory(const char* program);

// The same for another directory of the BBS (its DATA directory), named
// `shown` in the line; *missing is set, and nothing said, when the
// directory cannot be opened at all (the run then tells of its path).
std::unique_ptr<RunLock> LockBbsDirectory(const char* program, const std::string& host_directory,
                                          const std::string& shown, bool* missing);

}  // namespace mrl
