/*
 * Helpers for tests that work on real files and run real programs. The file functions write, read
 * and list what a program is given and leaves behind, while RunProcess starts it and collects its
 * output and exit status. BuiltProgram and HaveCommand find the programs to run. Nothing is kept
 * between calls, but results depend on the environment and the current directory.
 */
#include "archivers/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace mrl::testing {

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // One check covers both steps, since a failed open leaves the stream in a failed state and the
  // write then does nothing.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  // Inserting an empty file sets the fail bit on `content`, but str() still returns "", which
  // keeps an empty file distinct from a missing one.
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> TreeOf(const std::string& root) {
  std::vector<std::string> entries;
  std::function<void(const std::string&)> walk = [&](const std::string& relative) {
    const std::string dir = relative.empty() ? root : root + "/" + relative;
    DIR* handle = opendir(dir.c_str());
    if (handle == nullptr) return;
    while (dirent* entry = readdir(handle)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string child = relative.empty() ? name : relative + "/" + name;
      entries.push_back(child);
      struct stat st;
      // lstat does not follow links, so a link to a directory is listed but not entered, and a
      // link cycle cannot cause endless recursion.
      if (lstat((root + "/" + child).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) walk(child);
    }
    closedir(handle);
  };
  walk("");
  std::sort(entries.begin(), entries.end());
  return entries;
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

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& cwd) {
  ProcessResult result;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    dup2(pipe_fds[1], STDERR_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
    // Exit codes 126 and 127 mark a failed chdir and a failed exec. _exit skips the cleanup
    // handlers and stream buffers copied from the parent.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // While the parent holds a write end, the read loop below would never see the end of the output.
  close(pipe_fds[1]);
  char buffer[4096];
  ssize_t got;
  // Drained before waitpid, because a child that fills the pipe blocks until someone reads and
  // would never exit.
  while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    result.output.append(buffer, static_cast<size_t>(got));
  }
  close(pipe_fds[0]);
  int status = 0;
  // A child ended by a signal has no exit code, so `status` keeps its initial value.
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  return result;
}

std::string BuiltProgram(const std::string& name) {
  if (const char* build = std::getenv("MORLEND_BUILD_DIR")) {
    return std::string(build) + "/archivers/" + name;
  }
  // Run by hand: the programs are built beside the test binary.
  char self[4096];
  // readlink adds no NUL, so the length sets the end. "/b/archivers/t" gives "/b/archivers/" plus
  // the name; on failure "./x" leads to the current directory.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("./x");
  return dir.substr(0, dir.rfind('/')) + "/" + name;
}

}  // namespace mrl::testing
