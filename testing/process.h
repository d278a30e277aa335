// Running programs from tests: the built programs found by name, a process
// with its output captured, and a process left running in the background.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mrl {

// The build tree: MORLEND_BUILD_DIR as ctest sets it, else the directory
// above the test binary's own.
std::string BuildDir();
// A program of this build by its path below the build tree ("morlend",
// "archivers/ARJ.EXE").
std::string BuiltProgram(const std::string& relative);
// An archiver front-end of this build ("PKUNZIP.EXE") by its absolute path,
// as MORLEND.CFG names it.
std::string BuiltFrontEnd(const std::string& name);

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

// A process that has not ended (a zombie has).
bool ProcessRunning(int pid);
// Waits up to 10 s for the process to end: one that is not our child goes
// at the kernel's pace once killed.
bool ProcessGone(int pid);
// The process ids written in a text, one after another.
std::vector<int> PidsIn(const std::string& text);

// Runs body in a forked child of the test (which may change its user there)
// and returns the text body gives back, carried through a pipe; *status,
// when given, gets the child's wait status. A body whose set-up fails ends
// the child itself with _exit.
std::string InChild(const std::function<std::string()>& body, int* status = nullptr);

// Waits up to 30 s for the file to hold at least min_size bytes (to exist,
// with 0); false when it never did.
bool WaitForFile(const std::string& path, uintmax_t min_size = 0);

}  // namespace mrl
