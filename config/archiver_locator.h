// The archiver locator: searches every drive for one archiver's file name,
// shows the directories it enters and the locations it finds in two framed
// panes, and lets the SysOp pick one location for the configuration.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "runtime/dos.h"
#include "screen/console.h"

namespace mrl {

// Archiver numbers as the menu passes them.
inline constexpr int kArjArchiver = 1;
inline constexpr int kPkunzipArchiver = 2;
inline constexpr int kLhaArchiver = 3;

// "ARJ.EXE", "PKUNZIP.EXE", "LHA.EXE" for 1, 2, 3; empty for anything else.
std::string ArchiverFileName(int archiver);

// Width every path is cut to in the two panes.
inline constexpr size_t kPaneTextWidth = 24;

// A text longer than width is cut to width, and its last three characters
// become dots; a shorter one is left alone.
void ShortenForDisplay(std::string& text, size_t width);

class ArchiverLocator {
 public:
  static constexpr size_t kLocationCapacity = 64;
  static constexpr size_t kLocationTextCapacity = 255;
  using LocationList = std::array<std::string, kLocationCapacity>;

  // draw_menu redraws the configuration menu when the pick is stored.
  ArchiverLocator(Dos& dos, Console& console, ConfigRecord& record,
                  std::function<void()> draw_menu);

  // The whole locator for archiver 1, 2 or 3: search, pick, store the pick
  // in the record, redraw the menu, start directory current again. A
  // failed return to the start directory raises.
  void Run(int archiver);

  // Host directories (ending in "/") looked in first: a file of the
  // archiver's name there is the first location found.
  void SetInstalledDirectories(std::vector<std::string> host_dirs) {
    installed_ = std::move(host_dirs);
  }

  // The roots searched, in order: "L:\" for each mapped drive C to Z, or
  // the host root "/" when no drive is mapped.
  std::vector<std::string> SearchRoots() const;

  // Depth-first search of dir (ending in its separator) for name; each find
  // goes into the location list and the found pane, each subdirectory
  // entered is shown in the scanning pane. Stops at the first look that
  // sees a key waiting, and leaves the key waiting. The panes must be set
  // up as Run does it.
  void SearchDirectory(const std::string& dir, const std::string& name);

  const LocationList& Locations() const { return locations_; }
  uint16_t FoundCount() const { return found_count_; }

 private:
  // SearchDirectory on dir, whose host path is host_dir.
  void Search(const std::string& dir, const std::string& host_dir, const std::string& name);
  void ShowFind(const std::string& location);
  void AddFind(const std::string& location);
  void DrawPanels(bool scanning);
  void SearchAllRoots(const std::string& name);
  size_t PickLocation();
  void StorePick(int archiver, const std::string& location);

  Dos& dos_;
  Console& console_;
  ConfigRecord& record_;
  std::function<void()> draw_menu_;
  LocationList locations_;
  uint16_t found_count_ = 0;
  int found_line_ = 0;
  std::string start_directory_;
  std::vector<std::string> installed_;
};

}  // namespace mrl
