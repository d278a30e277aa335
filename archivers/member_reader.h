// One archive format, read member by member. A reader only decodes: it
// hands back names and bytes and never touches the file system.
#pragma once

#include <cstdint>
#include <string>

#include "archivers/archive_source.h"

namespace mrl {

struct MemberHeader {
  std::string stored;    // the name as stored, any bytes
  bool regular = false;  // a plain file: no directory, link, device, label or chapter
  bool encrypted = false;
};

enum class HeaderStatus {
  kMember,   // `header` describes the next member
  kEnd,      // no more members
  kDamaged,  // this entry is unreadable, the next may not be
  kFatal,    // the archive cannot be read on
};

enum class DataStatus {
  kOk,           // the data was read (and, unless cut, checked)
  kDamaged,      // the member's data is bad; the next member may be read
  kUnsupported,  // no decoder at hand has the member's method
  kFatal,        // the archive cannot be read on
};

// Appends `chunk` to `data`, keeping `data` within `limit` bytes; true when
// part of the chunk did not fit (the member is cut there).
inline bool AppendUpTo(std::string* data, const char* chunk, size_t size, int64_t limit) {
  const size_t room = static_cast<size_t>(limit) - data->size();
  data->append(chunk, size < room ? size : room);
  return size > room;
}

// The most packed bytes of one member taken into memory for a decoder: a
// FILE_ID.DIZ is never near this.
constexpr int64_t kMaxPackedMember = 64 << 20;

class MemberReader {
 public:
  explicit MemberReader(ArchiveSource& source) : source_(source) {}
  virtual ~MemberReader() = default;
  MemberReader(const MemberReader&) = delete;
  MemberReader& operator=(const MemberReader&) = delete;

  virtual HeaderStatus Next(MemberHeader& header) = 0;
  // The current member's data, at most `limit` bytes of it; `cut` is set
  // when more followed (the rest is then neither read nor checked).
  virtual DataStatus ReadData(int64_t limit, std::string* data, bool* cut) = 0;
  // What went wrong last, for the user.
  virtual std::string ErrorText() const {
    if (TimedOut()) return "time limit reached";
    return error_.empty() ? "truncated or damaged data" : error_;
  }
  bool TimedOut() const { return source_.timed_out(); }

 protected:
  ArchiveSource& source_;
  std::string error_;  // why the last call failed, when the reader knows
};

}  // namespace mrl
