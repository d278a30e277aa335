/*
 * Runs TakeHostOptions on words that mix --drive, in both its spellings, with other arguments:
 * what it takes must be gone, the rest must stay in order, and a --drive without a usable value
 * must fail.
 */
#include "runtime/host_options.h"

#include <gtest/gtest.h>

namespace mrl {
namespace {

TEST(TakeHostOptions, TakesDrivesHelpAndVersionOut) {
  std::vector<std::string> args{"--drive", "C=/srv/bbs", "7", "--drive=D=/cd", "NEW.LST", "--version"};
  HostOptions o;
  std::string error;
  ASSERT_TRUE(TakeHostOptions(args, &o, &error));
  EXPECT_EQ(args, (std::vector<std::string>{"7", "NEW.LST"}));
  EXPECT_EQ(o.drives.HostDirectory('C').value_or(""), "/srv/bbs");
  EXPECT_EQ(o.drives.HostDirectory('d').value_or(""), "/cd");
  EXPECT_TRUE(o.version);
  std::vector<std::string> bad{"--drive"};
  EXPECT_FALSE(TakeHostOptions(bad, &o, &error));
  std::vector<std::string> bad2{"--drive", "nonsense"};
  EXPECT_FALSE(TakeHostOptions(bad2, &o, &error));
}

}  // namespace
}  // namespace mrl
