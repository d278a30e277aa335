/*
 * Opens the destination directory once and then creates files relative to that descriptor, so
 * later steps do not look its path up again. OpenDestination must succeed first; its caller owns
 * the descriptor and passes it to WriteOutput for each file. WriteOutput clears the name, creates
 * the file exclusively and hands the bytes to WriteAll. Failures come back as a return value with
 * a text in `error`.
 */
#include "archivers/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mrl {

namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

int OpenDirectoryNoFollow(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t put = write(fd, data.data() + done, data.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    // A write may take fewer bytes than offered, so the next round starts after those already
    // taken.
    done += static_cast<size_t>(put);
  }
  return true;
}

int OpenDestination(const std::string& dest, std::string* error) {
  std::string path = dest;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) {
    *error = "no destination directory given";
    return -1;
  }
  // EEXIST also covers a plain file or a link at this path; the open below decides whether it is
  // usable.
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    *error = "cannot create " + dest + ": " + ErrnoText(errno);
    return -1;
  }
  int fd = OpenDirectoryNoFollow(path);
  struct stat st;
  if (fd < 0 && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char target[4096];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n > 0) {
      std::string resolved(target, static_cast<size_t>(n));
      // A relative target counts from the link's own directory: "/srv/DEST" pointing to "work"
      // opens "/srv//work", and a bare "DEST" opens "./work".
      if (resolved[0] != '/') {
        const size_t slash = path.rfind('/');
        resolved = (slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1)) +
                   "/" + resolved;
      }
      fd = OpenDirectoryNoFollow(resolved);
    }
  }
  if (fd < 0) {
    *error = dest + " is not a directory: " + ErrnoText(errno);
    return -1;
  }
  return fd;
}

WriteOutcome WriteOutput(int dest_fd, const std::string& name, const std::string& data,
                         bool overwrite, std::string* error) {
  struct stat st;
  if (fstatat(dest_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      *error = "refused " + name + ": it exists and is neither a file nor a link";
      return WriteOutcome::kRefused;
    }
    if (!overwrite) return WriteOutcome::kKept;
    if (unlinkat(dest_fd, name.c_str(), 0) != 0) {
      *error = "cannot replace " + name + ": " + ErrnoText(errno);
      return WriteOutcome::kRefused;
    }
  } else if (errno != ENOENT) {
    *error = "cannot check " + name + ": " + ErrnoText(errno);
    return WriteOutcome::kRefused;
  }
  // O_EXCL makes creation fail if something has taken the name since the check above, so nothing
  // that appeared meanwhile is opened or truncated.
  const int fd = openat(dest_fd, name.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    *error = "cannot create " + name + ": " + ErrnoText(errno);
    return WriteOutcome::kRefused;
  }
  struct stat dir;
  if (geteuid() == 0 && fstat(dest_fd, &dir) == 0) {
    if (fchown(fd, dir.st_uid, dir.st_gid) != 0) {
      // Kept as root's: the file is still the one asked for.
    }
  }
  const bool ok = WriteAll(fd, data);
  // Saved before close, which may change errno and hide why the write failed.
  const int write_error = errno;
  // close stands first so that it runs even after a failed write; its own failure counts as well,
  // since some errors are reported only there.
  if (close(fd) != 0 || !ok) {
    *error = "cannot write " + name + ": " + ErrnoText(ok ? errno : write_error);
    unlinkat(dest_fd, name.c_str(), 0);
    return WriteOutcome::kRefused;
  }
  return WriteOutcome::kWritten;
}

}  // namespace mrl
