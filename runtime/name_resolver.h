// DOS name components to host entries, at about one host call per lookup.
// Each component is the entry of that name if it exists, else the first
// entry in byte order whose name is equal ignoring ASCII case. What a
// lookup learns is kept only as long as the host shows it still holds:
// - a directory prefix found exactly as written is reused as it stands (a
//   path through it that no longer exists sends the lookup back to the
//   start);
// - a prefix that needed a case-insensitive match is reused only while each
//   directory where it matched keeps its modification time (a new entry
//   there could be the exact one);
// - a directory's case-insensitive index is rebuilt when its modification
//   time changes, or when the host reports a change of its entries.
// Anything changed within the last seconds is not kept, since a change in
// the same clock tick leaves a directory's time as it was; an index is the
// exception while the host watches its directory for changes (a changing
// download directory is then not listed again for each missing name; only a
// directory changed within those seconds is watched). The
// answer is therefore always that of a fresh lookup. What is kept has a
// fixed bound, however large the tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/clock.h"
#include "runtime/file_system.h"

namespace mrl {

class NameResolver {
 public:
  // The settle time is measured by clock's real reading (NowNs).
  NameResolver(FileSystem& fs, Clock& clock);

  // Resolves parts (trimmed, none empty or ".") under base, a host prefix
  // ("" means the current directory). "..": the host's parent. A missing
  // last part keeps its name as given; a missing or non-directory prefix
  // gives 3. *status (when given) receives the result's status. Returns 0
  // or the DOS number.
  int Resolve(const std::string& base, const std::vector<std::string>& parts,
              std::string* host_path, FileStatus* status = nullptr);

  // The host path of the last part as written, in its directory found as
  // Resolve finds it; false when the directory is not found. For an
  // operation that makes the lookup itself (an open): should it fail,
  // Resolve gives the answer.
  bool AsWritten(const std::string& base, const std::vector<std::string>& parts,
                 std::string* candidate);

  // Drops every kept answer (relative prefixes after a change of the
  // current directory).
  void Forget();
  // Drops the kept index of a directory the run itself changed, which no
  // later lookup could use.
  void ForgetIndexOf(const std::string& dir);

  // How long a modification stays too recent to build on; tests backdate
  // their trees instead of waiting.
  static constexpr int64_t kSettleNs = 3'000'000'000;

 private:
  struct Prefix {
    std::string host;
    // Directories where a component was not found as written, with their
    // modification times at the time of the match.
    std::vector<std::pair<std::string, int64_t>> checks;
  };
  // A directory's names, each ended by a NUL in one block, and where each
  // starts, ordered ignoring case, then by bytes.
  struct Index {
    uint64_t device = 0;  // the directory listed
    uint64_t inode = 0;
    int64_t mtime_ns = 0;
    int watch = -1;  // the host's watch on it, or -1
    uint64_t last_used = 0;
    std::string names;
    std::vector<uint32_t> starts;

    std::string_view Name(uint32_t start) const;
    size_t Bytes() const;
  };

  // The directory of the last part, valid until the next lookup; *kept
  // when a kept prefix gave it (under key_).
  int PrefixOf(const std::string& base, const std::vector<std::string>& parts,
               const std::string** dir, bool* kept);
  // Walks parts[0, count) from base; each must be a directory.
  int WalkPrefix(const std::string& base, const std::vector<std::string>& parts, size_t count,
                 Prefix* prefix);
  bool StillHolds(const Prefix& prefix);
  // The entry of dir named part, exactly or ignoring case; *found is false
  // (and *candidate the name as given) when there is none. *dir_missing is
  // set when dir itself is no directory.
  void LookUp(const std::string& dir, const std::string& part, std::string* candidate,
              FileStatus* status, bool* dir_missing,
              std::vector<std::pair<std::string, int64_t>>* checks);
  // The first entry of dir, whose status is dir_status, equal to part
  // ignoring case; false when none.
  bool MatchIgnoringCase(const std::string& dir, const FileStatus& dir_status,
                         const std::string& part, std::string* match);
  // The kept index of dir when it still holds, else null.
  Index* KeptIndex(const std::string& dir, const FileStatus& dir_status);
  // Lists dir into *index; 0 or errno.
  int BuildIndex(const std::string& dir, const FileStatus& dir_status, Index* index);
  // Keeps index within the bounds, or ends its watch when it cannot be kept.
  void Keep(const std::string& dir, Index index);
  // Drops the indexes whose directory the host reports changed.
  void DropChanged();
  void Drop(std::unordered_map<std::string, Index>::iterator it);
  // Ends a watch no kept index holds.
  void EndWatch(int watch);
  bool Settled(int64_t mtime_ns) const;

  FileSystem& fs_;
  Clock& clock_;
  std::unordered_map<std::string, Prefix> prefixes_;
  std::string key_;     // the last prefix looked up, as prefixes_ holds it
  std::string walked_;  // the last prefix walked afresh
  std::unordered_map<std::string, Index> indexes_;  // by directory path
  size_t index_bytes_ = 0;                          // of all of indexes_
  uint64_t uses_ = 0;
  std::unique_ptr<DirectoryWatcher> watcher_;  // made at the first index
  bool watcher_asked_ = false;
};

}  // namespace mrl
