// A report file appears whole or not at all: it is written beside its
// final name, forced to the medium and renamed into place, so a reader
// (or a run killed while writing) never leaves half a document there.
#pragma once

#include <string>
#include <string_view>

#include "runtime/file_system.h"

namespace mrl {

// The name written first: the final name with ".partial" appended.
std::string PartialReportName(const std::string& host_path);

// Returns 0 or the errno of the failed step; the partial file is removed
// after a failure, and an earlier report at the final name stays.
int WriteReportFile(FileSystem& fs, const std::string& host_path, std::string_view text);

}  // namespace mrl
