// The archiver locator over a generated tree of 100 000 directories, with
// its panes drawn on the virtual screen, timed against
// `find ROOT -xdev -iname ARJ.EXE` on the same tree. Goal: within 1.1 times
// (medians).
//   locator_bench [--directories N] [--runs N] [--tree DIR]
// Without --tree a tree is made in a temporary directory and removed after.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/archiver_locator.h"
#include "config/config_record.h"
#include "config/mrlcfg_app.h"
#include "runtime/clock.h"
#include "runtime/dos.h"
#include "runtime/file_system.h"
#include "screen/bios_keys.h"
#include "screen/console.h"
#include "testing/fixed_clock.h"

// Times two searches of one directory tree, a spawned find process and ArchiverLocator::Run called
// in this process, and prints their medians and ratio. MakeTree builds the tree and returns how
// many matches it planted, which main compares with the count RunLocator reports. RunFind and
// RunLocator each return wall-clock seconds for one complete search. main first runs both untimed,
// then alternates them, and deletes the tree only if it made it.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Three levels: 10 x 10 x (N / 100), so N leaf directories at depth 3, and
// an ARJ.EXE in every 10 000th leaf.
int MakeTree(const fs::path& root, int directories) {
  // Integer division rounds down and the floor is one leaf: 250 gives 2 per branch, 200 leaves in
  // all, and anything below 100 still gives 100.
  const int leaves_per_branch = std::max(1, directories / 100);
  int made = 0, finds = 0;
  for (int a = 0; a < 10; ++a) {
    for (int b = 0; b < 10; ++b) {
      const fs::path branch = root / ("A" + std::to_string(a)) / ("B" + std::to_string(b));
      fs::create_directories(branch);
      for (int c = 0; c < leaves_per_branch; ++c) {
        const fs::path leaf = branch / ("DIR" + std::to_string(c));
        fs::create_directory(leaf);
        // Leaf 0 matches, so even the smallest tree holds one find; 100 000 leaves give 10.
        if (made % 10000 == 0) {
          std::ofstream(leaf / "ARJ.EXE") << "MZ";
          ++finds;
        }
        ++made;
      }
    }
  }
  return finds;
}

// The clock starts before the spawn and stops after waitpid, so process start-up counts towards
// find's time. The exit status is not examined.
double RunFind(const fs::path& root) {
  const std::string root_text = root.string();
  // The argument array takes non-const pointers, hence the casts; root_text must outlive the spawn
  // because argv points into it.
  char* argv[] = {const_cast<char*>("find"),    const_cast<char*>(root_text.c_str()),
                  const_cast<char*>("-xdev"),   const_cast<char*>("-iname"),
                  const_cast<char*>("ARJ.EXE"), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "find", &actions, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "locator_bench: cannot start find\n");
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const auto end = Clock::now();
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration<double>(end - start).count();
}

// The SysOp waits for the search to end, then presses Enter.
class EnterWhenAsked : public mrl::KeySource {
 public:
  uint16_t Poll() override { return 0; }
  uint16_t Wait() override { return mrl::key::kEnter; }
  // A waiting key would make ArchiverLocator::Search leave its levels early, so none is ever
  // reported and the whole tree is walked.
  bool KeyWaiting() override { return false; }
};

// Console, drive map and record are built anew for each run, so no state carries over; only Run is
// timed, including its drawing and the pick.
double RunLocator(const fs::path& root, int* found) {
  mrl::FixedClock clock{mrl::LocalDateTime{}};
  mrl::DriveMap drives;
  drives.Map('C', root.string());
  mrl::Dos dos(mrl::RealFileSystem(), clock, drives);
  mrl::Console console;
  console.SetKeySource(std::make_unique<EnterWhenAsked>());
  // The locator draws its frames relative to this window: frame row 5 lands on screen row 7,
  // around the panes that start at screen row 10.
  console.SetWindow(1, 3, 80, 25);
  console.SetTextAttr(0x1F);
  mrl::ConfigRecord record = mrl::ConfigRecord::Default();
  mrl::ArchiverLocator locator(dos, console, record, [&] { mrl::DrawConfigMenu(console, record); });
  const auto start = Clock::now();
  locator.Run(mrl::kArjArchiver);
  const auto end = Clock::now();
  *found = locator.FoundCount();
  return std::chrono::duration<double>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int directories = 100000;
  int runs = 5;
  fs::path tree;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--directories" && i + 1 < argc) {
      directories = std::atoi(argv[++i]);
    } else if (arg == "--runs" && i + 1 < argc) {
      // At least one run, since the median and the minimum need a sample.
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--tree" && i + 1 < argc) {
      tree = argv[++i];
    } else {
      std::fprintf(stderr, "usage: locator_bench [--directories N] [--runs N] [--tree DIR]\n");
      return 2;
    }
  }

  bool made_here = false;
  // Stays -1 for a tree given with --tree, whose number of matches is unknown; the check of the
  // count is then skipped.
  int expected = -1;
  if (tree.empty()) {
    std::string pattern = (fs::temp_directory_path() / "locator-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the path is taken from pattern only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    tree = pattern;
    made_here = true;
    const auto start = Clock::now();
    expected = MakeTree(tree, directories);
    std::printf("tree: %d directories under %s, made in %.2f s\n", directories, tree.c_str(),
                std::chrono::duration<double>(Clock::now() - start).count());
  }
  const fs::path start_dir = fs::current_path();

  // Warm the caches once for both, then run them in turns.
  RunFind(tree);
  int found = 0;
  RunLocator(tree, &found);
  std::vector<double> find_times, locator_times;
  // Taking turns spreads any drift in the machine's load over both searches.
  for (int r = 0; r < runs; ++r) {
    find_times.push_back(RunFind(tree));
    locator_times.push_back(RunLocator(tree, &found));
  }
  // The locator changes directory while it searches; this returns to the starting point before the
  // tree is removed.
  fs::current_path(start_dir);

  const auto print = [](const char* label, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    // The upper middle for an even count: 5 runs take the third smallest, 4 runs also the third.
    const double median = times[times.size() / 2];
    std::printf("%-26s: median %.3f s (min %.3f, max %.3f)\n", label, median, times.front(),
                times.back());
    return median;
  };
  const double find_median = print("find -xdev -iname ARJ.EXE", find_times);
  const double locator_median = print("ArchiverLocator", locator_times);
  const double ratio = locator_median / find_median;
  std::printf("%-26s: %d%s\n", "locations found", found,
              expected >= 0 && found != expected ? ", EXPECTED OTHERWISE" : "");
  std::printf("%-26s: %.2f (goal <= 1.10: %s)\n", "ratio of the medians", ratio,
              ratio <= 1.1 ? "met" : "missed");
  if (made_here) fs::remove_all(tree);
  return 0;
}
