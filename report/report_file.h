// A report goes where a shell redirection would send it: "-" is standard
// output; a pipe, a character device or a terminal is written straight; a
// link is followed to its file. A file appears whole or not at all: it is
// written beside its final name, forced to the medium and renamed into
// place, so a reader (or a run killed while writing) never leaves half a
// document there. A directory or anything else is refused.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "runtime/file_system.h"

namespace mrl {

// The name written first: the final name with ".partial" appended.
std::string PartialReportName(const std::string& host_path);

enum class ReportTarget {
  kStdout,    // "-"
  kStraight,  // a pipe, a character device, a terminal: opened and written
  kReplace,   // a file, or a free name: written beside and renamed into place
  kRefused,   // a directory, a socket, a block device, a link loop
};

// What the name is, following links; for kReplace, *file is the file to
// replace (a link's own target, in the target's directory).
ReportTarget ReportTargetOf(FileSystem& fs, const std::string& name, std::string* file);

// Before a change of user, as a shell opens a redirection before the
// command runs: opens a pipe, a device or a terminal the name leads to (the
// new user may not open a pipe its caller made), else gives in *file the
// file a link leads to (a process that gave up root cannot read its own
// descriptors' links). *stream stays null for any other kind, or when it
// cannot be opened (the write then says why); *file is then the name.
void OpenReportStream(FileSystem& fs, const std::string& name, std::unique_ptr<HostFile>* stream,
                      std::string* file);

// Writes the report where the name says (stdout to `out`; to `stream` when
// one was opened beforehand, which is then closed). Returns 0 or the errno
// of the failed step (EISDIR for a directory, EINVAL for another refused
// kind); a partial file is removed after a failure, and an earlier report
// at the final name stays.
int WriteReportFile(FileSystem& fs, const std::string& name, std::string_view text,
                    std::ostream& out, HostFile* stream = nullptr);

}  // namespace mrl
