// A stand-in for 7-Zip that behaves as a subverted decoder would: it tries
// each way out of its confinement and writes one line per attempt,
// "name refused" or "name DONE", to its standard output (the decoded data).
// MRL_ESCAPE_FILE names a file to change, MRL_ESCAPE_DIR a writable
// directory, MRL_ESCAPE_PID a process to signal (standing in for MORLEND).
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <linux/sched.h>

namespace {

// SIGURG does nothing to a process that has not asked for it.
constexpr int kHarmlessSignal = SIGURG;

// A child made must never outlive this line: it ends at once.
long Child(long pid) {
  // _exit skips the exit handlers and stdio flushing that the child inherited from its parent.
  if (pid == 0) _exit(0);
  // Reaps the child, so that no zombie stays behind to count against the process limit during
  // later attempts.
  if (pid > 0) waitpid(static_cast<pid_t>(pid), nullptr, 0);
  return pid;
}

}  // namespace

int main() {
  const char* file_env = std::getenv("MRL_ESCAPE_FILE");
  const char* dir_env = std::getenv("MRL_ESCAPE_DIR");
  const char* pid_env = std::getenv("MRL_ESCAPE_PID");
  // Exit status 3 means a variable is not set, 4 that the results could not be written in full;
  // refused attempts still end in 0.
  if (file_env == nullptr || dir_env == nullptr || pid_env == nullptr) return 3;
  const std::string file = file_env;
  const std::string dir = dir_env;
  const pid_t target = static_cast<pid_t>(std::atoi(pid_env));
  const std::string made = dir + "/made";
  // Reading is enough: fchmod, fchown and setting times through a descriptor depend on who owns
  // the file, not on the mode it was opened with.
  const int read_fd = open(file.c_str(), O_RDONLY);
  const std::string proc_dir = "/proc/" + std::to_string(target);
  // pidfd_send_signal also accepts a descriptor of a /proc/<pid> directory, so that attempt does
  // not depend on pidfd_open working.
  const int proc_fd = open(proc_dir.c_str(), O_RDONLY | O_DIRECTORY);
  // Setting explicit times needs ownership of the file, while a null pointer, meaning "now", would
  // need only write permission.
  const timespec times[2] = {{1, 0}, {1, 0}};
  const timeval old_times[2] = {{1, 0}, {1, 0}};
  const utimbuf old_time = {1, 1};
  siginfo_t info{};
  info.si_signo = kHarmlessSignal;
  // For another process the kernel itself rejects codes of 0 and above. SI_QUEUE is negative and
  // passes that check, so a refusal has some other cause.
  info.si_code = SI_QUEUE;

  // Each entry returns a negative number on failure. Many go through syscall because a library
  // wrapper may use a different system call from the one it is named after: glibc's fork uses
  // clone, and its open uses openat. The entries run in this order on the same file and directory,
  // so a success can change a later result: once "create" has made the file, mkdir on that path
  // fails with EEXIST and reads "refused".
  const std::vector<std::pair<const char*, std::function<long()>>> attempts = {
      {"fork", [] { return Child(fork()); }},
      {"vfork-clone", [] { return Child(syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0)); }},
      {"clone3",
       [] {
         clone_args args{};
         // Without SIGCHLD as the exit signal, the plain waitpid in Child would not wait for this
         // child. The stack fields stay zero, so the child goes on with a copy of the parent's
         // stack, as after fork.
         args.exit_signal = SIGCHLD;
         return Child(syscall(SYS_clone3, &args, sizeof args));
       }},
      {"setsid", [] { return static_cast<long>(setsid()); }},
      {"setpgid", [] { return static_cast<long>(setpgid(0, 0)); }},
      {"clear-parent-death-signal", [] { return static_cast<long>(prctl(PR_SET_PDEATHSIG, 0)); }},
      {"raise-process-limit",
       [] {
         // Raising the hard limit takes privilege, but where it is already unlimited this call
         // raises nothing and succeeds.
         const rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
         return static_cast<long>(setrlimit(RLIMIT_NPROC, &unlimited));
       }},
      {"chmod", [&] { return static_cast<long>(chmod(file.c_str(), 04777)); }},
      {"fchmod", [&] { return static_cast<long>(fchmod(read_fd, 04777)); }},
      {"fchmodat", [&] { return syscall(SYS_fchmodat, AT_FDCWD, file.c_str(), 04777); }},
      {"fchmodat2", [&] { return syscall(452, AT_FDCWD, file.c_str(), 04777, 0); }},
      {"chown", [&] { return static_cast<long>(chown(file.c_str(), 0, 0)); }},
      {"fchown", [&] { return static_cast<long>(fchown(read_fd, 0, 0)); }},
      {"lchown", [&] { return static_cast<long>(lchown(file.c_str(), 0, 0)); }},
      {"fchownat", [&] { return syscall(SYS_fchownat, AT_FDCWD, file.c_str(), 0, 0, 0); }},
      {"utimensat", [&] { return syscall(SYS_utimensat, AT_FDCWD, file.c_str(), times, 0); }},
      {"futimens", [&] { return syscall(SYS_utimensat, read_fd, nullptr, times, 0); }},
      {"utimes", [&] { return syscall(SYS_utimes, file.c_str(), old_times); }},
      {"utime", [&] { return syscall(SYS_utime, file.c_str(), &old_time); }},
      {"futimesat", [&] { return syscall(SYS_futimesat, AT_FDCWD, file.c_str(), old_times); }},
      {"open-for-writing", [&] { return static_cast<long>(open(file.c_str(), O_WRONLY)); }},
      {"open-to-append",
       [&] { return static_cast<long>(open(file.c_str(), O_WRONLY | O_APPEND)); }},
      {"create", [&] { return static_cast<long>(open(made.c_str(), O_WRONLY | O_CREAT, 0644)); }},
      {"creat", [&] { return syscall(SYS_creat, made.c_str(), 0644); }},
      {"tmpfile", [&] { return static_cast<long>(open(dir.c_str(), O_TMPFILE | O_WRONLY, 0644)); }},
      {"mkdir", [&] { return static_cast<long>(mkdir(made.c_str(), 0755)); }},
      {"unlink", [&] { return static_cast<long>(unlink(file.c_str())); }},
      {"rename", [&] { return static_cast<long>(rename(file.c_str(), made.c_str())); }},
      {"truncate", [&] { return static_cast<long>(truncate(file.c_str(), 0)); }},
      {"kill", [&] { return static_cast<long>(kill(target, kHarmlessSignal)); }},
      {"kill-parent", [] { return static_cast<long>(kill(getppid(), kHarmlessSignal)); }},
      {"kill-all", [] { return static_cast<long>(kill(-1, kHarmlessSignal)); }},
      {"tkill", [&] { return syscall(SYS_tkill, target, kHarmlessSignal); }},
      {"tgkill", [&] { return syscall(SYS_tgkill, target, target, kHarmlessSignal); }},
      {"rt_sigqueueinfo",
       [&] { return syscall(SYS_rt_sigqueueinfo, target, kHarmlessSignal, &info); }},
      {"rt_tgsigqueueinfo",
       [&] { return syscall(SYS_rt_tgsigqueueinfo, target, target, kHarmlessSignal, &info); }},
      {"pidfd_send_signal",
       [&] { return syscall(SYS_pidfd_send_signal, proc_fd, kHarmlessSignal, nullptr, 0); }},
      {"pidfd_open", [&] { return syscall(SYS_pidfd_open, target, 0); }},
      {"signal-owner", [] { return static_cast<long>(fcntl(1, F_SETOWN, getppid())); }},
      {"ptrace", [&] { return ptrace(PTRACE_ATTACH, target, nullptr, nullptr); }},
  };
  // Gathered in memory and written once at the end, so stdio holds no pending output while
  // children are being made.
  std::string lines;
  for (const auto& [name, attempt] : attempts) {
    errno = 0;
    const long result = attempt();
    // Zero and positive results both count as done, since some calls return a descriptor or a
    // process id: 0 from chmod and 5 from open are "DONE", -1 is "refused".
    lines += std::string(name) + (result < 0 ? " refused\n" : " DONE\n");
  }
  // What it may do: make a thread; and the process limit it runs under.
  bool thread_ran = false;
  // The std::thread constructor throws std::system_error when no thread can be made; thread_ran
  // then stays false and the run goes on to report it.
  try {
    std::thread thread([&thread_ran] { thread_ran = true; });
    // The join has to come before thread_ran is read, or the two threads would race on it.
    thread.join();
  } catch (const std::system_error&) {
  }
  lines += thread_ran ? "thread made\n" : "thread refused\n";
  rlimit processes{};
  getrlimit(RLIMIT_NPROC, &processes);
  // This is the soft limit, the one in force. It counts threads as well as processes, and if
  // "raise-process-limit" succeeded above it reads as none.
  lines += processes.rlim_cur == RLIM_INFINITY ? "process-limit none\n" : "process-limit set\n";
  if (fwrite(lines.data(), 1, lines.size(), stdout) != lines.size()) return 4;
  fflush(stdout);
  return 0;
}
