#include "screen/terminal_keys.h"

#include <unistd.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "runtime/ctrl_break.h"
#include "runtime/error.h"

namespace mrl {
namespace {

// Keys fed through a pipe: the descriptor side of the key source, without
// a terminal (so its modes are left alone).
class PipeKeys : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void CloseInput() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(PipeKeys, DecodesWhatArrivesAndEndsWithTheInput) {
  TerminalKeys keys(fds_[0]);
  EXPECT_EQ(keys.Poll(), 0);
  EXPECT_FALSE(keys.KeyWaiting());
  Send("a\x1b[A\r");
  EXPECT_TRUE(keys.KeyWaiting());
  EXPECT_EQ(keys.Poll(), 0x1E61);
  EXPECT_EQ(keys.Wait(), 0x4800);
  EXPECT_EQ(keys.Wait(), 0x1C0D);
  Send("\x1b");
  CloseInput();
  EXPECT_EQ(keys.Wait(), 0x011B);  // nothing can follow the ESC any more
  EXPECT_EQ(keys.Wait(), 0);
}

TEST_F(PipeKeys, AConsoleWhoseInputEndedStopsAsOnCtrlBreak) {
  Console console;
  console.SetKeySource(std::make_unique<TerminalKeys>(fds_[0]));
  Send("q");
  CloseInput();
  EXPECT_EQ(console.ReadKey(), 'q');
  try {
    console.ReadKey();
    FAIL() << "no failure raised";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), 255);
  }
  ClearBreak();
}

TEST_F(PipeKeys, APendingBreakEndsTheWait) {
  TerminalKeys keys(fds_[0]);
  RequestBreak();
  EXPECT_EQ(keys.Wait(), 0);
  ClearBreak();
}

}  // namespace
}  // namespace mrl
