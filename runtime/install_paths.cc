/*
 * Finds the running program's directory, derives three candidate directories from it by text
 * alone, and keeps those that hold a given regular file. The host is asked about a candidate only
 * in that last step, where the canonical form makes two spellings of one directory compare equal.
 */
#include "runtime/install_paths.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MORLEND_BIN_TO_FRONT_ENDS
#define MORLEND_BIN_TO_FRONT_ENDS "../libexec/morlend"
#endif

namespace mrl {
namespace {

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// The canonical form of an existing directory; empty when it does not exist.
std::string Canonical(const std::string& dir) {
  char real[PATH_MAX];
  if (realpath(dir.c_str(), real) == nullptr) return {};
  return WithSlash(real);
}

}  // namespace

std::vector<std::string> FrontEndCandidates(const std::string& self_dir) {
  const std::string self = WithSlash(self_dir);
  return {self + "archivers/", self, WithSlash(self + MORLEND_BIN_TO_FRONT_ENDS)};
}

std::vector<std::string> OwnFrontEndCandidates() {
  char exe[PATH_MAX];
  // readlink writes no ending NUL, so the string is built from the length it returns.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  std::string self(exe, static_cast<size_t>(n));
  // Cuts after the last slash: /usr/bin/tool becomes /usr/bin/.
  self.erase(self.rfind('/') + 1);
  return FrontEndCandidates(self);
}

std::vector<std::string> FrontEndDirectoriesHolding(const std::string& file_name) {
  std::vector<std::string> found;
  for (const std::string& candidate : OwnFrontEndCandidates()) {
    const std::string dir = Canonical(candidate);
    if (dir.empty()) continue;
    struct stat st {};
    if (stat((dir + file_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    bool seen = false;
    for (const std::string& f : found) seen |= f == dir;
    if (!seen) found.push_back(dir);
  }
  return found;
}

}  // namespace mrl
