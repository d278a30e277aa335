/*
 * Starts programs and forked test code, waits for them and collects what they print. RunProcess is
 * StartProcess followed by WaitProcess, with a temporary file between them for the output;
 * StartProcess forks, and ExecIn turns the child into the program. Background processes are
 * followed by polling instead: ProcessGone repeats ProcessRunning, and WaitForFile watches for a
 * file to appear or grow. InChild runs a C++ function rather than a program, so its text comes
 * back through a pipe.
 */
#include "testing/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/files.h"

namespace mrl {
namespace {

// In the child: stdin from /dev/null, stdout and stderr to out_fd, the
// default Ctrl-C, then argv in dir. Never returns.
[[noreturn]] void ExecIn(const std::vector<std::string>& argv, const std::string& dir, int out_fd) {
  // The exit statuses follow the shell's custom: 126 when the directory cannot be entered, 127
  // when the program cannot be started.
  if (chdir(dir.c_str()) != 0) _exit(126);
  const int in = open("/dev/null", O_RDONLY);
  if (in >= 0) dup2(in, STDIN_FILENO);
  dup2(out_fd, STDOUT_FILENO);
  dup2(out_fd, STDERR_FILENO);
  // An ignored signal stays ignored across exec, so without this the program could inherit a deaf
  // Ctrl-C from the test.
  signal(SIGINT, SIG_DFL);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // execvp finds the end of the list by this null pointer; the other entries point into argv's own
  // strings.
  args.push_back(nullptr);
  execvp(args[0], args.data());
  // _exit skips the exit handlers and stream buffers copied from the test, which belong to the
  // parent.
  _exit(127);
}

}  // namespace

std::string BuildDir() {
  if (const char* dir = std::getenv("MORLEND_BUILD_DIR")) return dir;
  // Run by hand: each room's test binary lies one level below the build tree.
  char self[4096];
  // readlink adds no terminating zero, so the string is built from the length it returns.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("build/x/x");
  // Two cuts take "/b/import/import_test" to "/b/import" and then to "/b"; the fallback path ends
  // up as "build".
  path = path.substr(0, path.rfind('/'));
  return path.substr(0, path.rfind('/'));
}

std::string BuiltProgram(const std::string& relative) { return BuildDir() + "/" + relative; }

std::string BuiltFrontEnd(const std::string& name) {
  namespace fs = std::filesystem;
  return (fs::absolute(BuildDir()) / "archivers" / name).lexically_normal().string();
}

bool HaveCommand(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  // A quote closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

int WaitProcess(int pid) {
  int status = 0;
  // Retries when a signal interrupts the wait; pid must be a child that has not been waited for
  // yet.
  while (waitpid(pid, &status, 0) < 0) {
  }
  // A child killed by signal 9 gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The output goes through a file, not a pipe, so a child that leaves a
// process of its own behind cannot keep the test waiting.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& dir) {
  char pattern[] = "/tmp/mrl-out-XXXXXX";
  const int fd = mkstemp(pattern);
  // The default result, status -1 with no output, stands for a run that never started.
  if (fd < 0) return {};
  close(fd);
  ProcessResult result;
  result.status = WaitProcess(StartProcess(argv, dir, pattern));
  result.output = ReadFileIfExists(pattern).value_or("");
  unlink(pattern);
  return result;
}

int StartProcess(const std::vector<std::string>& argv, const std::string& dir,
                 const std::string& output_file) {
  const pid_t pid = fork();
  if (pid == 0) {
    // Opened before ExecIn changes directory, so a relative output_file is taken from the test's
    // directory, not from dir.
    const int out = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ExecIn(argv, dir, out);
  }
  return pid;
}

bool ProcessRunning(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return kill(pid, 0) == 0;
  // The name in parentheses may itself hold blanks or a ")", so the state letter is sought two
  // places after the last one: in "42 (a) b) Z 1" it is Z.
  const size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] != 'Z' &&
         text[paren + 2] != 'X';
}

bool ProcessGone(int pid) {
  for (int i = 0; i < 1000 && ProcessRunning(pid); ++i) usleep(10000);
  return !ProcessRunning(pid);
}

std::vector<int> PidsIn(const std::string& text) {
  std::istringstream in(text);
  std::vector<int> pids;
  // Stops at the first thing that is not a number: "12 34 x 5" gives 12 and 34.
  for (int pid; in >> pid;) pids.push_back(pid);
  return pids;
}

bool WaitForFile(const std::string& path, uintmax_t min_size) {
  const auto holds = [&] {
    std::error_code error;
    if (min_size == 0) return std::filesystem::exists(path, error);
    const uintmax_t size = std::filesystem::file_size(path, error);
    // On failure file_size returns the largest uintmax_t, so the size alone would let a missing
    // file pass.
    return !error && size >= min_size;
  };
  for (int i = 0; i < 6000 && !holds(); ++i) usleep(5000);
  return holds();
}

std::string InChild(const std::function<std::string()>& body, int* status) {
  int out[2];
  if (pipe(out) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    close(out[0]);
    const std::string text = body();
    if (write(out[1], text.data(), text.size()) < 0) _exit(4);
    _exit(0);
  }
  // While the parent held this end open, the read loop below would never see the end of the data.
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  close(out[0]);
  int wait_status = 0;
  // Waiting comes after reading, since a child with more text than the pipe holds would block in
  // write and never end. The status is handed over raw, unlike that of WaitProcess.
  waitpid(child, &wait_status, 0);
  if (status != nullptr) *status = wait_status;
  return text;
}

}  // namespace mrl
