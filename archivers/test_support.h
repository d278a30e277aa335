// Helpers for the archiver tests: files, trees, processes (temporary
// directories come from runtime/test_support.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mrl::testing {

void WriteFile(const std::string& path, const std::string& bytes);
std::optional<std::string> ReadFile(const std::string& path);  // nothing for a missing file

// Every entry below `root`, as relative paths, sorted; links are listed
// and not followed.
std::vector<std::string> TreeOf(const std::string& root);

bool HaveCommand(const std::string& name);  // an executable of that name on PATH

struct ProcessResult {
  int status = -1;     // exit status, or -1 when the process ended by a signal
  std::string output;  // standard output and standard error together
};

// Runs `argv` (argv[0] looked up on PATH when it holds no "/") in `cwd`.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& cwd = ".");

// A program of this build, found through MORLEND_BUILD_DIR (or beside the
// test binary when that is not set).
std::string BuiltProgram(const std::string& name);

}  // namespace mrl::testing
