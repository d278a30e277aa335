// MRLCFG in a real terminal: tmux at 80 x 25 runs build/mrlcfg, the keys
// go in with send-keys, the screen comes back with capture-pane, and the
// saved MORLEND.CFG is read. Skipped where tmux is missing.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "config/mrlcfg_test_support.h"

namespace mrl::testing {
namespace {

// Runs a shell command, returns its standard output; *status its exit status.
std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  const int raw = pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

std::string ProgramPath() {
  const char* build = std::getenv("MORLEND_BUILD_DIR");
  return std::string(build != nullptr ? build : ".") + "/mrlcfg";
}

bool HaveTmux() {
  int status = -1;
  Shell("tmux -V >/dev/null 2>&1", &status);
  return status == 0;
}

// One tmux server of our own on a private socket, removed at the end.
class TmuxSession {
 public:
  TmuxSession(const fs::path& dir, const std::string& arguments, int columns = 80,
              int rows = 25)
      : socket_("mrlcfg-test-" + std::to_string(getpid()) + "-" + std::to_string(++sessions_)),
        status_file_(dir / ".exit") {
    const std::string inner = "cd " + Quoted(dir.string()) + " && " + Quoted(ProgramPath()) +
                              " " + arguments + "; echo $? > " +
                              Quoted(status_file_.string()) + "; exec sleep 60";
    Tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
         " -s t " + Quoted("sh -c " + Quoted(inner)));
  }
  ~TmuxSession() { Tmux("kill-server"); }

  void Keys(const std::string& keys) {
    Tmux("send-keys -t t " + keys);
    // A lone Esc is told from a key sequence by a pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }

  std::vector<std::string> Screen() {
    std::vector<std::string> lines;
    std::string text = Tmux("capture-pane -p -t t");
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    while (lines.size() < 25) lines.push_back("");
    return lines;
  }

  // Screen line, 1-based, without trailing blanks.
  std::string Line(int row) { return Trimmed(Screen()[static_cast<size_t>(row - 1)]); }

  bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 200; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
  }
  bool WaitForText(const std::string& text) {
    return WaitFor([&] {
      for (const std::string& line : Screen()) {
        if (line.find(text) != std::string::npos) return true;
      }
      return false;
    });
  }
  // The program's exit status, -1 when it does not end.
  int WaitForExit() {
    if (!WaitFor([&] { return fs::exists(status_file_) && fs::file_size(status_file_) > 0; })) {
      return -1;
    }
    return std::atoi(Shell("cat " + Quoted(status_file_.string())).c_str());
  }

 private:
  std::string Tmux(const std::string& command) {
    return Shell("tmux -f /dev/null -L " + socket_ + " " + command + " 2>/dev/null");
  }
  static inline int sessions_ = 0;
  std::string socket_;
  fs::path status_file_;
};

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(fs::exists(ProgramPath())) << ProgramPath();
  }
  fs::path ConfigFile() const { return scratch.path() / "MORLEND.CFG"; }
  ScratchDirectory scratch;
};

TEST_F(TerminalTest, MenuKeysAndSave) {
  TmuxSession tmux(scratch.path(), "");
  ASSERT_TRUE(tmux.WaitForText("Q. Quit"));
  EXPECT_NE(tmux.Line(1).find("Morlend Configuration Program version 1.01"), std::string::npos);
  EXPECT_EQ(tmux.Line(4), " A. Search for FILE_ID.DIZ  : No");
  EXPECT_EQ(tmux.Line(5), " B. Location of ARJ.EXE     :");
  EXPECT_EQ(tmux.Line(6), " C. Location of PKUNZIP.EXE :");
  EXPECT_EQ(tmux.Line(7), " D. Location of LHA.EXE     :");
  EXPECT_EQ(tmux.Line(8), " E. Note to SysOp if problem occurs : Yes");
  EXPECT_EQ(tmux.Line(9), " F. Extended description character  : +");
  EXPECT_EQ(tmux.Line(11), " Q. Quit");

  tmux.Keys("A");
  ASSERT_TRUE(tmux.WaitForText("FILE_ID.DIZ  : Yes"));
  tmux.Keys("a");
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.Line(4) == " A. Search for FILE_ID.DIZ  : No"; }));
  tmux.Keys("e");
  ASSERT_TRUE(tmux.WaitForText("problem occurs : No"));
  tmux.Keys("F");
  tmux.Keys("'~'");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("character  : ~"));
  tmux.Keys("F7");  // acts as A
  ASSERT_TRUE(tmux.WaitForText("FILE_ID.DIZ  : Yes"));
  tmux.Keys("q");
  ASSERT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(tmux.Line(5), "Look for the latest update of Morlend at :");
  EXPECT_NE(tmux.Line(7), "");
  EXPECT_NE(tmux.Line(12), "");

  const std::vector<uint8_t> saved = ReadBytes(ConfigFile());
  ASSERT_EQ(saved.size(), 1115u);
  EXPECT_EQ(saved[0], 1);
  EXPECT_EQ(saved[775], 0);
  EXPECT_EQ(saved[1114], '~');
  EXPECT_EQ(saved[769], 4);
  EXPECT_EQ(std::string(saved.begin() + 770, saved.begin() + 774), "1.01");
}

TEST_F(TerminalTest, EditKeysAndPgDn) {
  // Backspace keeps the character, Esc makes it 27; PgDn quits as Q does.
  struct Case {
    std::vector<std::string> keys;
    uint8_t saved;
  };
  const Case cases[] = {
      {{"F", "BSpace", "Enter", "NPage"}, '+'},
      {{"F", "Escape", "Enter", "NPage"}, 27},
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    fs::remove(ConfigFile(), ignored);
    fs::remove(scratch.path() / ".exit", ignored);
    TmuxSession tmux(scratch.path(), "");
    ASSERT_TRUE(tmux.WaitForText("Q. Quit"));
    for (const std::string& key : c.keys) tmux.Keys(key);
    ASSERT_EQ(tmux.WaitForExit(), 0);
    const std::vector<uint8_t> saved = ReadBytes(ConfigFile());
    ASSERT_EQ(saved.size(), 1115u);
    EXPECT_EQ(saved[1114], c.saved);
  }
}

TEST_F(TerminalTest, ExistingFileKeptAndCut) {
  std::vector<uint8_t> before(2000);
  for (size_t i = 0; i < before.size(); ++i) before[i] = static_cast<uint8_t>(i % 251);
  const std::string path = "C:\\" + std::string(49, 'P') + "\\ARJ.EXE";
  before[0] = 0;
  before[1] = 60;
  std::copy(path.begin(), path.end(), before.begin() + 2);
  before[257] = 0;
  before[513] = 0;
  before[775] = 1;
  before[1114] = '+';
  WriteBytes(ConfigFile(), before);

  TmuxSession tmux(scratch.path(), "");
  ASSERT_TRUE(tmux.WaitForText("Q. Quit"));
  // The 60-character path wraps and pushes C to Q down one row.
  EXPECT_EQ(tmux.Line(5), " B. Location of ARJ.EXE     : " + path.substr(0, 50));
  EXPECT_EQ(tmux.Line(6), path.substr(50));
  EXPECT_EQ(tmux.Line(7), " C. Location of PKUNZIP.EXE :");
  EXPECT_EQ(tmux.Line(12), " Q. Quit");
  tmux.Keys("E");
  // E still writes at row 6 of the window, over line D.
  const std::string line_d = " D. Location of LHA.EXE     :" + std::string(9, ' ') + "No";
  ASSERT_TRUE(tmux.WaitFor([&] { return tmux.Line(8) == line_d; })) << tmux.Line(8);
  tmux.Keys("Q");
  ASSERT_EQ(tmux.WaitForExit(), 0);

  const std::vector<uint8_t> after = ReadBytes(ConfigFile());
  ASSERT_EQ(after.size(), 1115u);
  for (size_t i = 0; i < 1115; ++i) {
    if ((i >= 769 && i <= 773) || i == 775) continue;
    ASSERT_EQ(after[i], before[i]) << "byte " << i;  // Reserved and the rest kept
  }
  EXPECT_EQ(after[775], 0);
  EXPECT_EQ(std::string(after.begin() + 770, after.begin() + 774), "1.01");
}

TEST_F(TerminalTest, ShortFileReport) {
  WriteBytes(ConfigFile(), std::vector<uint8_t>(100, 7));
  TmuxSession tmux(scratch.path(), "");
  ASSERT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(tmux.Line(4).substr(0, 38), "MrlCfg detected run-time error 100 at ");
  EXPECT_EQ(tmux.Line(5),
            "MORLEND.CFG is not a Morlend 1.01 configuration file.  Please delete it.");
  EXPECT_EQ(ReadBytes(ConfigFile()), std::vector<uint8_t>(100, 7));
}

TEST_F(TerminalTest, LocatorOnAMappedDrive) {
  Touch(scratch.path() / "c" / "UTILITIES" / "ARCHIVE" / "ARJ.EXE");
  Touch(scratch.path() / "c" / "ARJ" / "ARJ.EXE");
  TmuxSession tmux(scratch.path(), "--drive C=" + Quoted((scratch.path() / "c").string()));
  ASSERT_TRUE(tmux.WaitForText("Q. Quit"));
  tmux.Keys("B");
  ASSERT_TRUE(tmux.WaitForText("Locations found"));
  ASSERT_TRUE(tmux.WaitForText("C:\\UTILITIES\\ARCHIVE\\..."));
  tmux.Keys("Down");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForText("Q. Quit"));
  EXPECT_EQ(tmux.Line(5), " B. Location of ARJ.EXE     : C:\\UTILITIES\\ARCHIVE\\ARJ.EXE");
  tmux.Keys("Q");
  ASSERT_EQ(tmux.WaitForExit(), 0);
  const std::vector<uint8_t> saved = ReadBytes(ConfigFile());
  ASSERT_EQ(saved.size(), 1115u);
  EXPECT_EQ(std::string(saved.begin() + 2, saved.begin() + 2 + saved[1]),
            "C:\\UTILITIES\\ARCHIVE\\ARJ.EXE");
}

TEST_F(TerminalTest, TooSmallATerminalChangesNothing) {
  TmuxSession tmux(scratch.path(), "", 60, 20);
  EXPECT_EQ(tmux.WaitForExit(), 1);
  EXPECT_TRUE(tmux.WaitForText("mrlcfg: needs a terminal of at least 80 x 25 characters."));
  EXPECT_FALSE(fs::exists(ConfigFile()));
}

TEST(ProgramWithoutTerminalTest, SaysSoAndChangesNothing) {
  ScratchDirectory scratch;
  int status = -1;
  const std::string out =
      Shell("cd " + Quoted(scratch.path().string()) + " && " + Quoted(ProgramPath()) +
                " </dev/null 2>&1",
            &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "mrlcfg: needs a terminal: its standard input is not one.\n");
  EXPECT_FALSE(fs::exists(scratch.path() / "MORLEND.CFG"));
}

TEST(ProgramOptionsTest, HelpVersionAndBadArguments) {
  int status = -1;
  EXPECT_EQ(Shell(Quoted(ProgramPath()) + " --version", &status),
            "Morlend Configuration Program version 1.01\n");
  EXPECT_EQ(status, 0);
  EXPECT_NE(Shell(Quoted(ProgramPath()) + " --help", &status).find("--drive L=DIR"),
            std::string::npos);
  EXPECT_EQ(status, 0);
  Shell(Quoted(ProgramPath()) + " --bogus </dev/null 2>/dev/null", &status);
  EXPECT_EQ(status, 2);
  Shell(Quoted(ProgramPath()) + " --drive nonsense </dev/null 2>/dev/null", &status);
  EXPECT_EQ(status, 2);
}

}  // namespace
}  // namespace mrl::testing
