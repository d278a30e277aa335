/*
 * Checks the work directory made from a usual path, an empty one and one at the length limit.
 */
#include "import/run_state.h"

#include <gtest/gtest.h>

namespace mrl {
namespace {

TEST(WorkDirectory, FromTempPath) {
  EXPECT_EQ(WorkDirectoryFrom("C:\\BBS\\TEMP\\"), "C:\\BBS\\TEMP1\\");
  EXPECT_EQ(WorkDirectoryFrom(""), "1\\");
  EXPECT_EQ(WorkDirectoryFrom(std::string(40, 'x')).size(), 40u);
}

}  // namespace
}  // namespace mrl
