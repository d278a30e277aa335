// One record of EXTENDED.DAT: the lines that follow an entry's Description
// in its extended description, as many as the layout's record holds (four
// in the pre-Y2K layout, whose constants these are).
#pragma once

#include <string>
#include <string_view>

#include "bbsfiles/fixed_record.h"
#include "bbsfiles/layout.h"

namespace mrl {

class ExtendedRecord : public LayoutRecord {
 public:
  static constexpr size_t kSize = 204;
  static constexpr int kLineCount = 4;
  static constexpr size_t kLineCapacity = 50;
  // Line n (from 1) starts at 51 * (n - 1).
  static constexpr size_t LineOffset(int n) {
    return static_cast<size_t>(n - 1) * (kLineCapacity + 1);
  }
  static size_t SizeIn(const Layout& layout) {
    return static_cast<size_t>(layout.extended.line_count) * (layout.extended.line_capacity + 1);
  }

  explicit ExtendedRecord(const Layout& layout = PreLayout())
      : LayoutRecord(SizeIn(layout)), line_count_(layout.extended.line_count) {}
  int LineCount() const { return line_count_; }

  // n outside 1 to LineCount() reads as empty and stores nothing.
  std::string ExtLine(int n) const {
    return InRange(n) ? Text(LineOffset(n), kLineCapacity) : std::string();
  }
  void SetExtLine(int n, std::string_view text) {
    if (InRange(n)) SetText(LineOffset(n), kLineCapacity, text);
  }

 private:
  bool InRange(int n) const { return n >= 1 && n <= line_count_; }

  int line_count_;
};

}  // namespace mrl
