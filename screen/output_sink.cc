#include "screen/output_sink.h"

#include <unistd.h>

#include <cerrno>

#include "runtime/error.h"

namespace mrl {

void FdSink::Write(std::string_view bytes) {
  if (broken_) return;
  while (!bytes.empty()) {
    ssize_t put = ::write(fd_, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      broken_ = true;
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
