#include "archivers/extract.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "archivers/member_name.h"

namespace mrl {

namespace {

using Clock = std::chrono::steady_clock;

// Enough lines to tell a SysOp what went wrong without flooding the
// terminal on an archive made of broken entries.
constexpr size_t kMaxMessages = 40;

class Messages {
 public:
  explicit Messages(ExtractResult& result) : result_(result) {}
  void Add(const std::string& text) {
    if (result_.messages.size() < kMaxMessages) {
      result_.messages.push_back(text);
    } else if (result_.messages.size() == kMaxMessages) {
      result_.messages.push_back("further messages suppressed");
    }
  }
  void Fail(const std::string& text) {
    result_.failed = true;
    Add(text);
  }

 private:
  ExtractResult& result_;
};

std::string ErrnoText(int error) { return std::strerror(error); }

// The archive is read through these callbacks so that every read, skip and
// seek passes the deadline: a crafted archive cannot keep libarchive busy
// for longer than the limit.
struct Source {
  int fd = -1;
  Clock::time_point deadline;
  bool timed_out = false;
  unsigned char buffer[16384];
};

bool PastDeadline(archive* a, Source* source) {
  if (Clock::now() < source->deadline) return false;
  source->timed_out = true;
  archive_set_error(a, ETIMEDOUT, "time limit reached");
  return true;
}

la_ssize_t ReadSource(archive* a, void* data, const void** block) {
  auto* source = static_cast<Source*>(data);
  if (PastDeadline(a, source)) return ARCHIVE_FATAL;
  ssize_t got;
  do {
    got = read(source->fd, source->buffer, sizeof source->buffer);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    archive_set_error(a, errno, "read error: %s", std::strerror(errno));
    return ARCHIVE_FATAL;
  }
  *block = source->buffer;
  return got;
}

la_int64_t SkipSource(archive* a, void* data, la_int64_t request) {
  auto* source = static_cast<Source*>(data);
  if (PastDeadline(a, source)) return ARCHIVE_FATAL;
  if (lseek(source->fd, request, SEEK_CUR) < 0) return 0;  // libarchive then reads instead
  return request;
}

la_int64_t SeekSource(archive* a, void* data, la_int64_t offset, int whence) {
  auto* source = static_cast<Source*>(data);
  if (PastDeadline(a, source)) return ARCHIVE_FATAL;
  const off_t position = lseek(source->fd, offset, whence);
  return position < 0 ? ARCHIVE_FATAL : position;
}

int CloseSource(archive*, void*) { return ARCHIVE_OK; }

// Opens the archive as a regular file; O_NONBLOCK keeps a FIFO from
// blocking the open.
int OpenArchiveFile(const std::string& path, Messages& messages) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    messages.Fail("cannot open archive " + path + ": " + ErrnoText(errno));
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    messages.Fail("archive " + path + " is not a regular file");
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Creates DEST when missing (one level) and opens it without following a
// link, so every output is created relative to that one directory.
int OpenDestination(const std::string& dest, Messages& messages) {
  std::string path = dest;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) {
    messages.Fail("no destination directory given");
    return -1;
  }
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    messages.Fail("cannot create " + dest + ": " + ErrnoText(errno));
    return -1;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    messages.Fail(dest + " is not a directory (a link is not followed): " + ErrnoText(errno));
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t put = write(fd, data.data() + done, data.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

// Writes one output file inside DEST. Whatever already stands there must be
// a plain regular file with no other link, else it is left untouched.
bool WriteOutput(int dest_fd, const std::string& name, const std::string& data, bool overwrite,
                 Messages& messages) {
  struct stat st;
  if (fstatat(dest_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(st.st_mode)) {
      messages.Fail("refused " + name + ": it exists and is not a regular file");
      return false;
    }
    if (!overwrite) {
      messages.Add("not overwritten: " + name + " exists");
      return false;
    }
  } else if (errno != ENOENT) {
    messages.Fail("cannot check " + name + ": " + ErrnoText(errno));
    return false;
  }
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (!overwrite) flags |= O_EXCL;
  const int fd = openat(dest_fd, name.c_str(), flags, 0666);
  if (fd < 0) {
    messages.Fail("cannot create " + name + ": " + ErrnoText(errno));
    return false;
  }
  // Checked again on the open file: the entry may have been replaced since.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
    close(fd);
    messages.Fail("refused " + name + ": not a regular file with a single link");
    return false;
  }
  const bool ok = ftruncate(fd, 0) == 0 && WriteAll(fd, data);
  const int write_error = errno;
  if (close(fd) != 0 || !ok) {
    messages.Fail("cannot write " + name + ": " + ErrnoText(ok ? errno : write_error));
    return false;
  }
  return true;
}

struct Wanted {
  std::string name;
  bool done = false;
};

std::vector<Wanted> WantedNames(const std::vector<std::string>& names, Messages& messages) {
  std::vector<Wanted> wanted;
  for (const std::string& requested : names) {
    const std::string output = OutputNameFor(requested);
    if (output.empty()) {
      messages.Fail("ignored name \"" + requested + "\": not a plain file name");
      continue;
    }
    bool seen = false;
    for (const Wanted& w : wanted) seen = seen || w.name == output;
    if (!seen) wanted.push_back({output});
  }
  return wanted;
}

// Reads a member's data, keeping at most `limit` bytes. False when the data
// could not be read intact; then nothing of it is written.
bool ReadMemberData(archive* a, int64_t limit, std::string* data, bool* cut) {
  char chunk[16384];
  *cut = false;
  for (;;) {
    const la_ssize_t got = archive_read_data(a, chunk, sizeof chunk);
    if (got == 0) return true;
    if (got < 0) return false;
    const size_t room = static_cast<size_t>(limit) - data->size();
    if (static_cast<size_t>(got) > room) {
      data->append(chunk, room);
      *cut = true;  // the rest is skipped by the next header read
      return true;
    }
    data->append(chunk, static_cast<size_t>(got));
  }
}

std::string ArchiveErrorText(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "truncated or damaged data";
}

void EnableFormats(archive* a) {
  archive_read_support_format_zip(a);
  archive_read_support_format_lha(a);
  // No outer compression filters: an upload is a ZIP or LHA archive as it
  // stands, and every filter left out is code an upload cannot reach.
}

void ScanArchive(archive* a, Source& source, int dest_fd, std::vector<Wanted>& wanted,
                 const ExtractLimits& limits, bool overwrite, ExtractResult& result,
                 Messages& messages) {
  int64_t headers = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(a, &entry);
    if (status == ARCHIVE_EOF) return;
    if (source.timed_out || Clock::now() >= source.deadline) {
      messages.Fail("gave up: time limit reached");
      return;
    }
    if (status == ARCHIVE_FATAL) {
      messages.Fail("damaged archive: " + ArchiveErrorText(a));
      return;
    }
    if (++headers > limits.max_headers) {
      messages.Fail("gave up after " + std::to_string(limits.max_headers) + " entries");
      return;
    }
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
      messages.Fail("damaged entry skipped: " + ArchiveErrorText(a));
      continue;
    }
    const char* stored = archive_entry_pathname(entry);
    if (stored == nullptr) continue;
    const std::string_view base = MemberBaseName(stored);
    if (!IsMatchableBaseName(base)) continue;

    std::vector<Wanted*> targets;
    for (Wanted& w : wanted) {
      if (SameNameIgnoringCase(base, w.name)) {
        if (w.done) {
          messages.Add(std::string("skipped ") + stored + ": " + w.name + " already extracted");
        } else {
          targets.push_back(&w);
        }
      }
    }
    if (targets.empty()) continue;

    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_symlink(entry) != nullptr ||
        archive_entry_hardlink(entry) != nullptr) {
      messages.Add(std::string("skipped ") + stored + ": not a regular file");
      continue;
    }
    if (archive_entry_is_encrypted(entry)) {
      messages.Fail(std::string("skipped ") + stored + ": encrypted");
      continue;
    }
    std::string data;
    bool cut = false;
    if (!ReadMemberData(a, limits.max_member_bytes, &data, &cut)) {
      messages.Fail(std::string("damaged member ") + stored + ": " + ArchiveErrorText(a));
      if (source.timed_out || archive_errno(a) == ETIMEDOUT) {
        messages.Fail("gave up: time limit reached");
        return;
      }
      continue;
    }
    if (cut) {
      messages.Add(std::string(stored) + ": only the first " +
                   std::to_string(limits.max_member_bytes) + " bytes kept");
    }
    for (Wanted* w : targets) {
      w->done = true;  // a refused write is not retried with a later member
      if (WriteOutput(dest_fd, w->name, data, overwrite, messages)) {
        result.written.push_back(w->name);
      }
    }
  }
}

}  // namespace

ExtractResult ExtractMembers(const std::string& archive_path, const std::string& dest,
                             const std::vector<std::string>& names, const ExtractLimits& limits,
                             bool overwrite) {
  ExtractResult result;
  Messages messages(result);
  std::vector<Wanted> wanted = WantedNames(names, messages);
  if (wanted.empty()) {
    messages.Fail("no file names to extract");
    return result;
  }

  Source source;
  source.deadline = Clock::now() + limits.time_limit;
  source.fd = OpenArchiveFile(archive_path, messages);
  if (source.fd < 0) return result;

  const int dest_fd = OpenDestination(dest, messages);
  if (dest_fd < 0) {
    close(source.fd);
    return result;
  }

  archive* a = archive_read_new();
  EnableFormats(a);
  archive_read_set_seek_callback(a, SeekSource);
  if (archive_read_open2(a, &source, nullptr, ReadSource, SkipSource, CloseSource) !=
      ARCHIVE_OK) {
    messages.Fail(source.timed_out ? std::string("gave up: time limit reached")
                                   : "unreadable archive: " + ArchiveErrorText(a));
  } else {
    ScanArchive(a, source, dest_fd, wanted, limits, overwrite, result, messages);
  }
  archive_read_free(a);
  close(dest_fd);
  close(source.fd);
  return result;
}

}  // namespace mrl
