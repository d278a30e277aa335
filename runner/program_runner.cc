#include "runner/program_runner.h"

#include <cerrno>

#include "runtime/error.h"

namespace mrl {

bool UseExpandedMemory = true;

namespace {

Dos* runner_dos = nullptr;
unsigned runner_generation = 0;  // tells an old exit procedure from the current one
ProcessLauncher* launcher_override = nullptr;

ProcessLauncher& Launcher() {
  return launcher_override != nullptr ? *launcher_override : SpawnLauncher();
}

}  // namespace

bool InitRunner(Dos& dos, ExitChain& exit_chain, const std::string& /*swap_file_name*/) {
  if (runner_dos != nullptr) return false;
  runner_dos = &dos;
  unsigned generation = ++runner_generation;
  exit_chain.Install([generation](ExitState&) {
    if (generation == runner_generation) ShutdownRunner();
  });
  return true;
}

uint16_t RunProgram(const std::string& program_path,
                    const std::vector<std::string>& arguments) {
  if (runner_dos == nullptr) return 1;
  std::string host_path;
  FileStatus status;
  int rc = runner_dos->Resolve(program_path, &host_path, &status);
  if (rc == dos::kFileNotFound || rc == dos::kPathNotFound) return dos::kFileNotFound;
  if (rc != 0) return static_cast<uint16_t>(rc);

  if (!status.exists) return dos::kFileNotFound;
  if (!status.is_regular) return dos::kAccessDenied;

  std::vector<std::string> argv;
  argv.reserve(arguments.size() + 1);
  argv.push_back(host_path);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunResultFromErrno(Launcher().Launch(host_path, argv));
}

void ShutdownRunner() { runner_dos = nullptr; }

bool RunnerReady() { return runner_dos != nullptr; }

void SetProcessLauncher(ProcessLauncher* launcher) { launcher_override = launcher; }

uint16_t RunResultFromErrno(int err) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return dos::kFileNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOEXEC:
    case ETXTBSY:
      return dos::kAccessDenied;
    case ENOMEM:
    case EAGAIN:
    case E2BIG:
      return dos::kOutOfMemory;
    default:
      return DosErrorFromErrno(err);
  }
}

}  // namespace mrl
