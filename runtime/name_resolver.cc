/*
 * Turns DOS name parts into a host path with the help of two caches, one of resolved directory
 * prefixes and one of case-insensitive name indexes. Resolve gets the directory from PrefixOf,
 * then LookUp tries the last part as written and goes to MatchIgnoringCase only when that name
 * does not exist. WalkPrefix uses the same LookUp for the directory parts and records the times
 * that StillHolds compares later. The calls share key_ and walked_, so the directory pointer
 * PrefixOf gives is good only until the next lookup.
 */
#include "runtime/name_resolver.h"

#include <algorithm>
#include <cstring>

#include "runtime/ascii.h"
#include "runtime/error.h"

namespace mrl {
namespace {

// Bounds on what is kept, whatever the tree: more directories than a run
// touches; for the indexes, the names of a few download directories (about
// 120 000 names of 8.3 form; a directory with more is listed for each
// lookup that needs it) under a few dozen watches.
constexpr size_t kMaxPrefixes = 4096;
// 2 MiB for all indexes together. An 8.3 name takes up to 12 characters, a NUL and a 4-byte start,
// 17 bytes in all, so about 123 000 names fit.
constexpr size_t kIndexBudget = 2 << 20;
constexpr size_t kMaxIndexes = 32;

// The index is sorted with the NUL-ended overload below and searched with this one, so both must
// give the same order: bytes compared as unsigned, and a name that begins another comes first.
int CompareIgnoringCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// base/name into *out, with one allocation at most.
void JoinInto(const std::string& base, std::string_view name, std::string* out) {
  // Clearing comes first, so base and name must not lie in *out. An empty base gets no slash,
  // which keeps the result relative.
  out->clear();
  out->reserve(base.size() + 1 + name.size());
  out->append(base);
  if (!base.empty() && base.back() != '/') out->push_back('/');
  out->append(name);
}

std::string Join(const std::string& base, std::string_view name) {
  std::string joined;
  JoinInto(base, name, &joined);
  return joined;
}

// As CompareIgnoringCase, for names ended by a NUL (which none holds):
// no length to measure first.
int CompareIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const auto x = static_cast<unsigned char>(AsciiUpper(*a));
    const auto y = static_cast<unsigned char>(AsciiUpper(*b));
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

// For questions to the host, where an empty path names nothing; joined results keep the empty base
// and so get no "./" in front.
std::string DirOrDot(const std::string& dir) { return dir.empty() ? "." : dir; }

}  // namespace

NameResolver::NameResolver(FileSystem& fs, Clock& clock) : fs_(fs), clock_(clock) {}

std::string_view NameResolver::Index::Name(uint32_t start) const {
  return std::string_view(names.data() + start);
}

// Counts capacity, the memory really held. Keep adds this figure and Drop subtracts it, so a kept
// index must not be resized in between.
size_t NameResolver::Index::Bytes() const {
  return sizeof(Index) + names.capacity() + starts.capacity() * sizeof(uint32_t);
}

void NameResolver::Forget() {
  prefixes_.clear();
  for (const auto& [dir, index] : indexes_) {
    if (index.watch >= 0) watcher_->Unwatch(index.watch);
  }
  indexes_.clear();
  index_bytes_ = 0;
}

void NameResolver::ForgetIndexOf(const std::string& dir) {
  const auto it = indexes_.find(dir);
  if (it != indexes_.end()) Drop(it);
}

// A time ahead of the clock gives a negative age and so counts as not settled.
bool NameResolver::Settled(int64_t mtime_ns) const {
  return clock_.NowNs() - mtime_ns >= kSettleNs;
}

int NameResolver::Resolve(const std::string& base, const std::vector<std::string>& parts,
                          std::string* host_path, FileStatus* status) {
  if (parts.empty()) {
    *host_path = DirOrDot(base);
    if (status != nullptr) *status = fs_.Stat(*host_path);
    return 0;
  }
  const size_t last = parts.size() - 1;
  const std::string* dir = nullptr;
  bool kept = false;
  if (const int err = PrefixOf(base, parts, &dir, &kept); err != 0) return err;
  FileStatus found;
  bool dir_missing = false;
  LookUp(*dir, parts[last], host_path, &found, &dir_missing, nullptr);
  if (dir_missing && kept) {
    // The kept prefix no longer leads to a directory: look it up afresh.
    prefixes_.erase(key_);
    // Recurses once at most: with key_ erased, PrefixOf walks afresh and leaves kept false.
    return Resolve(base, parts, host_path, status);
  }
  if (status != nullptr) *status = found;
  return 0;
}

int NameResolver::PrefixOf(const std::string& base, const std::vector<std::string>& parts,
                           const std::string** dir, bool* kept) {
  *dir = &base;
  *kept = false;
  const size_t last = parts.size() - 1;
  if (last == 0) return 0;
  // The key is base, a NUL, then each directory part with a slash; the last part is left out, so
  // all files of a directory share one entry. The NUL keeps base /a with parts b, c apart from
  // base /a/b with part c.
  key_ = base;
  key_ += '\0';
  for (size_t i = 0; i < last; ++i) {
    key_ += parts[i];
    key_ += '/';
  }
  const auto it = prefixes_.find(key_);
  // A prefix found wholly as written has no checks, so this makes no host call for it; Resolve
  // notices a vanished directory through dir_missing instead.
  if (it != prefixes_.end() && StillHolds(it->second)) {
    *dir = &it->second.host;
    *kept = true;
    return 0;
  }
  if (it != prefixes_.end()) prefixes_.erase(it);
  Prefix prefix;
  if (const int err = WalkPrefix(base, parts, last, &prefix); err != 0) return err;
  // Copied before the move below takes prefix.host. *dir points at this member, so it holds
  // whether or not the prefix is kept, and even when prefixes_ is cleared.
  walked_ = prefix.host;
  *dir = &walked_;
  // True for an empty list: a prefix found exactly as written is kept however new it is.
  const bool settled = std::all_of(prefix.checks.begin(), prefix.checks.end(),
                                   [this](const auto& check) { return Settled(check.second); });
  if (settled) {
    if (prefixes_.size() >= kMaxPrefixes) prefixes_.clear();
    prefixes_.emplace(key_, std::move(prefix));
  }
  return 0;
}

// Success does not prove that the directory still exists, since a kept prefix without checks is
// used unasked.
bool NameResolver::AsWritten(const std::string& base, const std::vector<std::string>& parts,
                             std::string* candidate) {
  if (parts.empty() || parts.back() == "..") return false;
  const std::string* dir = nullptr;
  bool kept = false;
  if (PrefixOf(base, parts, &dir, &kept) != 0) return false;
  JoinInto(*dir, parts.back(), candidate);
  return true;
}

int NameResolver::WalkPrefix(const std::string& base, const std::vector<std::string>& parts,
                             size_t count, Prefix* prefix) {
  std::string path = base;
  for (size_t i = 0; i < count; ++i) {
    if (parts[i] == "..") {
      // The host resolves the "..", so after a link it means the parent of the link's target. An
      // empty path gives "./..".
      path = Join(DirOrDot(path), "..");
      continue;
    }
    std::string candidate;
    FileStatus status;
    bool dir_missing = false;
    LookUp(path, parts[i], &candidate, &status, &dir_missing, &prefix->checks);
    // dir_missing needs no test of its own: LookUp sets it only when status.exists is false.
    if (!status.exists || !status.is_directory) return dos::kPathNotFound;
    path = std::move(candidate);
  }
  prefix->host = std::move(path);
  return 0;
}

bool NameResolver::StillHolds(const Prefix& prefix) {
  for (const auto& [dir, mtime_ns] : prefix.checks) {
    // Any difference counts, an earlier time too, since a directory put in this one's place may be
    // older.
    const FileStatus status = fs_.Stat(dir);
    if (!status.exists || !status.is_directory || status.mtime_ns != mtime_ns) return false;
  }
  return true;
}

void NameResolver::LookUp(const std::string& dir, const std::string& part, std::string* candidate,
                          FileStatus* status, bool* dir_missing,
                          std::vector<std::pair<std::string, int64_t>>* checks) {
  // As written first: in the common case this one call is the lookup.
  JoinInto(dir, part, candidate);
  *status = fs_.Stat(*candidate);
  if (status->exists) return;
  const std::string where = DirOrDot(dir);
  const FileStatus dir_status = fs_.Stat(where);
  if (!dir_status.exists || !dir_status.is_directory) {
    *dir_missing = true;
    return;
  }
  // This time was read before the listing, so a later change shows as a different time.
  if (checks != nullptr) checks->emplace_back(where, dir_status.mtime_ns);
  std::string match;
  // False also when the directory cannot be listed; *candidate then stays the name as given, with
  // its missing status.
  if (!MatchIgnoringCase(where, dir_status, part, &match)) return;
  JoinInto(dir, match, candidate);
  *status = fs_.Stat(*candidate);
}

bool NameResolver::MatchIgnoringCase(const std::string& dir, const FileStatus& dir_status,
                                     const std::string& part, std::string* match) {
  // Must come before KeptIndex: a change within one clock tick leaves the time equal, and only the
  // watch tells of it.
  DropChanged();
  Index fresh;
  Index* index = KeptIndex(dir, dir_status);
  if (index == nullptr) {
    if (BuildIndex(dir, dir_status, &fresh) != 0) return false;
    index = &fresh;
  }
  // Finds the first of the names equal ignoring case. Ties are sorted by bytes, so Foo.Txt finds
  // FOO.TXT before foo.txt.
  const auto found = std::lower_bound(index->starts.begin(), index->starts.end(), part,
                                      [index](uint32_t start, const std::string& wanted) {
                                        return CompareIgnoringCase(index->Name(start), wanted) < 0;
                                      });
  const bool matched =
      found != index->starts.end() && CompareIgnoringCase(index->Name(*found), part) == 0;
  // Copied out before Keep takes fresh, whose names the view points into.
  if (matched) *match = index->Name(*found);
  if (index == &fresh) Keep(dir, std::move(fresh));
  return matched;
}

NameResolver::Index* NameResolver::KeptIndex(const std::string& dir, const FileStatus& dir_status) {
  const auto it = indexes_.find(dir);
  if (it == indexes_.end()) return nullptr;
  Index& index = it->second;
  // Device and inode catch a path that now leads to another directory, such as a retargeted link,
  // even if the times agree.
  if (index.device != dir_status.device || index.inode != dir_status.inode ||
      index.mtime_ns != dir_status.mtime_ns) {
    Drop(it);
    return nullptr;
  }
  index.last_used = ++uses_;
  return &index;
}

int NameResolver::BuildIndex(const std::string& dir, const FileStatus& dir_status, Index* index) {
  // Asked once even if the answer is null, so a host without a watcher is not asked again for each
  // index.
  if (!watcher_asked_) {
    watcher_asked_ = true;
    watcher_ = fs_.NewDirectoryWatcher();
  }
  std::vector<std::string> names;
  FileStatus listed = dir_status;
  // A directory changed within the settle time is watched, so its index
  // may be kept while it changes; a settled one is told by its time, and
  // the files opened in it pay for no watch.
  const bool watch = watcher_ != nullptr && !Settled(dir_status.mtime_ns);
  // Without a watch, listed stays dir_status, which was read before the listing.
  const int err = watch ? watcher_->ListAndWatch(dir, &names, &listed, &index->watch)
                        : fs_.ListDirectory(dir, &names);
  if (err != 0) return err;
  // What was listed, should the path name another directory by now.
  index->device = listed.device;
  index->inode = listed.inode;
  index->mtime_ns = listed.mtime_ns;
  size_t bytes = 0;
  for (const std::string& name : names) bytes += name.size() + 1;
  index->names.reserve(bytes);
  index->starts.reserve(names.size());
  for (const std::string& name : names) {
    index->starts.push_back(static_cast<uint32_t>(index->names.size()));
    // The extra byte is the string's own NUL: A.ZIP and b.zip fill 12 bytes, with starts 0 and 6.
    index->names.append(name.data(), name.size() + 1);
  }
  const char* names_at = index->names.data();
  // Only the 4-byte starts are moved; the block of names stays put, so names_at holds throughout.
  std::sort(index->starts.begin(), index->starts.end(), [names_at](uint32_t a, uint32_t b) {
    const char* x = names_at + a;
    const char* y = names_at + b;
    const int c = CompareIgnoringCase(x, y);
    return c < 0 || (c == 0 && std::strcmp(x, y) < 0);
  });
  return 0;
}

void NameResolver::Keep(const std::string& dir, Index index) {
  const size_t bytes = index.Bytes() + dir.size();
  // Unwatched and changed too recently to be told apart from a later
  // change, or too big: used for this lookup only.
  const bool may_keep = index.watch >= 0 || Settled(index.mtime_ns);
  if (!may_keep || bytes > kIndexBudget) {
    const int watch = index.watch;
    index.watch = -1;
    // A kept index under another path may hold the same watch, so EndWatch decides whether it
    // ends.
    EndWatch(watch);
    return;
  }
  index.last_used = ++uses_;
  // KeptIndex found no entry for dir or dropped it, so emplace does insert and the bytes are
  // counted once.
  index_bytes_ += bytes;
  indexes_.emplace(dir, std::move(index));
  // The least recently used go; never the one just kept, the most recent.
  while (indexes_.size() > kMaxIndexes || index_bytes_ > kIndexBudget) {
    const auto oldest = std::min_element(
        indexes_.begin(), indexes_.end(),
        [](const auto& a, const auto& b) { return a.second.last_used < b.second.last_used; });
    Drop(oldest);
  }
}

void NameResolver::DropChanged() {
  if (!watcher_) return;
  std::vector<int> changed;
  const bool complete = watcher_->TakeChanged(&changed);
  if (complete && changed.empty()) return;
  // Paths are collected first, because Drop erases from indexes_ and would invalidate the iterator
  // of this loop.
  std::vector<std::string> dropped;
  for (const auto& [dir, index] : indexes_) {
    if (index.watch < 0) continue;
    // After lost reports any watched directory may have changed, so all watched indexes go; the
    // others are judged by time.
    if (!complete || std::find(changed.begin(), changed.end(), index.watch) != changed.end()) {
      dropped.push_back(dir);
    }
  }
  for (const std::string& dir : dropped) Drop(indexes_.find(dir));
}

void NameResolver::Drop(std::unordered_map<std::string, Index>::iterator it) {
  // Read before the erase frees it. The erase must precede EndWatch, which would otherwise find
  // this very entry and leave the watch running.
  const int watch = it->second.watch;
  index_bytes_ -= it->second.Bytes() + it->first.size();
  indexes_.erase(it);
  EndWatch(watch);
}

void NameResolver::EndWatch(int watch) {
  // Two paths to one directory share its watch.
  if (watch < 0) return;
  for (const auto& [dir, index] : indexes_) {
    if (index.watch == watch) return;
  }
  watcher_->Unwatch(watch);
}

}  // namespace mrl
