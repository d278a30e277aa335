// Running the built programs from tests: paths, a process with captured
// output, and tmux sessions at 80 x 25.
#pragma once

#include <string>
#include <vector>

namespace mrl::e2e {

std::string BuildDir();
std::string Program(const std::string& name);  // BuildDir() + "/" + name

struct ProcessResult {
  int status = -1;     // exit status, or 128 + signal
  std::string output;  // stdout and stderr together
};

// Runs argv in dir with stdin from /dev/null and output captured.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& dir);

// Starts argv in dir in the background with output to a file; returns the pid.
int StartProcess(const std::vector<std::string>& argv, const std::string& dir,
                 const std::string& output_file);
int WaitProcess(int pid);

bool HaveCommand(const std::string& name);

// A detached tmux session at 80 x 25 running a shell command.
class TmuxSession {
 public:
  TmuxSession(const std::string& command, const std::string& dir);
  ~TmuxSession();
  bool ok() const { return ok_; }
  void SendKeys(const std::vector<std::string>& keys);
  // The visible pane, one string per row (trailing blanks cut).
  std::vector<std::string> Capture(bool with_escapes = false);
  // Waits (up to a bound) until a row contains text; false on time-out.
  bool WaitFor(const std::string& text, int timeout_ms = 10000);
  // Waits until the command has ended (its shell then waits on).
  bool WaitForExit(int timeout_ms = 10000);

 private:
  std::string name_;
  std::string socket_;
  std::string done_file_;
  bool ok_ = false;
};

}  // namespace mrl::e2e
