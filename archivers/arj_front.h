// ARJ.EXE: hands its words unchanged to the host's arj. arj takes a missing
// destination without a trailing separator for a file name, so the
// destination directory is created first.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace mrl {

// The programs tried in order: a bare name is looked up on PATH.
const std::vector<std::string>& DefaultArjPrograms();

// Creates the destination of an e or x command when it is missing (one
// level). A failure is reported on `err` and left for arj to meet.
void PrepareArjDestination(const std::vector<std::string>& args, std::ostream& err);

// Replaces the process with the first program of `programs` that can be
// started. Returns only when none can: 2, after a message on `err`.
int RunArj(const std::vector<std::string>& args, const std::vector<std::string>& programs,
           std::ostream& err);

}  // namespace mrl
