// A program in a real terminal for tests: a detached tmux session on a
// private server, keys sent to it and its pane read back.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace mrl {

class TmuxSession {
 public:
  // Runs the shell command line `command` in `dir` at columns x rows. When
  // it ends the shell records its exit status and waits on, so the last
  // screen stays in the pane as a terminal would show it.
  TmuxSession(const std::string& command, const std::string& dir, int columns = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool ok() const { return ok_; }

  // Sends one key (a tmux key name such as "Enter" or "F7", or literal
  // text), then pauses: a lone Esc is told from a key sequence by a pause.
  void Keys(const std::string& key);

  // The visible pane, one string per row (trailing blanks cut); with
  // escapes, the colours and attributes as escape sequences.
  std::vector<std::string> Capture(bool with_escapes = false);
  // Row `row` of the pane, 1-based.
  std::string Line(int row);

  // Changes the terminal's size, as a user dragging the window would.
  void Resize(int columns, int rows);
  // From now on, a copy of every byte the program writes to the terminal
  // goes to the file.
  void CopyOutputTo(const std::string& file);

  // Waits (up to a bound) until done() holds; false on time-out.
  bool WaitUntil(const std::function<bool()>& done, int timeout_ms = 10000);
  // Waits until a row contains text.
  bool WaitFor(const std::string& text, int timeout_ms = 10000);
  // Waits until the command has ended; its exit status, -1 on time-out.
  int WaitForExit(int timeout_ms = 10000);

 private:
  std::string Tmux(const std::string& arguments);

  std::string name_;
  std::string socket_;
  std::string status_file_;
  int rows_;
  bool ok_ = false;
};

}  // namespace mrl
