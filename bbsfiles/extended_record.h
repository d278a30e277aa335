// One record of EXTENDED.DAT: the four lines that follow an entry's
// Description in its extended description.
#pragma once

#include <string>
#include <string_view>

#include "bbsfiles/fixed_record.h"

namespace mrl {

class ExtendedRecord : public FixedRecord<204> {
 public:
  static constexpr int kLineCount = 4;
  static constexpr size_t kLineCapacity = 50;
  // Line n (1 to 4) starts at 51 * (n - 1).
  static constexpr size_t LineOffset(int n) {
    return static_cast<size_t>(n - 1) * (kLineCapacity + 1);
  }

  // n outside 1 to 4 reads as empty and stores nothing.
  std::string ExtLine(int n) const {
    return InRange(n) ? Text(LineOffset(n), kLineCapacity) : std::string();
  }
  void SetExtLine(int n, std::string_view text) {
    if (InRange(n)) SetText(LineOffset(n), kLineCapacity, text);
  }

 private:
  static constexpr bool InRange(int n) { return n >= 1 && n <= kLineCount; }
};

}  // namespace mrl
