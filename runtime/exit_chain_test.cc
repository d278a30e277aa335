/*
 * Checks the order in which a chain runs its procedures and how the exit state passes through
 * them, changed either by assignment or by a RunError thrown on the way. Results are recorded in
 * locals captured by reference and checked after Run returns. One test also makes a break request,
 * which is not held in the chain and is cleared at the end.
 */
#include "runtime/exit_chain.h"

#include <string>

#include <gtest/gtest.h>

#include "runtime/ctrl_break.h"

namespace mrl {
namespace {

TEST(ExitChainTest, NewestFirstEachOnce) {
  ExitChain chain;
  std::string order;
  chain.Install([&](ExitState&) { order += "A"; });
  chain.Install([&](ExitState&) { order += "B"; });
  chain.Install([&](ExitState&) { order += "C"; });
  EXPECT_EQ(chain.Run({}), 0);
  EXPECT_EQ(order, "CBA");
  // Nothing is left to run: each procedure was taken off the chain during the first Run.
  chain.Run({});
  EXPECT_EQ(order, "CBA");
}

TEST(ExitChainTest, FailureInsideProcedureBecomesStateAndOlderOnesRun) {
  ExitChain chain;
  ExitState seen_by_older;
  bool after_throw = false;
  // Installed first, so it runs last and sees the state the failure left.
  chain.Install([&](ExitState& state) { seen_by_older = state; });
  chain.Install([&](ExitState&) {
    RaiseAt(dos::kDiskWriteIncomplete, ErrorLocation{0x1234, 0x0056});
    after_throw = true;
  });
  EXPECT_EQ(chain.Run(ExitState{2, {1, 2}}), 101);
  EXPECT_FALSE(after_throw);
  EXPECT_EQ(seen_by_older.code, 101);
  EXPECT_EQ(seen_by_older.where, (ErrorLocation{0x1234, 0x0056}));
}

TEST(ExitChainTest, RunGuardedGivesTheBodysFailure) {
  std::string subject = "unchanged";
  const ExitState ok = RunGuarded([] {}, &subject);
  EXPECT_EQ(ok.code, 0);
  EXPECT_EQ(subject, "unchanged");
  const ExitState failed =
      RunGuarded([] { RaiseOn("DATA\\AREA.DIR", dos::kAccessDenied); }, &subject);
  EXPECT_EQ(failed.code, 5);
  EXPECT_NE(failed.where, ErrorLocation{});
  EXPECT_EQ(subject, "DATA\\AREA.DIR");
  EXPECT_EQ(RunGuarded([] { Raise(dos::kFileNotFound); }).code, 2);
}

TEST(ExitChainTest, ProcedureMayChangeExitCode) {
  ExitChain chain;
  chain.Install([](ExitState& state) { state.code = 0; });
  EXPECT_EQ(chain.Run(ExitState{255, {}}), 0);
  ExitChain other;
  // No procedure touches the code here; 0x1FF & 0xFF leaves 0xFF.
  EXPECT_EQ(other.Run(ExitState{0x1FF, {}}), 0xFF);
}

TEST(ExitChainTest, BreakChecksAreOffWhileRunning) {
  ExitChain chain;
  // Run would catch a raise from CheckBreak, so this flag is what shows that it returned.
  bool ran = false;
  chain.Install([&](ExitState&) {
    CheckBreak();  // would raise 255 with checks on
    ran = true;
  });
  RequestBreak();
  chain.Run({});
  EXPECT_TRUE(ran);
  EXPECT_TRUE(BreakChecking());
  ClearBreak();
}

TEST(ExitChainTest, ProcedureInstalledWhileRunningRunsNext) {
  ExitChain chain;
  std::string order;
  chain.Install([&](ExitState&) { order += "A"; });
  chain.Install([&](ExitState&) {
    order += "B";
    // Pushed on top of the waiting A, so it runs before it.
    chain.Install([&](ExitState&) { order += "N"; });
  });
  chain.Run({});
  EXPECT_EQ(order, "BNA");
}

}  // namespace
}  // namespace mrl
