#include "runtime/name_resolver.h"

#include <algorithm>
#include <chrono>

#include "runtime/error.h"

namespace mrl {
namespace {

// Bounds on what is kept: more directories than a run touches, fewer
// indexes than would weigh on memory (each holds a directory's names).
constexpr size_t kMaxPrefixes = 4096;
constexpr size_t kMaxIndexes = 16;

unsigned char Upper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

int CompareIgnoringCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = Upper(static_cast<unsigned char>(a[i]));
    const unsigned char y = Upper(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string Join(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  if (base.back() == '/') return base + name;
  return base + "/" + name;
}

std::string DirOrDot(const std::string& dir) { return dir.empty() ? "." : dir; }

int64_t RealTimeNs() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

NameResolver::NameResolver(FileSystem& fs) : fs_(fs), now_(RealTimeNs) {}

void NameResolver::Forget() {
  prefixes_.clear();
  indexes_.clear();
}

bool NameResolver::Settled(int64_t mtime_ns) const { return now_() - mtime_ns >= kSettleNs; }

int NameResolver::Resolve(const std::string& base, const std::vector<std::string>& parts,
                          std::string* host_path, FileStatus* status) {
  if (parts.empty()) {
    *host_path = DirOrDot(base);
    if (status != nullptr) *status = fs_.Stat(*host_path);
    return 0;
  }
  const size_t last = parts.size() - 1;
  std::string dir;
  std::string key;
  bool kept = false;
  if (const int err = PrefixOf(base, parts, &dir, &key, &kept); err != 0) return err;
  std::string candidate;
  FileStatus found;
  bool dir_missing = false;
  LookUp(dir, parts[last], &candidate, &found, &dir_missing, nullptr);
  if (dir_missing && kept) {
    // The kept prefix no longer leads to a directory: look it up afresh.
    prefixes_.erase(key);
    return Resolve(base, parts, host_path, status);
  }
  *host_path = std::move(candidate);
  if (status != nullptr) *status = found;
  return 0;
}

int NameResolver::PrefixOf(const std::string& base, const std::vector<std::string>& parts,
                           std::string* dir, std::string* key, bool* kept) {
  *dir = base;
  *kept = false;
  const size_t last = parts.size() - 1;
  if (last == 0) return 0;
  *key = base;
  *key += '\0';
  for (size_t i = 0; i < last; ++i) {
    *key += parts[i];
    *key += '/';
  }
  const auto it = prefixes_.find(*key);
  if (it != prefixes_.end() && StillHolds(it->second)) {
    *dir = it->second.host;
    *kept = true;
    return 0;
  }
  if (it != prefixes_.end()) prefixes_.erase(it);
  Prefix prefix;
  if (const int err = WalkPrefix(base, parts, last, &prefix); err != 0) return err;
  *dir = prefix.host;
  const bool settled = std::all_of(prefix.checks.begin(), prefix.checks.end(),
                                   [this](const auto& check) { return Settled(check.second); });
  if (settled) {
    if (prefixes_.size() >= kMaxPrefixes) prefixes_.clear();
    prefixes_.emplace(*key, std::move(prefix));
  }
  return 0;
}

bool NameResolver::AsWritten(const std::string& base, const std::vector<std::string>& parts,
                             std::string* candidate) {
  if (parts.empty() || parts.back() == "..") return false;
  std::string dir;
  std::string key;
  bool kept = false;
  if (PrefixOf(base, parts, &dir, &key, &kept) != 0) return false;
  *candidate = Join(dir, parts.back());
  return true;
}

int NameResolver::WalkPrefix(const std::string& base, const std::vector<std::string>& parts,
                             size_t count, Prefix* prefix) {
  std::string path = base;
  for (size_t i = 0; i < count; ++i) {
    if (parts[i] == "..") {
      path = Join(DirOrDot(path), "..");
      continue;
    }
    std::string candidate;
    FileStatus status;
    bool dir_missing = false;
    LookUp(path, parts[i], &candidate, &status, &dir_missing, &prefix->checks);
    if (!status.exists || !status.is_directory) return dos::kPathNotFound;
    path = std::move(candidate);
  }
  prefix->host = std::move(path);
  return 0;
}

bool NameResolver::StillHolds(const Prefix& prefix) {
  for (const auto& [dir, mtime_ns] : prefix.checks) {
    const FileStatus status = fs_.Stat(dir);
    if (!status.exists || !status.is_directory || status.mtime_ns != mtime_ns) return false;
  }
  return true;
}

void NameResolver::LookUp(const std::string& dir, const std::string& part, std::string* candidate,
                          FileStatus* status, bool* dir_missing,
                          std::vector<std::pair<std::string, int64_t>>* checks) {
  // As written first: in the common case this one call is the lookup.
  *candidate = Join(dir, part);
  *status = fs_.Stat(*candidate);
  if (status->exists) return;
  const std::string where = DirOrDot(dir);
  const FileStatus dir_status = fs_.Stat(where);
  if (!dir_status.exists || !dir_status.is_directory) {
    *dir_missing = true;
    return;
  }
  if (checks != nullptr) checks->emplace_back(where, dir_status.mtime_ns);
  std::string match;
  if (!MatchIgnoringCase(where, dir_status.mtime_ns, part, &match)) return;
  *candidate = Join(dir, match);
  *status = fs_.Stat(*candidate);
}

bool NameResolver::MatchIgnoringCase(const std::string& dir, int64_t mtime_ns,
                                     const std::string& part, std::string* match) {
  auto it = indexes_.find(dir);
  Index* index = it == indexes_.end() ? nullptr : &it->second;
  Index fresh;
  if (index == nullptr || index->mtime_ns != mtime_ns) {
    if (index != nullptr) indexes_.erase(it);
    fresh.mtime_ns = mtime_ns;
    if (fs_.ListDirectory(dir, &fresh.names) != 0) return false;
    std::sort(fresh.names.begin(), fresh.names.end(),
              [](const std::string& a, const std::string& b) {
                const int c = CompareIgnoringCase(a, b);
                return c < 0 || (c == 0 && a < b);
              });
    if (Settled(mtime_ns)) {
      if (indexes_.size() >= kMaxIndexes) indexes_.clear();
      index = &indexes_.emplace(dir, std::move(fresh)).first->second;
    } else {
      // Changed too recently to be told apart from a later change: used
      // for this lookup only.
      index = &fresh;
    }
  }
  const auto found = std::lower_bound(
      index->names.begin(), index->names.end(), part,
      [](const std::string& name, const std::string& wanted) {
        return CompareIgnoringCase(name, wanted) < 0;
      });
  if (found == index->names.end() || CompareIgnoringCase(*found, part) != 0) return false;
  *match = *found;
  return true;
}

}  // namespace mrl
