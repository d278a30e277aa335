#include "screen/output_sink.h"

#include <unistd.h>

#include <cerrno>

#include "runtime/ctrl_break.h"
#include "runtime/error.h"

namespace mrl {

void FdSink::Write(std::string_view bytes) {
  if (broken_) return;
  while (!bytes.empty()) {
    ssize_t put = ::write(fd_, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      broken_ = true;
      if (errno == EIO || errno == EPIPE || errno == ENXIO) {
        // The terminal or the reader went away: a hang-up, whose signal
        // may not come (a pipe, a terminal that is not ours). The run ends
        // the same way, with nothing more written here.
        RequestBreak();
        return;
      }
      Raise(DosErrorFromErrno(errno));
    }
    if (put == 0) {
      broken_ = true;
      Raise(dos::kDiskWriteIncomplete);
    }
    bytes.remove_prefix(static_cast<size_t>(put));
  }
}

}  // namespace mrl
