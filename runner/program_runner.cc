/*
 * Resolves a DOS program name to a host path, starts it through the launcher and folds the outcome
 * into one result code. InitRunner must come first, as RunProgram answers 1 until then.
 */
#include "runner/program_runner.h"

#include <cerrno>

#include "runtime/error.h"

namespace mrl {

bool ProgramRunner::InitRunner(ExitChain& exit_chain, const std::string& /*swap_file_name*/) {
  if (ready_) return false;
  ready_ = true;
  const unsigned generation = ++generation_;
  // The generation is captured by value: after init (1), shutdown and init (2), the first
  // procedure compares 1 with 2 and does nothing. It also holds this, so the runner must outlive
  // any run of the chain.
  exit_chain.Install([this, generation](ExitState&) {
    if (generation == generation_) ShutdownRunner();
  });
  return true;
}

uint16_t ProgramRunner::RunProgram(const std::string& program_path,
                                   const std::vector<std::string>& arguments) {
  // Cleared first, so an early return doesn't show the previous program's end.
  last_end_ = ProgramEnd{};
  if (!ready_) return 1;
  std::string host_path;
  FileStatus status;
  int rc = dos_.Resolve(program_path, &host_path, &status);
  if (rc == dos::kFileNotFound || rc == dos::kPathNotFound) return dos::kFileNotFound;
  if (rc != 0) return static_cast<uint16_t>(rc);

  if (!status.exists) return dos::kFileNotFound;
  if (!status.is_regular) return dos::kAccessDenied;

  // The program's own name is an absolute host path too, as every path the
  // caller puts on its command line is.
  if (host_path.empty() || host_path[0] != '/') {
    // With "/srv" as current directory, "./bin/RUN.SH" becomes "/srv/bin/RUN.SH". If the directory
    // can't be read, the path stays relative.
    std::string cwd;
    if (dos_.fs().GetCurrentDirectory(&cwd) == 0) {
      while (host_path.rfind("./", 0) == 0) host_path.erase(0, 2);
      host_path = cwd + (cwd.ends_with('/') ? "" : "/") + host_path;
    }
  }
  std::vector<std::string> argv;
  argv.reserve(arguments.size() + 1);
  argv.push_back(host_path);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  last_end_.launch_error = launcher_.Launch(host_path, argv);
  last_end_.wait_status = launcher_.LastWaitStatus();
  return RunResultFromErrno(last_end_.launch_error);
}

uint16_t RunResultFromErrno(int err) {
  switch (err) {
    case 0: return 0;
    case ETIMEDOUT:
    case EINTR: return kProgramEnded;
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return dos::kFileNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOEXEC:
    case ETXTBSY: return dos::kAccessDenied;
    case ENOMEM:
    case EAGAIN:
    case E2BIG: return dos::kOutOfMemory;
    default: return DosErrorFromErrno(err);
  }
}

}  // namespace mrl
