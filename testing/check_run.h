// morlend --check on an import fixture's tree, as the program runs it: the
// screen text, its "Trap: " lines and the JSON report it writes.
#pragma once

#include <string>
#include <vector>

#include "import/morlend_app.h"
#include "report/report_json.h"
#include "testing/import_fixture.h"

namespace mrl {

struct CheckResult {
  int status = -1;
  std::string out;
  std::vector<std::string> traps;  // the "Trap: " lines, without the prefix
  Json report;
};

// Runs as the calling user (the host's uid and group set to it), the
// report written outside the tree.
CheckResult CheckTree(ImportFixture& f, MorlendOptions options = {},
                      std::vector<std::string> arguments = {}, HostContext host = {});

}  // namespace mrl
