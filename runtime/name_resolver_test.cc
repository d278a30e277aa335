#include "runtime/name_resolver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <utility>

#include <gtest/gtest.h>

#include "runtime/dos.h"
#include "testing/fixed_clock.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;

// Sets every entry of a tree an hour back, as a BBS tree that has stood a
// while is: what changes during a test then shows in its directory's time.
void Backdate(const std::string& root) {
  const timespec hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    utimensat(AT_FDCWD, entry.path().c_str(), hour_ago, AT_SYMLINK_NOFOLLOW);
  }
  utimensat(AT_FDCWD, root.c_str(), hour_ago, 0);
}

bool IsLocked(const std::string& path) {
  return path.size() >= 7 && path.compare(path.size() - 7, 7, "/Locked") == 0;
}

// The real file system, with directories named "Locked" unreadable (as a
// directory without its read bit is to any user but root) and its calls
// counted. With watched set (before the resolver's first index) it hands
// out the host's directory watcher, counted as well; lose_changes makes
// that say once that it lost changes.
class CountingFileSystem : public ForwardingFileSystem {
 public:
  CountingFileSystem() : ForwardingFileSystem(RealFileSystem()) {}
  FileStatus Stat(const std::string& path) override {
    ++stats;
    return inner_.Stat(path);
  }
  int ListDirectory(const std::string& path, std::vector<std::string>* names) override {
    ++listings;
    if (IsLocked(path)) return EACCES;
    return inner_.ListDirectory(path, names);
  }
  std::unique_ptr<DirectoryWatcher> NewDirectoryWatcher() override {
    if (!watched) return nullptr;
    return std::make_unique<CountingWatcher>(*this, inner_.NewDirectoryWatcher());
  }
  int stats = 0;
  int listings = 0;
  bool watched = false;
  int watches = 0;  // active
  bool lose_changes = false;

 private:
  class CountingWatcher : public DirectoryWatcher {
   public:
    CountingWatcher(CountingFileSystem& fs, std::unique_ptr<DirectoryWatcher> inner)
        : fs_(fs), inner_(std::move(inner)) {}
    int ListAndWatch(const std::string& path, std::vector<std::string>* names, FileStatus* status,
                     int* watch) override {
      ++fs_.listings;
      if (IsLocked(path)) return EACCES;
      const int err = inner_->ListAndWatch(path, names, status, watch);
      if (*watch >= 0) ++fs_.watches;
      return err;
    }
    void Unwatch(int watch) override {
      --fs_.watches;
      inner_->Unwatch(watch);
    }
    bool TakeChanged(std::vector<int>* changed) override {
      const bool complete = inner_->TakeChanged(changed);
      return complete && !std::exchange(fs_.lose_changes, false);
    }

   private:
    CountingFileSystem& fs_;
    std::unique_ptr<DirectoryWatcher> inner_;
  };
};

struct Lookup {
  int code = 0;
  std::string host;  // relative to the tree when code is 0
  bool exists = false;
};

class NameResolverTest : public ::testing::Test {
 protected:
  NameResolverTest() {
    drives_.Map('C', dir_.path());
    dos_ = std::make_unique<Dos>(fs_, clock_, drives_);
  }

  // A lookup through the resolver kept across the test, checked against a
  // lookup by a resolver that has seen nothing before.
  Lookup Look(const std::string& dos_name) {
    Lookup kept = LookWith(*dos_, dos_name);
    CountingFileSystem fresh_fs;
    Dos fresh(fresh_fs, clock_, drives_);
    const Lookup first_time = LookWith(fresh, dos_name);
    EXPECT_EQ(kept.code, first_time.code) << dos_name;
    EXPECT_EQ(kept.host, first_time.host) << dos_name;
    EXPECT_EQ(kept.exists, first_time.exists) << dos_name;
    return kept;
  }

  Lookup LookWith(Dos& dos, const std::string& dos_name) {
    Lookup result;
    std::string host;
    FileStatus status;
    result.code = dos.Resolve(dos_name, &host, &status);
    if (result.code == 0) {
      result.host = host.compare(0, dir_.path().size() + 1, dir_.path() + "/") == 0
                        ? host.substr(dir_.path().size() + 1)
                        : host;
      result.exists = status.exists;
    }
    return result;
  }

  TempDir dir_;
  FixedClock clock_{LocalDateTime{}};
  DriveMap drives_;
  CountingFileSystem fs_;
  std::unique_ptr<Dos> dos_;
};

// Each case: a tree, a first lookup, what another process changes, a second
// lookup and what it must find (as a fresh lookup finds it).
TEST_F(NameResolverTest, ChangesBetweenLookupsAreSeenAsAFreshLookupSeesThem) {
  const std::string root = dir_.path();
  auto touch = [&](const std::string& relative) {
    fs::create_directories(fs::path(dir_.Join(relative)).parent_path());
    dir_.WriteFile(relative, "x");
  };
  auto rename_entry = [&](const std::string& from, const std::string& to) {
    ASSERT_EQ(::rename(dir_.Join(from).c_str(), dir_.Join(to).c_str()), 0);
  };
  const struct {
    const char* label;
    std::function<void()> tree;
    const char* first;
    Lookup first_finds;
    std::function<void()> change;
    const char* second;
    Lookup second_finds;
  } cases[] = {
      {"mixed case on disk",
       [&] { touch("Files/Area/Foo.Zip"); },
       "C:\\FILES\\AREA\\FOO.ZIP",
       {0, "Files/Area/Foo.Zip", true},
       [] {},
       "c:\\files\\area\\foo.zip",
       {0, "Files/Area/Foo.Zip", true}},
      {"exact entry before a case variant",
       [&] {
         touch("A/foo.txt");
         touch("A/FOO.TXT");
       },
       "C:\\A\\foo.txt",
       {0, "A/foo.txt", true},
       [] {},
       "C:\\A\\Foo.Txt",
       {0, "A/FOO.TXT", true}},
      {"directory renamed away",
       [&] { touch("AREA/X.ZIP"); },
       "C:\\AREA\\X.ZIP",
       {0, "AREA/X.ZIP", true},
       [&] { rename_entry("AREA", "GONE"); },
       "C:\\AREA\\X.ZIP",
       {3, "", false}},
      {"directory renamed to another case",
       [&] { touch("files/X.ZIP"); },
       "C:\\FILES\\X.ZIP",
       {0, "files/X.ZIP", true},
       [&] { rename_entry("files", "Files"); },
       "C:\\FILES\\X.ZIP",
       {0, "Files/X.ZIP", true}},
      {"exact directory appears beside a case match",
       [&] { touch("files/X.ZIP"); },
       "C:\\FILES\\X.ZIP",
       {0, "files/X.ZIP", true},
       [&] { touch("FILES/X.ZIP"); },
       "C:\\FILES\\X.ZIP",
       {0, "FILES/X.ZIP", true}},
      {"file created by another process",
       [&] { touch("Area/OLD.ZIP"); },
       "C:\\AREA\\NEW.ZIP",
       {0, "Area/NEW.ZIP", false},
       [&] { touch("Area/new.zip"); },
       "C:\\AREA\\NEW.ZIP",
       {0, "Area/new.zip", true}},
      {"deleted upload",
       [&] { touch("Area/gone.zip"); },
       "C:\\AREA\\GONE.ZIP",
       {0, "Area/gone.zip", true},
       [&] { fs::remove(dir_.Join("Area/gone.zip")); },
       "C:\\AREA\\GONE.ZIP",
       {0, "Area/GONE.ZIP", false}},
      {"file renamed to another case",
       [&] { touch("Area/a.zip"); },
       "C:\\AREA\\A.ZIP",
       {0, "Area/a.zip", true},
       [&] { rename_entry("Area/a.zip", "Area/A.Zip"); },
       "C:\\AREA\\A.ZIP",
       {0, "Area/A.Zip", true}},
      {"trailing dots and blanks",
       [&] { touch("Area/Foo.Zip"); },
       "C:\\AREA.\\FOO.ZIP  ",
       {0, "Area/Foo.Zip", true},
       [] {},
       "C:\\AREA  \\FOO.ZIP. .",
       {0, "Area/Foo.Zip", true}},
      {"link retargeted",
       [&] {
         touch("Area/FOO.ZIP");
         touch("Other/foo.zip");
         fs::create_directory_symlink("Area", dir_.Join("Link"));
       },
       "C:\\LINK\\FOO.ZIP",
       {0, "Link/FOO.ZIP", true},
       [&] {
         fs::remove(dir_.Join("Link"));
         fs::create_directory_symlink("Other", dir_.Join("Link"));
       },
       "C:\\LINK\\FOO.ZIP",
       {0, "Link/foo.zip", true}},
      {"directory replaced by another of its name",
       [&] { touch("Area/a.zip"); },
       "C:\\AREA\\A.ZIP",
       {0, "Area/a.zip", true},
       [&] {
         rename_entry("Area", "Old");
         touch("Area/A.Zip");
       },
       "C:\\AREA\\A.ZIP",
       {0, "Area/A.Zip", true}},
      {"case variant of a missing name appears",
       [&] { touch("Area/OTHER.ZIP"); },
       "C:\\AREA\\B.ZIP",
       {0, "Area/B.ZIP", false},
       [&] { touch("Area/b.ZIP"); },
       "C:\\AREA\\B.ZIP",
       {0, "Area/b.ZIP", true}},
      {"unreadable directory: only the exact name",
       [&] { touch("Locked/Foo.Zip"); },
       "C:\\LOCKED\\Foo.Zip",
       {0, "Locked/Foo.Zip", true},
       [] {},
       "C:\\LOCKED\\FOO.ZIP",
       {0, "Locked/FOO.ZIP", false}},
  };
  // Unwatched, the tree must have stood a while for anything to be kept;
  // watched, what was just changed is kept too.
  const struct {
    const char* label;
    bool watched;
    bool backdated;
  } modes[] = {{"unwatched", false, true}, {"watched", true, true}, {"watched, new", true, false}};
  for (size_t run = 0; run < std::size(modes) * std::size(cases); ++run) {
    const auto& mode = modes[run / std::size(cases)];
    const auto& c = cases[run % std::size(cases)];
    SCOPED_TRACE(std::string(mode.label) + ": " + c.label);
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
    fs_.watched = mode.watched;
    dos_ = std::make_unique<Dos>(fs_, clock_, drives_);
    c.tree();
    if (mode.backdated) Backdate(root);
    for (int step = 0; step < 2; ++step) {
      const char* name = step == 0 ? c.first : c.second;
      const Lookup& finds = step == 0 ? c.first_finds : c.second_finds;
      const Lookup got = Look(name);
      EXPECT_EQ(got.code, finds.code) << name;
      EXPECT_EQ(got.host, finds.host) << name;
      EXPECT_EQ(got.exists, finds.exists) << name;
      if (step == 0) c.change();
    }
  }
}

// The common lookups cost one host call: a kept exact prefix and the name
// as written; a missing name adds its directory's status and lists the
// directory only once while it stays unchanged.
TEST_F(NameResolverTest, CommonLookupsCostOneCall) {
  for (const char* name : {"BBS/DATA/USERS.DAT", "BBS/FILES/A.ZIP", "BBS/FILES/B.ZIP"}) {
    fs::create_directories(fs::path(dir_.Join(name)).parent_path());
    dir_.WriteFile(name, "x");
  }
  Backdate(dir_.path());
  std::string host;
  ASSERT_EQ(dos_->Resolve("C:\\BBS\\FILES\\A.ZIP", &host), 0);
  const auto cost = [&](const std::string& dos_name) {
    const int stats = fs_.stats, listings = fs_.listings;
    EXPECT_EQ(dos_->Resolve(dos_name, &host), 0) << dos_name;
    return std::pair{fs_.stats - stats, fs_.listings - listings};
  };
  EXPECT_EQ(cost("C:\\BBS\\FILES\\B.ZIP"), (std::pair{1, 0}));
  EXPECT_EQ(cost("C:\\BBS\\FILES\\MISSING.ZIP"), (std::pair{2, 1}));
  EXPECT_EQ(cost("C:\\BBS\\FILES\\LOST.ZIP"), (std::pair{2, 0}));
  EXPECT_EQ(cost("C:\\BBS\\FILES\\b.zip"), (std::pair{3, 0}));
  EXPECT_EQ(host, dir_.Join("BBS/FILES/B.ZIP"));
  EXPECT_EQ(cost("C:\\BBS\\DATA\\USERS.DAT"), (std::pair{3, 0}));  // a new prefix, walked once
  EXPECT_EQ(cost("C:\\BBS\\DATA\\USERS.DAT"), (std::pair{1, 0}));
}

// Too recent a change is never built on: two changes in one clock tick
// leave a directory's time as it was.
TEST_F(NameResolverTest, RecentlyChangedDirectoryIsListedAgain) {
  dir_.WriteFile("OLD.ZIP", "x");
  std::string host;
  ASSERT_EQ(dos_->Resolve("C:\\NEW.ZIP", &host), 0);
  const int listings = fs_.listings;
  ASSERT_EQ(dos_->Resolve("C:\\NEW.ZIP", &host), 0);
  EXPECT_EQ(fs_.listings, listings + 1);
}

// The settle time is read from the Dos's clock: the same change, seen from
// a clock past the settle time, is built on.
TEST_F(NameResolverTest, SettleTimeIsMeasuredByTheClock) {
  struct SettledClock : FixedClock {
    SettledClock() : FixedClock(LocalDateTime{}) {}
    int64_t NowNs() override { return Clock::NowNs() + 2 * NameResolver::kSettleNs; }
  } clock;
  Dos dos(fs_, clock, drives_);
  dir_.WriteFile("OLD.ZIP", "x");
  std::string host;
  ASSERT_EQ(dos.Resolve("C:\\NEW.ZIP", &host), 0);
  const int listings = fs_.listings;
  ASSERT_EQ(dos.Resolve("C:\\NEW.ZIP", &host), 0);
  EXPECT_EQ(fs_.listings, listings);
}

// Watched, a directory that changes all the time is listed once for each
// change, not for each missing name; a change is seen even where it left
// the directory's time as it was (two changes in one clock tick), and
// changes the host lost make every watched directory be listed again.
TEST_F(NameResolverTest, WatchedDirectoryIsListedOncePerChange) {
  fs_.watched = true;
  dir_.WriteFile("AREA/OLD.ZIP", "x");
  const std::string area = dir_.Join("AREA");
  const auto listings = [&](const std::string& dos_name, const std::string& finds) {
    const int before = fs_.listings;
    EXPECT_EQ(Look(dos_name).host, finds) << dos_name;
    return fs_.listings - before;
  };
  EXPECT_EQ(listings("C:\\AREA\\A.ZIP", "AREA/A.ZIP"), 1);
  if (fs_.watches == 0) GTEST_SKIP() << "/tmp is not a file system whose changes are all reported";
  EXPECT_EQ(listings("C:\\AREA\\B.ZIP", "AREA/B.ZIP"), 0);
  EXPECT_EQ(listings("C:\\AREA\\old.zip", "AREA/OLD.ZIP"), 0);

  const FileStatus before = fs_.Stat(area);
  dir_.WriteFile("AREA/b.zip", "x");
  const timespec times[2] = {{0, UTIME_OMIT},
                             {before.mtime_ns / 1'000'000'000, before.mtime_ns % 1'000'000'000}};
  ASSERT_EQ(utimensat(AT_FDCWD, area.c_str(), times, 0), 0);
  ASSERT_EQ(fs_.Stat(area).mtime_ns, before.mtime_ns);
  EXPECT_EQ(listings("C:\\AREA\\B.ZIP", "AREA/b.zip"), 1);
  EXPECT_EQ(listings("C:\\AREA\\C.ZIP", "AREA/C.ZIP"), 0);

  fs_.lose_changes = true;
  EXPECT_EQ(listings("C:\\AREA\\C.ZIP", "AREA/C.ZIP"), 1);
  EXPECT_EQ(listings("C:\\AREA\\C.ZIP", "AREA/C.ZIP"), 0);
}

// However many directories a run looks into, a bounded number stays
// indexed and watched; those let go are listed again when next needed.
TEST_F(NameResolverTest, KeepsABoundedNumberOfIndexes) {
  fs_.watched = true;
  constexpr int kDirectories = 100;
  for (int round = 0; round < 2; ++round) {
    for (int n = 0; n < kDirectories; ++n) {
      const std::string area = "A" + std::to_string(n);
      if (round == 0) dir_.WriteFile(area + "/x.zip", "x");
      EXPECT_EQ(Look("C:\\" + area + "\\X.ZIP").host, area + "/x.zip");
    }
  }
  if (fs_.watches == 0) GTEST_SKIP() << "/tmp is not a file system whose changes are all reported";
  EXPECT_LE(fs_.watches, 32);
}

}  // namespace
}  // namespace mrl
