/*
 * Runs programs for tests in two ways: as a plain child process with its output sent to a file, or
 * inside a detached tmux session whose pane can be typed into and read back. Both plain starts
 * share one fork-and-exec helper; the blocking one also waits, reads the file back and deletes it.
 * A background start leaves the caller to collect the pid. Sessions talk to tmux through shell
 * commands, and polling every 50 ms stands in for notification.
 */
#include "tests/process_util.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace mrl::e2e {
namespace {

// Closes the quotes around each embedded single quote, so it's becomes 'it'\''s' and the shell
// sees one literal word.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The child enters dir first, so relative program and output paths resolve there. argv[0] must be
// a path, since execv does not search PATH.
int Spawn(const std::vector<std::string>& argv, const std::string& dir, const std::string& out_path) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    // Sharing one open file keeps a single write offset, so stdout and stderr do not overwrite
    // each other.
    dup2(out, 2);
    // An ignored signal stays ignored across exec, so SIGINT is reset for the program.
    signal(SIGINT, SIG_DFL);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

}  // namespace

std::string BuildDir() {
  const char* dir = std::getenv("MORLEND_BUILD_DIR");
  return dir ? dir : "build";
}

std::string Program(const std::string& name) { return BuildDir() + "/" + name; }

int WaitProcess(int pid) {
  int status = 0;
  // Retries when a signal interrupts the wait; pid must be a child not yet collected.
  while (waitpid(pid, &status, 0) < 0) {
  }
  // A child killed by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& dir) {
  char pattern[] = "/tmp/mrl-out-XXXXXX";
  const int fd = mkstemp(pattern);
  close(fd);
  ProcessResult r;
  // Output goes to a file, not a pipe, so a child that prints a lot never blocks while nobody
  // reads.
  r.status = WaitProcess(Spawn(argv, dir, pattern));
  r.output = Slurp(pattern);
  unlink(pattern);
  return r;
}

int StartProcess(const std::vector<std::string>& argv, const std::string& dir,
                 const std::string& output_file) {
  return Spawn(argv, dir, output_file);
}

bool HaveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

TmuxSession::TmuxSession(const std::string& command, const std::string& dir) {
  static int counter = 0;
  name_ = "mrl" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  // A private socket means a private server, so the destructor's kill-server ends this session
  // alone.
  socket_ = "/tmp/" + name_ + ".sock";
  // The command runs in a shell that then marks its end and waits, so the
  // program's last screen stays in the pane as a terminal would show it.
  done_file_ = "/tmp/" + name_ + ".done";
  // A leftover marker would make WaitForExit succeed at once.
  unlink(done_file_.c_str());
  const std::string script = command + "; touch " + Quote(done_file_) + "; sleep 600";
  const std::string cmd = "tmux -S " + socket_ + " -f /dev/null new-session -d -s " + name_ +
                          " -x 80 -y 25 -c " + Quote(dir) + " " + Quote(script);
  ok_ = std::system(cmd.c_str()) == 0;
}

TmuxSession::~TmuxSession() {
  std::system(("tmux -S " + socket_ + " kill-server >/dev/null 2>&1").c_str());
  unlink(socket_.c_str());
  unlink(done_file_.c_str());
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::string cmd = "tmux -S " + socket_ + " send-keys -t " + name_;
  for (const auto& k : keys) cmd += " " + Quote(k);
  std::system(cmd.c_str());
}

std::vector<std::string> TmuxSession::Capture(bool with_escapes) {
  char pattern[] = "/tmp/mrl-pane-XXXXXX";
  const int fd = mkstemp(pattern);
  close(fd);
  std::system(("tmux -S " + socket_ + " capture-pane -p " + (with_escapes ? "-e " : "") + "-t " +
               name_ + " > " + pattern)
                  .c_str());
  std::vector<std::string> rows;
  std::istringstream in(Slurp(pattern));
  unlink(pattern);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    rows.push_back(line);
  }
  // Callers can index rows 0 to 24 even if the capture came back short.
  rows.resize(25);
  return rows;
}

// Matches within one row, so text wrapped across two is not found. Only the sleeps count towards
// the limit: 10000 ms means up to 200 captures, plus their own time.
bool TmuxSession::WaitFor(const std::string& text, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += 50) {
    for (const auto& row : Capture()) {
      if (row.find(text) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool TmuxSession::WaitForExit(int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += 50) {
    if (access(done_file_.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace mrl::e2e
