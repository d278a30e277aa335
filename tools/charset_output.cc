/*
 * Collects written bytes in a fixed block and, when the block is full, on a flush or at
 * destruction, converts them and passes them to the target stream.
 */
#include "tools/charset_output.h"

#include <string>
#include <string_view>

namespace mrl {

CharsetOutput::CharsetOutput(std::ostream& target, Charset charset)
    : target_(target), charset_(charset) {
  setp(block_.data(), block_.data() + block_.size());
}

CharsetOutput::~CharsetOutput() { WriteBlock(); }

bool CharsetOutput::WriteBlock() {
  // Every byte converts on its own, so a block may end anywhere.
  const std::string text =
      Cp437ToCharset(std::string_view(pbase(), static_cast<size_t>(pptr() - pbase())), charset_);
  // The block is emptied before the write, so bytes whose write fails are dropped and not sent
  // again by the destructor.
  setp(block_.data(), block_.data() + block_.size());
  target_.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(target_);
}

CharsetOutput::int_type CharsetOutput::overflow(int_type ch) {
  if (!WriteBlock()) return traits_type::eof();
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

int CharsetOutput::sync() { return WriteBlock() && target_.flush() ? 0 : -1; }

}  // namespace mrl
