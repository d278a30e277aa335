#include "runtime/install_paths.h"

#include <gtest/gtest.h>

namespace mrl {
namespace {

TEST(InstallPaths, FrontEndsBesideTheBuildOrInTheInstallation) {
  EXPECT_EQ(FrontEndCandidates("/usr/bin"),
            (std::vector<std::string>{"/usr/bin/archivers/", "/usr/bin/",
                                      "/usr/bin/../libexec/morlend/"}));
  // The test program has no front-ends near it.
  EXPECT_TRUE(FrontEndDirectoriesHolding("NO-SUCH.EXE").empty());
}

}  // namespace
}  // namespace mrl
