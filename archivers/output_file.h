// DEST and the files written into it. The front-end alone writes there: a
// regular file with an ordinary mode (0666 less the umask), created anew
// without following a link, so nothing of an archive's modes, owners,
// links or times can reach it.
#pragma once

#include <string>

namespace mrl {

// Opens DEST, creating it when missing (one level). A DEST that is a link
// to a directory is followed once, at DEST itself; a link to a link is not.
// -1 and `error` set on failure.
int OpenDestination(const std::string& dest, std::string* error);

enum class WriteOutcome { kWritten, kKept, kRefused };

// Writes `data` as DEST/name. A regular file or a link standing at the name
// is removed first (a link's target is never touched); without `overwrite`
// it is kept instead. Anything else there (a directory, a FIFO, a device)
// is refused. Run as root, the file gets DEST's owner and group.
WriteOutcome WriteOutput(int dest_fd, const std::string& name, const std::string& data,
                         bool overwrite, std::string* error);

// Writes all of `data` to `fd`, going on after a signal; false on a short
// or failed write.
bool WriteAll(int fd, const std::string& data);

}  // namespace mrl
