// Missing names in a download directory that changes all the time: 5 000
// lookups of names that are not there, in a directory of 10 000 uploads
// where another thread creates or deletes a file every half second, so the
// directory has always changed within the last seconds.
//   changing_directory_bench [--entries N] [--missing N] [--every MS]
// The names are looked up in rounds until a few changes were made; the
// figure is the time per missing name.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "runtime/clock.h"
#include "runtime/dos.h"
#include "runtime/file_system.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Numbered(const char* pattern, int n) {
  char name[32];
  std::snprintf(name, sizeof name, pattern, n);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  int entries = 10000, missing = 5000, every_ms = 500;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--entries" && i + 1 < argc) {
      entries = std::atoi(argv[++i]);
    } else if (arg == "--missing" && i + 1 < argc) {
      missing = std::atoi(argv[++i]);
    } else if (arg == "--every" && i + 1 < argc) {
      every_ms = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr,
                   "usage: changing_directory_bench [--entries N] [--missing N] [--every MS]\n");
      return 2;
    }
  }
  std::string pattern = (fs::temp_directory_path() / "changing-dir-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path dir = pattern;
  for (int n = 0; n < entries; ++n) std::ofstream(dir / Numbered("U%07d.ZIP", n));

  // The uploads arriving: one file more, or one fewer, at each tick.
  std::atomic<bool> done{false};
  std::atomic<int> changes{0};
  std::thread uploads([&] {
    for (int n = 0; !done; ++n) {
      const fs::path file = dir / Numbered("NEW%05d.TMP", n / 2);
      if (n % 2 == 0) {
        std::ofstream(file) << "x";
      } else {
        fs::remove(file);
      }
      ++changes;
      std::this_thread::sleep_for(std::chrono::milliseconds(every_ms));
    }
  });

  mrl::DriveMap drives;
  drives.Map('C', dir.string());
  mrl::Dos dos(mrl::RealFileSystem(), mrl::SystemClock(), drives);
  // Rounds over the names until a few changes have been made meanwhile.
  int wrong = 0, rounds = 0;
  const int changes_before = changes;
  const auto start = Clock::now();
  double seconds = 0;
  do {
    for (int n = 0; n < missing; ++n) {
      const std::string name = Numbered("M%07d.ZIP", n);
      std::string host;
      mrl::FileStatus status;
      if (dos.Resolve("C:\\" + name, &host, &status) != 0 || status.exists ||
          host != (dir / name).string()) {
        ++wrong;
      }
    }
    ++rounds;
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  } while (seconds * 1000 < 4.0 * every_ms);
  const int changed = changes - changes_before;
  done = true;
  uploads.join();
  fs::remove_all(dir);

  std::printf("directory of %d entries, changed every %d ms\n", entries, every_ms);
  std::printf("%d missing names x %d rounds: %.3f s, %d changes meanwhile; %.1f us a name%s\n",
              missing, rounds, seconds, changed, seconds * 1e6 / (missing * rounds),
              wrong != 0 ? " (SOME ANSWERS WRONG)" : "");
  return wrong != 0 ? 1 : 0;
}
