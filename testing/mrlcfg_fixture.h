// MRLCFG's test fixture: a scratch directory that is made the current
// directory, files as byte vectors, and the program run on the virtual
// screen with a scripted keyboard.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/mrlcfg_app.h"
#include "runtime/clock.h"
#include "runtime/ctrl_break.h"
#include "runtime/dos.h"
#include "runtime/exit_chain.h"
#include "runtime/file_system.h"
#include "screen/bios_keys.h"
#include "screen/console.h"
#include "testing/files.h"
#include "testing/fixed_clock.h"
#include "testing/temp_dir.h"

namespace mrl {

namespace fs = std::filesystem;

// The key codes the tests press, by their short names.
using key::kBackspace;
using key::kDown;
using key::kEnter;
using key::kEsc;
using key::kPgDn;
using key::kUp;
inline constexpr uint16_t kF7 = FunctionKey(7);

// Files as byte vectors, as the configuration record is compared; a
// missing file reads as empty.
inline void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}
inline std::vector<uint8_t> ReadBytes(const fs::path& path) {
  const std::string bytes = ReadFileIfExists(path).value_or("");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

inline void Touch(const fs::path& path) { WriteBytes(path, {'M', 'Z'}); }

// A fresh directory, made current for the test's length; removed after,
// write bits given back first so read-only fixtures go too.
class ScratchDirectory {
 public:
  ScratchDirectory() : path_(dir_.path()) { fs::current_path(path_); }
  const fs::path& path() const { return path_; }

 private:
  TempDir dir_;
  CurrentDirectoryGuard cwd_;
  fs::path path_;
};

inline const Cell& CellOf(const ScreenCells& cells, int column, int row) {
  return cells[static_cast<size_t>((row - 1) * kScreenColumns + column - 1)];
}
inline std::string RowOf(const ScreenCells& cells, int row) {
  std::string text;
  for (int x = 1; x <= kScreenColumns; ++x) text += static_cast<char>(CellOf(cells, x, row).ch);
  return text;
}
inline std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A scripted keyboard that keeps a copy of the screen as it stood when
// each key was taken, so a test sees every state the SysOp saw. Keys are
// pressed only while the program waits for one: a key test sees none, and
// a poll finds one only when the poll before it found none. With
// typed_ahead the keys are all waiting from the start. Once the script is
// spent the keyboard is gone: a wait ends the program as a hang-up would,
// and so does a long run of empty polls.
class SnapshotKeys : public KeySource {
 public:
  SnapshotKeys(const Console& console, std::vector<uint16_t> keys,
               std::vector<ScreenCells>* screens, bool typed_ahead = false)
      : console_(console),
        keys_(keys.begin(), keys.end()),
        screens_(screens),
        typed_ahead_(typed_ahead) {}

  uint16_t Poll() override {
    if (keys_.empty() || (!typed_ahead_ && !polled_empty_)) {
      polled_empty_ = true;
      if (keys_.empty() && ++empty_polls_ > 100000) RequestBreak();
      return 0;
    }
    return Take();
  }
  uint16_t Wait() override { return keys_.empty() ? 0 : Take(); }
  bool KeyWaiting() override { return typed_ahead_ && !keys_.empty(); }

 private:
  uint16_t Take() {
    empty_polls_ = 0;
    polled_empty_ = false;
    screens_->push_back(console_.SaveCells());
    const uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
  }
  const Console& console_;
  std::deque<uint16_t> keys_;
  std::vector<ScreenCells>* screens_;
  bool typed_ahead_;
  bool polled_empty_ = false;
  int empty_polls_ = 0;
};

class ProgramTest : public ::testing::Test {
 protected:
  void TearDown() override { ClearBreak(); }

  // Runs the whole program as main does; returns its exit status.
  void Script(std::vector<uint16_t> keys, bool typed_ahead = false) {
    screens.clear();
    console.SetKeySource(
        std::make_unique<SnapshotKeys>(console, std::move(keys), &screens, typed_ahead));
  }

  int RunProgram(std::vector<uint16_t> keys) {
    Script(std::move(keys));
    Dos dos(RealFileSystem(), clock, drives);
    ConfigProgram program(dos, console);
    ExitChain chain;
    const int status = program.Main(chain);
    saved_record = program.record();
    return status;
  }

  fs::path ConfigFile() const { return scratch.path() / "MORLEND.CFG"; }

  // Text of a row of the work window (screen row + 2), 80 characters.
  std::string WorkRow(int row) const { return console.RowText(row + 2); }
  // A cell in work-window coordinates.
  const Cell& WorkCell(int column, int row) const { return console.At(column, row + 2); }
  std::string WorkText(int column, int row, size_t length) const {
    return WorkRow(row).substr(static_cast<size_t>(column - 1), length);
  }

  ScratchDirectory scratch;
  FixedClock clock{LocalDateTime{}};
  DriveMap drives;
  Console console;
  ConfigRecord saved_record;
  std::vector<ScreenCells> screens;  // the screen as each key was taken
};

}  // namespace mrl
