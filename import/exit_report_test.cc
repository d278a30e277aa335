/*
 * Runs the whole program through RunMorlend on a fixture's files and checks how it ended: exit
 * status, log lines, screen and whether mail was written. Failures come from removed or read-only
 * files, or from a file system wrapped to raise a break or run out of room at a chosen point. A
 * report that completes clears the error code, so status 0 is expected even after a failed run,
 * and the log and screen have to show the failure.
 */
#include "import/exit_report.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "import/morlend_app.h"
#include "runtime/ctrl_break.h"
#include "testing/faulty_file_system.h"
#include "testing/import_fixture.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;

// Sets the Ctrl-Break flag as the named file is opened, as a signal
// arriving then would; the next operation raises it.
class BreakOnOpen : public ForwardingFileSystem {
 public:
  BreakOnOpen(FileSystem& inner, std::string name)
      : ForwardingFileSystem(inner), name_(std::move(name)) {}
  // The file is opened first and the flag set after, so the caller gets a normal result and the
  // break strikes with that file already open.
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>* file) override {
    const int result = inner_.Open(path, mode, file);
    if (path.ends_with(name_)) RequestBreak();
    return result;
  }

 private:
  std::string name_;
};

struct Outcome {
  int status;
  std::vector<std::string> log;
  bool mailed;
};

// Clears the break flag after the run, so that a request left over can't reach a later test in the
// same process. Mail is recognised by its header file being there.
Outcome RunOn(ImportFixture& f, FileSystem& fs_to_use, const std::vector<std::string>& args = {}) {
  Dos dos(fs_to_use, f.clock());
  Outcome o;
  o.status = RunMorlend(dos, f.console(), args);
  ClearBreak();
  o.log = f.LogEventTexts();
  o.mailed = fs::exists(f.root() + "/MSGS/EMAIL.HDR");
  return o;
}

std::string ScreenText(ImportFixture& f) {
  std::string all;
  // Rows joined without a break: a message may wrap at the right edge.
  for (int row = 1; row <= 25; ++row) all += f.Row(row);
  return all;
}

TEST(ExitReport, MissingConfigurationIsReportedWithoutMail) {
  ImportFixture f;
  f.WriteBbs({TestArea{}});
  fs::remove(f.root() + "/MORLEND.CFG");
  Outcome o = RunOn(f, RealFileSystem());
  EXPECT_EQ(o.status, 0);
  ASSERT_EQ(o.log.size(), 3u);
  EXPECT_TRUE(o.log[0].starts_with("X|Morlend detected run-time error 2 at "));
  EXPECT_EQ(o.log[1], "X|MORLEND.CFG could not be found.");
  EXPECT_EQ(o.log[2], "~|0 file(s) uploaded and 0 duplicate(s).");
  // The code is not a Ctrl-Break, so the notice depends on NotifySysOp alone, which is 0 when no
  // configuration was read.
  EXPECT_FALSE(o.mailed);
  // The green error line where the cursor stood (the window below the
  // banner), the white summary on the row after the next.
  const std::string error = f.Row(3);
  EXPECT_TRUE(error.starts_with("Morlend detected run-time error 2 at "));
  // The location varies, so just the length is compared, with zeros in its place.
  EXPECT_EQ(error.size(), std::string("Morlend detected run-time error 2 at 0000:0000.").size());
  EXPECT_EQ(f.console().At(1, 3).attr, 0x02);
  // Index 20 in the row's text is column 21 on the console, which counts from 1.
  EXPECT_EQ(f.Row(5).find("0 file(s) uploaded and 0 duplicate(s)."), 20u);
  EXPECT_EQ(f.console().At(21, 5).attr, 0x0F);
  EXPECT_TRUE(f.console().CursorVisible());
  EXPECT_EQ(f.console().TextAttr(), 0x07);
}

TEST(ExitReport, LocationIsTwoHexWords) {
  ImportFixture f;
  f.WriteBbs({TestArea{}});
  fs::remove(f.root() + "/RENEGADE.DAT");
  Outcome o = RunOn(f, RealFileSystem());
  const std::string line = o.log.at(0);
  const std::string location = line.substr(line.rfind(' ') + 1);
  // The last word is four digits, a colon, four digits and the closing period: ten characters,
  // with the colon at index 4 and the period at 9. The loop below checks the other eight.
  ASSERT_EQ(location.size(), 10u) << line;
  EXPECT_EQ(location[4], ':');
  EXPECT_EQ(location.back(), '.');
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 7u, 8u}) {
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(location[i])) ||
                (location[i] >= 'A' && location[i] <= 'F'))
        << line;
  }
}

// The break comes when FBASES.DAT is already open. Its close succeeds, the code stays a
// Ctrl-Break, and no notice goes out although it is configured. The screen shows the error number,
// but the log has the abort line in its place.
TEST(ExitReport, CtrlBreakDuringTheAreaLoop) {
  ImportFixture f;
  f.config.SetNotifySysOp(1);
  f.WriteBbs({TestArea{}});
  f.AddUpload("FOO.ZIP", 10);
  f.WriteListing("FOO.ZIP      x\r\n");
  BreakOnOpen breaking(RealFileSystem(), "FILES.BBS");
  Outcome o = RunOn(f, breaking);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.log, (std::vector<std::string>{"X|Ctrl-Break Abort",
                                             "~|0 file(s) uploaded and 0 duplicate(s)."}));
  EXPECT_NE(ScreenText(f).find("Morlend detected run-time error 255 at 0000:0000."),
            std::string::npos);
  EXPECT_FALSE(o.mailed);
  EXPECT_TRUE(fs::exists(f.root() + "/FILES/FILES.BBS"));
}

// Here FBASES.DAT isn't open yet, so the report clears the code before it decides on the notice,
// and the break no longer holds the mail back.
TEST(ExitReport, CtrlBreakBeforeTheAreasOpenStillMails) {
  ImportFixture f;
  f.config.SetNotifySysOp(1);
  f.WriteBbs({TestArea{}});
  BreakOnOpen breaking(RealFileSystem(), "SCHEME.DAT");
  Outcome o = RunOn(f, breaking);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.log.at(0), "X|Ctrl-Break Abort");
  EXPECT_TRUE(o.mailed);
}

TEST(ExitReport, NoticeOnlyWhenConfigured) {
  for (uint8_t notify : {0, 1}) {
    ImportFixture f;
    f.config.SetNotifySysOp(notify);
    TestArea cd;
    cd.flags = 0x20;
    f.WriteBbs({cd});
    // No listing was written for the area, so the run fails on FILES.BBS with a code other than
    // Ctrl-Break, and the setting alone decides about mail.
    Outcome o = RunOn(f, RealFileSystem());
    EXPECT_EQ(o.mailed, notify == 1);
    EXPECT_EQ(o.log.at(1), "X|FILES\\FILES.BBS could not be found.");
  }
}

TEST(ExitReport, FullDiskLosesNothingImported) {
  ImportFixture f;
  f.WriteBbs({TestArea{}});
  std::string listing;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "F" + std::to_string(i) + ".ZIP";
    f.AddUpload(name, 100);
    // Pads the name to 13 characters, so the descriptions line up whether the number has one digit
    // or two.
    listing += name + std::string(13 - name.size(), ' ') + "file " + std::to_string(i) + "\r\n";
  }
  f.WriteListing(listing);
  const std::string cfg_before = ReadFileBytes(f.root() + "/MORLEND.CFG");
  FaultyFileSystem full(RealFileSystem());
  full.LimitBytesWritten(5 * 146 + 600);  // room for a few entries and their log lines
  Outcome o = RunOn(f, full);
  // The report writes to the same full disk. If it completes, the status is 0; if its own writes
  // fail, the disk error 101 remains.
  EXPECT_EQ(o.status == 0 || o.status == 101, true) << o.status;
  const auto dir_size = fs::file_size(f.root() + "/DATA/UTIL.DIR");
  // Whole records only: the entry that ran out of room must not leave part of itself behind.
  EXPECT_EQ(dir_size % 146, 0u);
  EXPECT_LT(dir_size, 20u * 146);
  EXPECT_TRUE(fs::exists(f.root() + "/FILES/FILES.BBS"));
  EXPECT_EQ(ReadFileBytes(f.root() + "/MORLEND.CFG"), cfg_before);
  EXPECT_NE(ScreenText(f).find("Morlend detected run-time error 101 at "), std::string::npos);

  // The next run, with room again, imports only the rest.
  Outcome next = RunOn(f, RealFileSystem());
  EXPECT_EQ(next.status, 0);
  // Exactly 20 records show that the entries from the first run were not imported twice and none
  // was lost.
  EXPECT_EQ(fs::file_size(f.root() + "/DATA/UTIL.DIR"), 20u * 146);
}

TEST(ExitReport, FailureInsideTheReportBecomesTheStatus) {
  ImportFixture f;
  f.WriteBbs({TestArea{}});
  // A log that cannot be opened: the report's first log line fails.
  WriteFileBytes(f.root() + "/MORLEND.LOG", "");
  fs::permissions(f.root() + "/MORLEND.LOG", fs::perms::owner_read);
  Dos dos(RealFileSystem(), f.clock());
  const int status = RunMorlend(dos, f.console(), {});
  // The failed log write ends the report before it reaches the lines that clear the code.
  EXPECT_NE(status, 0);
  // The error line goes to the screen before the first log write, so it can be read even when the
  // log fails.
  EXPECT_NE(ScreenText(f).find("Morlend detected run-time error 5 at "), std::string::npos);
}

}  // namespace
}  // namespace mrl
