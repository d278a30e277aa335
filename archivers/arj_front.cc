/*
 * Prepares the destination directory and then replaces the process with arj, trying each program
 * in turn. PrepareArjDestination has to come first, since a successful RunArj does not return.
 */
#include "archivers/arj_front.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "archivers/command_line.h"

namespace mrl {

const std::vector<std::string>& DefaultArjPrograms() {
  static const std::vector<std::string> programs = {"arj", "/usr/bin/arj"};
  return programs;
}

void PrepareArjDestination(const std::vector<std::string>& args, std::ostream& err) {
  const std::optional<std::string> dest = ArjDestination(args);
  if (!dest) return;
  // Trailing separators go, so "work//" becomes "work", but a lone "/" stays.
  std::string path = *dest;
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    err << "ARJ.EXE: cannot create " << *dest << ": " << std::strerror(errno) << "\n";
  }
}

int RunArj(const std::vector<std::string>& args, const std::vector<std::string>& programs,
           std::ostream& err) {
  std::vector<char*> argv;
  std::string name = "arj";
  argv.push_back(name.data());
  // exec wants pointers to writable characters, so argv points into these copies; they must not be
  // resized afterwards.
  std::vector<std::string> copies = args;
  for (std::string& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);

  // Also the answer for an empty list. If one program gives EACCES and the next ENOENT, EACCES is
  // reported.
  int error = ENOENT;
  for (const std::string& program : programs) {
    if (program.find('/') == std::string::npos) {
      // exec returns only on failure, so reaching the next statement means this program did not
      // start.
      execvp(program.c_str(), argv.data());
    } else {
      execv(program.c_str(), argv.data());
    }
    // A program found but not startable says more than a later "not found".
    if (errno != ENOENT || error == ENOENT) error = errno;
  }
  err << "ARJ.EXE: cannot run arj: " << std::strerror(error)
      << " (the host's arj program is needed, e.g. Debian's package arj)\n";
  err.flush();
  return 2;
}

}  // namespace mrl
