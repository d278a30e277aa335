/*
 * Makes a break pending, by RequestBreak or by a real signal, and checks that the next file
 * operation raises 255 at 0000:0000 and that the flag is then clear. The flag, the switch for
 * checks and the signal handlers belong to the whole process, so the fixture resets them after
 * each test.
 */
#include "runtime/ctrl_break.h"

#include <csignal>
#include <functional>

#include <gtest/gtest.h>

#include "runtime/dos.h"
#include "runtime/error.h"
#include "runtime/record_file.h"
#include "runtime/text_file.h"
#include "testing/fixed_clock.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

class CtrlBreakTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Without these resets a pending break or checks left off would change the outcome of
    // whichever test runs next in the process.
    ClearBreak();
    SetBreakChecking(true);
    RestoreDefaultBreakSignals();
  }
  TempDir dir_;
  FixedClock clock_{LocalDateTime{}};
  Dos dos_{RealFileSystem(), clock_};
};

// Sets the flag itself, so each use tests one operation with a fresh break.
void ExpectBreakAtZero(const std::function<void()>& operation) {
  RequestBreak();
  try {
    operation();
    ADD_FAILURE() << "no break raised";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), 255);
    EXPECT_EQ(error.where(), (ErrorLocation{0, 0}));
  }
  EXPECT_FALSE(BreakRequested());  // cleared as it is raised
}

TEST_F(CtrlBreakTest, PendingBreakRaisesAtNextOperation) {
  dir_.WriteFile("T.TXT", "LINE\r\n");
  const std::string text = dir_.Join("T.TXT");
  ExpectBreakAtZero([&] {
    FileStatus status;
    dos_.Stat(text, &status);
  });
  ExpectBreakAtZero([&] { dos_.TryDelete(text); });
  TextReader reader(dos_, text);
  ExpectBreakAtZero([&] { reader.TryOpen(); });
  ASSERT_EQ(reader.TryOpen(), 0);  // the break is gone once raised
  ExpectBreakAtZero([&] { reader.ReadLine(80); });
  EXPECT_EQ(reader.ReadLine(80), "LINE");
}

TEST_F(CtrlBreakTest, WriteWithBreakPendingWritesNothing) {
  RecordFile file(dos_, dir_.Join("R.DAT"), 4);
  file.Create();
  const uint8_t record[4] = {1, 2, 3, 4};
  ExpectBreakAtZero([&] { file.Write(record); });
  // The check comes before the write, so not even part of the record is in the file.
  EXPECT_EQ(file.Size(), 0u);
}

TEST_F(CtrlBreakTest, NoRaiseWhileChecksOff) {
  SetBreakChecking(false);
  RequestBreak();
  EXPECT_NO_THROW(CheckBreak());
  EXPECT_TRUE(BreakRequested());
  SetBreakChecking(true);
  EXPECT_THROW(CheckBreak(), RunError);
}

TEST_F(CtrlBreakTest, SignalsOnlySetTheFlag) {
  InstallBreakHandlers();
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    ClearBreak();
    // raise returns after the handler has run, so the flag can be tested at once.
    ASSERT_EQ(raise(signal_number), 0);
    EXPECT_TRUE(BreakRequested()) << signal_number;
  }
  ClearBreak();
}

}  // namespace
}  // namespace mrl
