// Where the archiver front-ends stand, found from the running program's own
// place so that a build tree, a `cmake --install --prefix P` tree and the
// Debian package all work without being told.
#pragma once

#include <string>
#include <vector>

namespace mrl {

// The places to look, for a program in self_dir (a host directory): its
// archivers/ subdirectory (a build tree), self_dir itself (a tool installed
// beside the front-ends), and the installation's front-end directory
// relative to it (bin/../libexec/morlend). Each ends in "/".
std::vector<std::string> FrontEndCandidates(const std::string& self_dir);

// FrontEndCandidates for this program, the directory of /proc/self/exe;
// empty when that cannot be read.
std::vector<std::string> OwnFrontEndCandidates();

// This program's candidates that hold the file name, each once in its
// canonical form.
std::vector<std::string> FrontEndDirectoriesHolding(const std::string& file_name);

}  // namespace mrl
