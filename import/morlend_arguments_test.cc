/*
 * Tables of argument lists with the listing name and uploader they give. The first test runs
 * ApplyCommandLine and UploaderNumberFrom together, the second the number alone.
 */
#include "import/morlend_arguments.h"

#include <gtest/gtest.h>

namespace mrl {
namespace {

// With three words neither size test matches, so the listing stays FILES.BBS while the first word
// still gives uploader 7.
TEST(ApplyCommandLine, Table) {
  struct Case {
    std::vector<std::string> args;
    std::string listing;
    int16_t uploader;
  } cases[] = {
      {{}, "FILES.BBS", 1},
      {{"7"}, "FILES.BBS", 7},
      {{"NEW.LST"}, "NEW.LST", 1},
      {{"7", "NEW.LST"}, "NEW.LST", 7},
      {{"X", "NEW.LST"}, "NEW.LST", 1},
      {{"7", "NEW.LST", "more"}, "FILES.BBS", 7},
      {{"SUB\\NEW.LST"}, "SUB\\NEW.LST", 1},
  };
  for (const auto& c : cases) {
    RunState s;
    ApplyCommandLine(c.args, s);
    EXPECT_EQ(s.ListingName, c.listing);
    EXPECT_EQ(UploaderNumberFrom(s.UploaderArgument), c.uploader);
  }
}

TEST(UploaderNumber, WholeNumbersOnly) {
  struct Case {
    const char* arg;
    int16_t n;
  } cases[] = {{"", 1},   {"7", 7},         {"-3", -3},   {"250", 250},       {"NEW.LST", 1},
               {"7x", 1}, {"32767", 32767}, {"40000", 1}, {"-32768", -32768}, {" 5", 5}};
  for (const auto& c : cases) EXPECT_EQ(UploaderNumberFrom(c.arg), c.n) << c.arg;
}

}  // namespace
}  // namespace mrl
