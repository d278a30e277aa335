/*
 * Runs the program in check mode with its output captured in strings, then picks the trap lines
 * out of the text and parses the report file.
 */
#include "testing/check_run.h"

#include <unistd.h>

#include <sstream>

#include "testing/files.h"
#include "testing/temp_dir.h"

namespace mrl {

CheckResult CheckTree(ImportFixture& f, MorlendOptions options, std::vector<std::string> arguments,
                      HostContext host) {
  std::ostringstream out, err;
  options.check = true;
  host.out = &out;
  host.err = &err;
  // A uid of 0 gives way to the caller's unless the caller is root; another uid passed in stays.
  if (host.uid == 0 && geteuid() != 0) host.uid = geteuid();
  host.groups.push_back(getegid());
  TempDir reports;  // outside the tree
  options.report = reports.Join("check.json");
  CheckResult r;
  r.status = RunMorlend(f.dos(), f.console(), arguments, options, host).status;
  r.out = out.str();
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // The prefix is six characters long, so "Trap: x" is stored as "x".
    if (line.rfind("Trap: ", 0) == 0) r.traps.push_back(line.substr(6));
  }
  const auto text = ReadFileIfExists(options.report);
  if (text) r.report = Json::parse(*text);
  return r;
}

}  // namespace mrl
