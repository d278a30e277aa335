// Where a presenter's bytes go: a host file descriptor, or a string in tests.
#pragma once

#include <string>
#include <string_view>

namespace mrl {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// Writes whole buffers to a descriptor. When the terminal or the reader
// goes away (EIO, EPIPE, ENXIO) output stops and a break is requested, as a
// hang-up would; another failed write raises the DOS number of the host
// error once. Later output is dropped, so that the exit procedures can
// still run.
class FdSink : public OutputSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override;
  int fd() const { return fd_; }

 private:
  int fd_;
  bool broken_ = false;
};

// Appends to a string the caller owns.
class StringSink : public OutputSink {
 public:
  explicit StringSink(std::string* target) : target_(target) {}
  void Write(std::string_view bytes) override { target_->append(bytes); }

 private:
  std::string* target_;
};

}  // namespace mrl
