// Running programs from tests: the built programs found by name, a process
// with its output captured, and a process left running in the background.
#pragma once

#include <string>
#include <vector>

namespace mrl {

// The build tree: MORLEND_BUILD_DIR as ctest sets it, else the directory
// above the test binary's own.
std::string BuildDir();
// A program of this build by its path below the build tree ("morlend",
// "archivers/ARJ.EXE").
std::string BuiltProgram(const std::string& relative);

bool HaveCommand(const std::string& name);  // an executable of that name on PATH

// The text in single quotes for /bin/sh.
std::string ShellQuote(const std::string& text);

struct ProcessResult {
  int status = -1;     // exit status, or 128 + signal
  std::string output;  // standard output and standard error together
};

// Runs argv (argv[0] looked up on PATH when it holds no "/") in dir, with
// standard input from /dev/null and the output captured.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& dir = ".");

// Starts argv in dir in the background with its output to a file; returns the pid.
int StartProcess(const std::vector<std::string>& argv, const std::string& dir,
                 const std::string& output_file);
// The status of a started process once it ends, as ProcessResult::status.
int WaitProcess(int pid);

}  // namespace mrl
