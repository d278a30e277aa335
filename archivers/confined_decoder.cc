#include "archivers/confined_decoder.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <linux/filter.h>
#include <linux/seccomp.h>

#include "archivers/member_reader.h"
#include "archivers/output_file.h"
#include "archivers/unique_fd.h"

namespace mrl {

namespace {

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t g_group = 0;

constexpr uid_t kNobody = 65534;
constexpr rlim_t kMemoryBytes = rlim_t{1} << 30;
constexpr size_t kMaxErrorText = 4096;

// Default-deny: only the calls a decoding 7-Zip makes are allowed, each as
// narrow as its arguments let the filter see. Threads may be made, no
// process or session; no signal reaches another process; no file is made,
// written, or has its mode, owner or times changed. The filter is compiled
// once, in the parent; the child only loads it.
std::vector<sock_filter> CompileFilter() {
  scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (ctx == nullptr) return {};
  // clang-format off
  const int allowed[] = {
      SCMP_SYS(read),          SCMP_SYS(readv),         SCMP_SYS(pread64),
      SCMP_SYS(write),         SCMP_SYS(writev),        SCMP_SYS(lseek),
      SCMP_SYS(close),         SCMP_SYS(fstat),         SCMP_SYS(newfstatat),
      SCMP_SYS(stat),          SCMP_SYS(lstat),         SCMP_SYS(statx),
      SCMP_SYS(access),        SCMP_SYS(faccessat),     SCMP_SYS(faccessat2),
      SCMP_SYS(readlink),      SCMP_SYS(readlinkat),    SCMP_SYS(getdents64),
      SCMP_SYS(getcwd),        SCMP_SYS(dup),           SCMP_SYS(dup2),
      SCMP_SYS(dup3),          SCMP_SYS(poll),          SCMP_SYS(ppoll),
      SCMP_SYS(mmap),          SCMP_SYS(munmap),        SCMP_SYS(mprotect),
      SCMP_SYS(mremap),        SCMP_SYS(madvise),       SCMP_SYS(brk),
      SCMP_SYS(rt_sigaction),  SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn),
      SCMP_SYS(sigaltstack),   SCMP_SYS(futex),         SCMP_SYS(set_tid_address),
      SCMP_SYS(set_robust_list), SCMP_SYS(rseq),        SCMP_SYS(getrandom),
      SCMP_SYS(arch_prctl),    SCMP_SYS(umask),         SCMP_SYS(sysinfo),
      SCMP_SYS(uname),         SCMP_SYS(getpid),        SCMP_SYS(gettid),
      SCMP_SYS(getppid),       SCMP_SYS(getuid),        SCMP_SYS(geteuid),
      SCMP_SYS(getgid),        SCMP_SYS(getegid),       SCMP_SYS(getrlimit),
      SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres),  SCMP_SYS(gettimeofday),
      SCMP_SYS(nanosleep),     SCMP_SYS(clock_nanosleep), SCMP_SYS(sched_yield),
      SCMP_SYS(sched_getaffinity), SCMP_SYS(exit),      SCMP_SYS(exit_group),
      // The exec that starts the decoder comes after the filter is loaded.
      SCMP_SYS(execve),
  };
  // clang-format on
  bool ok = true;
  for (const int call : allowed) ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 0) == 0;
  // Opens for reading only.
  const scmp_datum_t writing = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | __O_TMPFILE;
  ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(open), 1,
                              SCMP_A1(SCMP_CMP_MASKED_EQ, writing, 0)) == 0;
  ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                              SCMP_A2(SCMP_CMP_MASKED_EQ, writing, 0)) == 0;
  // A thread, never a process: clone only with CLONE_THREAD. clone3 takes
  // its flags in memory a filter cannot see; the C library falls back to
  // clone on ENOSYS. openat2 likewise falls back to openat.
  ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                              SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) == 0;
  ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
  ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(openat2), 0) == 0;
  // Limits are read, never set (prlimit64 with no new limit).
  ok = ok &&
       seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1, SCMP_A2(SCMP_CMP_EQ, 0)) == 0;
  // Whether a descriptor is a terminal; nothing that sets an owner or a
  // signal (F_SETOWN, F_SETSIG, FIOSETOWN) is allowed.
  ok = ok &&
       seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(ioctl), 1, SCMP_A1(SCMP_CMP_EQ, TCGETS)) == 0;
  for (const scmp_datum_t command :
       {F_GETFD, F_SETFD, F_GETFL, F_SETFL, F_DUPFD, F_DUPFD_CLOEXEC}) {
    ok = ok && seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(fcntl), 1,
                                SCMP_A1(SCMP_CMP_EQ, command)) == 0;
  }
  std::vector<sock_filter> program;
  const int fd = ok ? memfd_create("filter", MFD_CLOEXEC) : -1;
  if (fd >= 0 && seccomp_export_bpf(ctx, fd) == 0) {
    const off_t size = lseek(fd, 0, SEEK_CUR);
    if (size > 0 && size % static_cast<off_t>(sizeof(sock_filter)) == 0) {
      program.resize(static_cast<size_t>(size) / sizeof(sock_filter));
      if (pread(fd, program.data(), static_cast<size_t>(size), 0) != size) program.clear();
    }
  }
  if (fd >= 0) close(fd);
  seccomp_release(ctx);
  return program;
}

const std::vector<sock_filter>& Filter() {
  static const std::vector<sock_filter> filter = CompileFilter();
  return filter;
}

void Limit(int resource, rlim_t value) {
  const struct rlimit limit = {value, value};
  setrlimit(resource, &limit);
}

// In the child, between fork and exec. Any failure ends it before 7-Zip
// runs unconfined. Nothing here allocates after the memory limit is set.
[[noreturn]] void StartChild(const std::string& program, char* const* argv,
                             const sock_fprog& filter, int image_fd, int out_fd, int err_fd,
                             int empty_dir, unsigned seconds, pid_t parent, rlim_t processes) {
  setpgid(0, 0);
  const int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_fd < 0 || dup2(null_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0 ||
      dup2(image_fd, 3) < 0) {
    _exit(126);
  }
  // dup2 onto itself keeps close-on-exec.
  if (image_fd == 3 && fcntl(3, F_SETFD, 0) != 0) _exit(126);
  if (fchdir(empty_dir) != 0 || close_range(4, ~0U, 0) != 0) _exit(126);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
  Limit(RLIMIT_FSIZE, 0);
  Limit(RLIMIT_CORE, 0);
  Limit(RLIMIT_CPU, seconds + 1);
  Limit(RLIMIT_NOFILE, 64);
  if (geteuid() == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
  }
  // After the change of user, which clears it: the decoder dies with the
  // front-end, however the front-end ends. A parent already gone is seen.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(126);
  // A second wall beside the filter: no task beyond the user's own and a
  // few threads.
  Limit(RLIMIT_NPROC, processes);
  if (filter.len == 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
    _exit(126);
  }
  // The address-space bound comes last: nothing between it and the exec
  // may allocate, as this process may already map more than the decoder gets.
  Limit(RLIMIT_AS, kMemoryBytes);
  execve(program.c_str(), argv, environ);
  _exit(127);
}

// The tasks (processes and threads) the decoder's user has now, as the
// kernel counts them for RLIMIT_NPROC (by real uid, from each process's
// status, readable whoever owns it), and the few threads a decoder may add.
rlim_t ProcessBound(uid_t uid) {
  constexpr rlim_t kThreads = 8;
  rlim_t tasks = 0;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 256;
  char text[4096];
  while (const dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const std::string status_path = std::string("/proc/") + entry->d_name + "/status";
    const int fd = open(status_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) continue;
    text[got] = '\0';
    const char* uid_line = std::strstr(text, "\nUid:");
    const char* threads_line = std::strstr(text, "\nThreads:");
    if (uid_line == nullptr || threads_line == nullptr) continue;
    if (std::strtoul(uid_line + 5, nullptr, 10) != uid) continue;
    tasks += std::strtoul(threads_line + 9, nullptr, 10);
  }
  closedir(proc);
  return tasks + kThreads;
}

// The scratch directory's parent: TMPDIR when it names an absolute path.
std::string ScratchBase() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string base = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

// The program's path: as given when it holds a "/", else found on PATH.
std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    const std::string candidate = dir + "/" + name;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return "";
}

struct Pipe {
  UniqueFd read, write;
  bool Open() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    read.Reset(fds[0]);
    write.Reset(fds[1]);
    return true;
  }
};

// Reads both pipes until they close, the output passes `limit` or the
// deadline comes.
void Collect(int out_fd, int err_fd, int64_t limit, Clock::time_point deadline, ConfinedRun& run) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  char chunk[16384];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      run.timed_out = true;
      return;
    }
    const int ready = poll(fds, 2, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) return;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        fds[i].fd = -1;
        continue;
      }
      if (i == 1) {
        if (run.error.size() < kMaxErrorText) run.error.append(chunk, static_cast<size_t>(got));
        continue;
      }
      if (AppendUpTo(&run.output, chunk, static_cast<size_t>(got), limit)) {
        run.cut = true;
        return;
      }
    }
  }
}

// 7-Zip's lines that say what failed, without its banner and summary.
std::string ComplaintOf(const std::string& text) {
  std::string kept;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.rfind("ERROR", 0) == 0 || line.find("Error") != std::string::npos ||
        line.find("Unsupported") != std::string::npos || line.find("CRC") != std::string::npos ||
        line.find("Data") != std::string::npos) {
      if (!kept.empty()) kept += "; ";
      kept += line;
    }
    start = end + 1;
  }
  return kept.substr(0, 200);
}

// The program run, looked up on PATH: "7zz" unless MORLEND_7ZZ names another
// (tests use it to stand in a hostile decoder).
std::string SevenZipProgram() {
  const char* chosen = std::getenv("MORLEND_7ZZ");
  return chosen && *chosen ? chosen : "7zz";
}

}  // namespace

void KillConfinedDecoder() {
  const pid_t group = g_group;
  if (group > 0) {
    kill(group, SIGKILL);
    kill(-group, SIGKILL);
  }
}

namespace {

// The upload in an anonymous memory file, for the decoder to read as
// /dev/fd/3; invalid (and run.error said) when it cannot be held.
UniqueFd ImageInMemory(const std::string& image, ConfinedRun* run) {
  UniqueFd fd(memfd_create("upload", MFD_CLOEXEC));
  if (!fd.valid() || !WriteAll(fd.get(), image) || lseek(fd.get(), 0, SEEK_SET) != 0) {
    run->error = std::string("cannot hold the archive in memory: ") + std::strerror(errno);
    return UniqueFd();
  }
  return fd;
}

// A directory made and removed at once: empty, and no entry can be made
// in it, and nothing of it is left behind whatever happens.
UniqueFd EmptyDirectory(ConfinedRun* run) {
  std::string dir_name = ScratchBase() + "/mrl-decoder-XXXXXX";
  char* dir = dir_name.data();
  const bool made = mkdtemp(dir) != nullptr;
  UniqueFd fd(made ? open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1);
  if (made) rmdir(dir);
  if (!fd.valid()) {
    run->error = std::string("cannot make an empty directory: ") + std::strerror(errno);
  }
  return fd;
}

// The child's CPU bound: the whole seconds left to the deadline.
unsigned WholeSecondsTo(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<unsigned>(left.count()) : 0;
}

// Forks the confined child on the image and the empty directory (both
// closed here once it has them); the parent keeps only the pipes' read
// ends. The decoder's pid, or -1 with run.error said.
pid_t StartConfined(const std::string& name, const std::string& program, const std::string& type,
                    Clock::time_point deadline, UniqueFd image, UniqueFd dir, Pipe* out, Pipe* err,
                    ConfinedRun* run) {
  std::vector<std::string> argv = {name,    "e",         "-so",       "-y",    "-bd", "-bso0",
                                   "-bsp0", "-pMORLEND", "-t" + type, "-mmt1", "--",  "/dev/fd/3"};
  std::vector<char*> args;
  for (std::string& word : argv) args.push_back(word.data());
  args.push_back(nullptr);
  const unsigned seconds = WholeSecondsTo(deadline);
  const std::vector<sock_filter>& rules = Filter();
  const sock_fprog filter = {static_cast<unsigned short>(rules.size()),
                             const_cast<sock_filter*>(rules.data())};
  const rlim_t processes = ProcessBound(geteuid() == 0 ? kNobody : geteuid());
  pid_t pid = -1;
  if (out->Open() && err->Open()) {
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
      StartChild(program, args.data(), filter, image.get(), out->write.get(), err->write.get(),
                 dir.get(), seconds, parent, processes);
    }
  }
  if (pid < 0) {
    run->error = "cannot start " + name + ": " + std::strerror(errno);
    return -1;
  }
  setpgid(pid, pid);
  g_group = pid;
  out->write.Reset();
  err->write.Reset();
  return pid;
}

// Once the pipes closed the process is ending: it gets until the deadline,
// waited for through a process descriptor where the kernel has one. True
// when it was reaped (its status in run.exit_status).
bool AwaitEnd(pid_t pid, Clock::time_point deadline, ConfinedRun* run) {
  const UniqueFd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      run->exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return true;
    }
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0) {
      run->timed_out = true;
      return false;
    }
    if (pidfd.valid()) {
      pollfd exited = {pidfd.get(), POLLIN, 0};
      poll(&exited, 1, static_cast<int>(std::min<int64_t>(remaining.count(), 1000)));
    } else {
      usleep(1000);
    }
  }
}

// What the run's end says: 126 the confinement failed, 127 no program,
// else 7-Zip's complaint.
void Verdict(const std::string& name, ConfinedRun* run) {
  run->started = run->exit_status != 126 && run->exit_status != 127;
  const std::string complaint = ComplaintOf(run->error);
  if (run->exit_status == 126) {
    run->error = "the decoder could not be confined";
  } else if (run->exit_status == 127) {
    run->error = "cannot run " + name + " (Debian's package 7zip is needed)";
  } else {
    run->error = complaint.empty() ? "the decoder failed" : complaint;
  }
}

}  // namespace

ConfinedRun DecodeWithSevenZip(const std::string& type, const std::string& image, int64_t limit,
                               Clock::time_point deadline) {
  ConfinedRun run;
  UniqueFd image_fd = ImageInMemory(image, &run);
  if (!image_fd.valid()) return run;
  UniqueFd dir_fd = EmptyDirectory(&run);
  if (!dir_fd.valid()) return run;
  const std::string name = SevenZipProgram();
  const std::string program = FindProgram(name);
  if (program.empty()) {
    run.error = "cannot run " + name + " (Debian's package 7zip is needed)";
    return run;
  }
  Pipe out, err;
  pid_t pid = StartConfined(name, program, type, deadline, std::move(image_fd), std::move(dir_fd),
                            &out, &err, &run);
  if (pid < 0) return run;
  Collect(out.read.get(), err.read.get(), limit, deadline, run);
  if (!run.cut && !run.timed_out && AwaitEnd(pid, deadline, &run)) pid = -1;
  // The decoder can make no process: killing it (and its group) ends all.
  KillConfinedDecoder();
  if (pid > 0) waitpid(pid, nullptr, 0);
  g_group = 0;
  Verdict(name, &run);
  return run;
}

}  // namespace mrl
