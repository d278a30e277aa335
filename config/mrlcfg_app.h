// MRLCFG: the SysOp's one-screen editor of MORLEND.CFG. ConfigProgram holds
// the whole run (start-up, the menu and its key loop, the save and the
// closing notice, the exit handler) on a Dos and a Console, so tests drive
// it with a scripted keyboard and read the virtual screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "runtime/dos.h"
#include "runtime/exit_chain.h"
#include "runtime/version.h"
#include "screen/console.h"

namespace mrl {

inline constexpr char kConfigTitle[] = "Morlend Configuration Program version " MORLEND_VERSION;
inline constexpr char kConfigVersionText[] = MORLEND_VERSION;

// Clears the current window in the current attribute and draws the menu
// from the record: letters 1Eh, labels 13h, values 1Fh, each line one row
// below where the line before it ended, so a long path pushes the rest down.
void DrawConfigMenu(Console& console, const ConfigRecord& record);

// The six lines under the closing notice's heading.
extern const char* const kUpdateSources[6];

class ConfigProgram {
 public:
  ConfigProgram(Dos& dos, Console& console);

  // The whole program: installs the exit handler in the chain, runs the
  // body, and ends through the chain. Returns the exit status (always 0).
  int Main(ExitChain& chain);

  // Start-up, the key loop, the save and the closing notice. A failure
  // raises RunError for the exit handler.
  void Body();

  // What the program does on every way out: the error-100 report, the exit
  // code set to 0, the cursor shown again.
  void ExitHandler(ExitState& state);

  void DrawConfigMenu();

  // Host directories of installed front-ends the locator offers first.
  void SetInstalledFrontEnds(std::vector<std::string> host_dirs) {
    installed_front_ends_ = std::move(host_dirs);
  }

  const ConfigRecord& record() const { return record_; }
  ConfigRecord& record() { return record_; }
  const std::string& config_path() const { return config_path_; }

 private:
  void Load();
  void KeyLoop();
  void EditExtDescChar();
  void SaveAndSayGoodbye();

  Dos& dos_;
  Console& console_;
  ConfigRecord record_;
  std::string config_path_;
  std::string start_directory_;
  std::vector<std::string> installed_front_ends_;
};

}  // namespace mrl
