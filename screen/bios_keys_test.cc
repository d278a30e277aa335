/*
 * Checks that FunctionKey raises the high byte by one per key: F3 gives 0x3B00 + (2 << 8) =
 * 0x3D00.
 */
#include "screen/bios_keys.h"

#include <gtest/gtest.h>

namespace mrl {
namespace {

TEST(FunctionKey, ScanCodes3BhTo44h) {
  const uint16_t want[] = {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00,
                           0x4000, 0x4100, 0x4200, 0x4300, 0x4400};
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(FunctionKey(n), want[n - 1]) << "F" << n;
  EXPECT_EQ(FunctionKey(1), key::kF1);
  EXPECT_EQ(FunctionKey(10), key::kF10);
}

}  // namespace
}  // namespace mrl
