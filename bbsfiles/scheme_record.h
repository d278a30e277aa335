// SCHEME.DAT: a BBS colour scheme. The import run needs only the colour
// table that the caret colour codes index.
#pragma once

#include <cstdint>

#include "bbsfiles/fixed_record.h"

namespace mrl {

class SchemeRecord : public FixedRecord<231> {
 public:
  static constexpr int kColorCount = 10;
  // Entry k (1 to 10) is the byte at 30 + k; the caret code with digit d
  // selects entry d + 1.
  static constexpr size_t ColorOffset(int k) { return 30 + static_cast<size_t>(k); }

  // An attribute byte: foreground in the low 4 bits, background above.
  // k outside 1 to 10 reads as 0 and is not stored.
  uint8_t SchemeColor(int k) const { return InRange(k) ? U8(ColorOffset(k)) : 0; }
  void SetSchemeColor(int k, uint8_t value) {
    if (InRange(k)) SetU8(ColorOffset(k), value);
  }

 private:
  static constexpr bool InRange(int k) { return k >= 1 && k <= kColorCount; }
};

}  // namespace mrl
