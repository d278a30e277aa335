// The body shared by the three front-ends: run a parsed command line,
// report on the streams, give the exit status (0 extracted, 1 nothing
// matched, 2 usage error, unreadable or damaged archive).
#pragma once

#include <ostream>
#include <string>

#include "archivers/command_line.h"
#include "archivers/extract.h"

namespace mrl {

int RunExtractTool(const std::string& program, const std::string& usage, ArchiveFormat format,
                   const ParsedCommand& parsed, const ExtractLimits& limits, std::ostream& out,
                   std::ostream& err);

// A last guard behind the read deadline: the process ends with status 2
// (a decoder it runs killed first) when it is still running `seconds` from
// now.
void InstallTimeBackstop(unsigned seconds);

}  // namespace mrl
