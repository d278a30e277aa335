// An output stream buffer that converts code page 437 text to a character
// set on its way to another stream, a block at a time: a list of any length
// is converted without being held whole.
#pragma once

#include <array>
#include <ostream>
#include <streambuf>

#include "screen/text_encoding.h"

namespace mrl {

class CharsetOutput : public std::streambuf {
 public:
  CharsetOutput(std::ostream& target, Charset charset);
  // Writes what is left; flush() first to learn whether that worked.
  ~CharsetOutput() override;
  CharsetOutput(const CharsetOutput&) = delete;
  CharsetOutput& operator=(const CharsetOutput&) = delete;

 protected:
  int_type overflow(int_type ch) override;
  // Converts and writes the block, then flushes the target: -1 when the
  // target failed.
  int sync() override;

 private:
  bool WriteBlock();

  std::ostream& target_;
  Charset charset_;
  std::array<char, 16384> block_;
};

}  // namespace mrl
