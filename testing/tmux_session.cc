/*
 * Drives a tmux server through shell commands that all name one socket, so the constructor's
 * session is the one later calls reach. Screen checks poll Capture, while the exit status comes
 * back through a file the session's shell writes.
 */
#include "testing/tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "testing/files.h"
#include "testing/process.h"

namespace mrl {

TmuxSession::TmuxSession(const std::string& command, const std::string& dir, int columns, int rows)
    : rows_(rows) {
  static int counter = 0;
  // The pid separates test processes, the counter the sessions within one.
  name_ = "mrl" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  socket_ = "/tmp/" + name_ + ".sock";
  status_file_ = "/tmp/" + name_ + ".status";
  // A status file left under this name would pass for this command's exit.
  unlink(status_file_.c_str());
  const std::string script =
      command + "; echo $? > " + ShellQuote(status_file_) + "; exec sleep 600";
  // An empty configuration file keeps the user's own tmux settings from changing the screen.
  ok_ = std::system(("tmux -S " + socket_ + " -f /dev/null new-session -d -s " + name_ + " -x " +
                     std::to_string(columns) + " -y " + std::to_string(rows) + " -c " +
                     ShellQuote(dir) + " " + ShellQuote(script))
                        .c_str()) == 0;
}

TmuxSession::~TmuxSession() {
  Tmux("kill-server");
  unlink(socket_.c_str());
  unlink(status_file_.c_str());
}

std::string TmuxSession::Tmux(const std::string& arguments) {
  std::string out;
  FILE* pipe = popen(("tmux -S " + socket_ + " " + arguments + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  return out;
}

void TmuxSession::Keys(const std::string& key) {
  Tmux("send-keys -t " + name_ + " " + ShellQuote(key));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

std::vector<std::string> TmuxSession::Capture(bool with_escapes) {
  std::istringstream in(
      Tmux("capture-pane -p " + std::string(with_escapes ? "-e " : "") + "-t " + name_));
  std::vector<std::string> rows;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    rows.push_back(line);
  }
  // Padded or cut to rows_, so Line can index rows 1 to rows_ even when tmux printed nothing.
  rows.resize(static_cast<size_t>(rows_));
  return rows;
}

void TmuxSession::Resize(int columns, int rows) {
  Tmux("resize-window -t " + name_ + " -x " + std::to_string(columns) + " -y " +
       std::to_string(rows));
  rows_ = rows;
}

void TmuxSession::CopyOutputTo(const std::string& file) {
  // Quoted twice: the inner quotes are for the shell that tmux starts, the outer for the one popen
  // starts.
  Tmux("pipe-pane -o -t " + name_ + " " + ShellQuote("cat > " + ShellQuote(file)));
}

std::string TmuxSession::Line(int row) { return Capture()[static_cast<size_t>(row - 1)]; }

bool TmuxSession::WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  // Only the sleeps count towards the limit; time spent in done() comes on top. The check after
  // the loop catches a change during the last sleep.
  for (int waited = 0; waited < timeout_ms; waited += 50) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

bool TmuxSession::WaitFor(const std::string& text, int timeout_ms) {
  return WaitUntil(
      [&] {
        for (const std::string& row : Capture()) {
          if (row.find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout_ms);
}

int TmuxSession::WaitForExit(int timeout_ms) {
  std::string status;
  if (!WaitUntil(
          [&] {
            status = ReadFileIfExists(status_file_).value_or("");
            // The shell creates the file before echo fills it, so only the final newline shows
            // that the status is whole: "" is still waiting, "0\n" is done.
            return !status.empty() && status.back() == '\n';
          },
          timeout_ms)) {
    return -1;
  }
  return std::atoi(status.c_str());
}

}  // namespace mrl
