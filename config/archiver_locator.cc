#include "config/archiver_locator.h"

#include <algorithm>
#include <utility>

#include "runtime/ctrl_break.h"
#include "runtime/file_system.h"
#include "screen/bios_keys.h"
#include "screen/colors.h"
#include "screen/screen_helpers.h"

namespace mrl {

namespace {

// Panels and panes, in screen coordinates (the work window starts at kWorkTop).
constexpr int kScanLeft = 13, kScanRight = 37;
constexpr int kFoundLeft = 43, kFoundRight = 67;
constexpr int kPaneTop = 10, kPaneBottom = 20;
// Frames in work-window coordinates.
constexpr int kLeftFrameX1 = 11, kLeftFrameX2 = 39;
constexpr int kRightFrameX1 = 41, kRightFrameX2 = 69;
constexpr int kFrameY1 = 5, kFrameY2 = 19;
constexpr int kFoundPaneLines = 11;
constexpr int kPickLines = 10;

constexpr uint8_t kPaneAttr = 0x1F;
constexpr uint8_t kPickAttr = 0x78;

constexpr char kHostRoot[] = "/";

std::string Shortened(std::string text) {
  ShortenForDisplay(text, kPaneTextWidth);
  return text;
}

// Kernel pseudo-file systems under the host's root: endless or
// unreadable, never worth a search (also when a drive maps to "/").
bool IsPseudoFileSystem(const std::string& host_dir, const std::string& entry) {
  return host_dir == kHostRoot && (entry == "proc" || entry == "sys" || entry == "dev");
}

}  // namespace

std::string ArchiverFileName(int archiver) {
  switch (archiver) {
    case kArjArchiver: return "ARJ.EXE";
    case kPkunzipArchiver: return "PKUNZIP.EXE";
    case kLhaArchiver: return "LHA.EXE";
    default: return {};
  }
}

void ShortenForDisplay(std::string& text, size_t width) {
  if (text.size() <= width) return;
  text.resize(width);
  for (size_t i = width >= 3 ? width - 3 : 0; i < width; ++i) text[i] = '.';
}

ArchiverLocator::ArchiverLocator(Dos& dos, Console& console, ConfigRecord& record,
                                 std::function<void()> draw_menu)
    : dos_(dos), console_(console), record_(record), draw_menu_(std::move(draw_menu)) {}

std::vector<std::string> ArchiverLocator::SearchRoots() const {
  std::vector<std::string> roots;
  for (char letter : dos_.drives().Letters()) {
    // A: and B: are floppies: never searched.
    if (letter >= 'C' && letter <= 'Z') roots.push_back(std::string(1, letter) + ":\\");
  }
  if (dos_.drives().empty()) roots.push_back(kHostRoot);
  return roots;
}

void ArchiverLocator::ShowFind(const std::string& location) {
  const int scan_row = console_.WhereY();
  console_.SetWindow(kFoundLeft, kPaneTop, kFoundRight, kPaneBottom);
  if (++found_line_ > kFoundPaneLines) found_line_ = kFoundPaneLines;
  console_.GotoXY(1, found_line_);
  // On the pane's last line the line end scrolls it, so the newest find
  // stands on line 10 and line 11 stays free.
  console_.WriteLn(Shortened(location));
  console_.SetWindow(kScanLeft, kPaneTop, kScanRight, kPaneBottom);
  console_.GotoXY(1, scan_row);
}

void ArchiverLocator::AddFind(const std::string& found) {
  // Stored like any text of its field: cut to its capacity.
  const std::string location = found.substr(0, kLocationTextCapacity);
  // An installed front-end found again by the search is listed once.
  for (uint16_t i = 0; i < found_count_; ++i) {
    if (locations_[i] == location) return;
  }
  // The list has 64 places; later finds are dropped and the search goes
  // on, so the scanning pane still shows the whole tree.
  if (found_count_ < kLocationCapacity) {
    locations_[found_count_] = location;
    ++found_count_;
    ShowFind(location);
  }
}

void ArchiverLocator::SearchDirectory(const std::string& dir, const std::string& name) {
  std::string host_dir;
  if (dos_.Resolve(dir, &host_dir) != 0) return;
  Search(dir, host_dir, name);
}

void ArchiverLocator::Search(const std::string& dir, const std::string& host_dir,
                             const std::string& name) {
  CheckBreak();
  std::vector<DirEntry> entries;
  // A directory that cannot be listed counts as empty, as a failed
  // find-first does. The search walks host paths: going through the DOS
  // name would resolve every directory's whole path again. A location is
  // found whatever its read-only attribute, so that is not tested.
  if (dos_.FindEntriesIn(host_dir, attr::kDirectory, Dos::ReadOnlyBit::kLeftOut, &entries) != 0) {
    return;
  }
  const char separator = dir.empty() ? '\\' : dir.back();
  const std::string host_prefix = host_dir.back() == '/' ? host_dir : host_dir + "/";
  for (size_t i = 0; i < entries.size(); ++i) {
    const DirEntry& entry = entries[i];
    const bool is_directory = (entry.attributes & attr::kDirectory) != 0;
    if (IsPseudoFileSystem(host_dir, entry.name)) continue;
    if (entry.name == name) {
      AddFind(dir + entry.name);
    }
    if (is_directory && entry.name[0] != '.') {
      console_.WriteLn(Shortened(dir + entry.name));
      // A link to a directory is shown like one but never entered: it could
      // lead back up the tree or out of it.
      if (!entry.is_link) Search(dir + entry.name + separator, host_prefix + entry.name, name);
    }
    // The first entry is always handled; from the second on a waiting key
    // ends this level and, left waiting, every level above it.
    if (i > 0 && console_.KeyPressed()) return;
  }
}

void ArchiverLocator::DrawPanels(bool scanning) {
  if (scanning) {
    // The double frame marks the active panel.
    DrawDoubleFrame(console_, kLeftFrameX1, kFrameY1, kLeftFrameX2, kFrameY2, 0);
    DrawSingleFrame(console_, kRightFrameX1, kFrameY1, kRightFrameX2, kFrameY2, 0);
  } else {
    DrawSingleFrame(console_, kLeftFrameX1, kFrameY1, kLeftFrameX2, kFrameY2, 0);
    DrawDoubleFrame(console_, kRightFrameX1, kFrameY1, kRightFrameX2, kFrameY2, 0);
  }
}

void ArchiverLocator::SearchAllRoots(const std::string& name) {
  for (const std::string& dir : installed_) {
    const FileStatus status = dos_.fs().Stat(dir + name);
    if (status.exists && status.is_regular) AddFind(dir + name);
  }
  std::vector<std::string> roots = SearchRoots();
  for (const std::string& root : roots) {
    // The root's host path, made absolute before the root becomes current
    // (a drive may be mapped to a relative directory).
    std::string host_root;
    if (dos_.Resolve(root, &host_root) != 0) continue;
    if (host_root.empty() || host_root[0] != '/') {
      std::string cwd;
      if (dos_.fs().GetCurrentDirectory(&cwd) != 0) continue;
      host_root = cwd + "/" + host_root;
    }
    if (dos_.TryChangeDirectory(root) != 0) continue;
    Search(root, host_root, name);
    if (dos_.TryChangeDirectory(start_directory_) != 0) {
      // The start directory is gone: fall back to the root of the drive
      // letter before this one; failing that, the program ends.
      if (root != kHostRoot) {
        dos_.ChangeDirectory(std::string(1, static_cast<char>(root[0] - 1)) + ":\\");
      } else {
        dos_.ChangeDirectory(start_directory_);
      }
    }
  }
}

size_t ArchiverLocator::PickLocation() {
  size_t last = 0;
  for (size_t i = kLocationCapacity; i > 0; --i) {
    if (!locations_[i - 1].empty()) {
      last = i;
      break;
    }
  }
  size_t selected = 1;
  size_t first_visible = 1;
  size_t last_visible = std::min<size_t>(kPickLines, last);
  for (;;) {
    for (size_t i = first_visible; i <= last_visible; ++i) {
      console_.GotoXY(1, static_cast<int>(i - first_visible + 1));
      console_.SetTextAttr(kPaneAttr);
      console_.Write(Shortened(locations_[i - 1]));
      console_.ClearToEndOfLine();
    }
    console_.GotoXY(1, static_cast<int>(selected - first_visible + 1));
    console_.SetTextAttr(kPickAttr);
    console_.Write(Shortened(locations_[selected - 1]));
    console_.ClearToEndOfLine();

    uint16_t key = 0;
    while (key == 0) key = console_.WaitKey();
    if (key == key::kDown) {
      if (selected < last) {
        ++selected;
        if (selected > last_visible) {
          ++first_visible;
          ++last_visible;
        }
      }
    } else if (key == key::kUp) {
      if (selected > 1) {
        --selected;
        if (selected < first_visible) {
          --first_visible;
          --last_visible;
        }
      }
    }
    if ((key & 0xFF) == 0x0D) return selected;
  }
}

void ArchiverLocator::StorePick(int archiver, const std::string& location) {
  switch (archiver) {
    case kArjArchiver: record_.SetArjPath(location); break;
    case kPkunzipArchiver: record_.SetPkunzipPath(location); break;
    case kLhaArchiver: record_.SetLhaPath(location); break;
    default: break;
  }
}

void ArchiverLocator::Run(int archiver) {
  found_count_ = 0;
  found_line_ = 0;
  const std::string name = ArchiverFileName(archiver);
  for (std::string& location : locations_) location.clear();

  console_.ClearWindow();
  console_.TextBackground(color::kBlue);
  DrawPanels(/*scanning=*/true);
  console_.SetTextAttr(kPaneAttr);
  console_.GotoXY(kFoundLeft, kFrameY1 + 1);
  console_.Write("Locations found");
  console_.GotoXY(kLeftFrameX1 + 2, kFrameY1 + 1);
  console_.Write("Scanning for " + name);
  console_.SetWindow(kScanLeft, kPaneTop, kScanRight, kPaneBottom);
  console_.GotoXY(1, 3);

  start_directory_ = dos_.CurrentDirectory();
  SearchAllRoots(name);
  // Throws away the key that stopped a search, if one did.
  console_.PollKey();

  console_.SetWindow(1, kWorkTop, kScreenColumns, kScreenRows);
  DrawPanels(/*scanning=*/false);
  console_.SetWindow(kFoundLeft, kPaneTop, kFoundRight, kPaneBottom);
  const size_t selected = PickLocation();
  StorePick(archiver, locations_[selected - 1]);

  console_.SetWindow(1, kWorkTop, kScreenColumns, kScreenRows);
  console_.SetTextAttr(kPaneAttr);
  if (draw_menu_) draw_menu_();
  dos_.ChangeDirectory(start_directory_);
}

}  // namespace mrl
