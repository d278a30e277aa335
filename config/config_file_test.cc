/*
 * Checks the load and the rewrite of MORLEND.CFG on real files in a temporary directory. Tests
 * write patterned bytes, run an operation, and compare the record, the error code or the bytes
 * left on disk.
 */
#include "config/config_file.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "runtime/clock.h"
#include "runtime/error.h"
#include "runtime/file_system.h"
#include "testing/fixed_clock.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;

// MORLEND opens the bare name, so each test runs in its own directory.
class ConfigFileTest : public ::testing::Test {
 protected:
  // The guard cwd_ is built before this runs and, declared after dir_, is destroyed before it.
  void SetUp() override { fs::current_path(dir_.path()); }

  static void WriteBytes(const std::string& bytes) { WriteFileBytes(kConfigFileName, bytes); }
  static std::string ReadBytes() { return ReadFileIfExists(kConfigFileName).value_or(""); }
  static std::string Patterned(size_t n) {
    std::string s(n, '\0');
    // As 13 is odd, any 256 bytes in a row are all different, so a shifted or wrongly sized read
    // shows up.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 13 + 1);
    return s;
  }
  // Gives the run-time error code, or 0 when op succeeds. Other exceptions pass through and fail
  // the test.
  uint16_t FailureOf(const std::function<void()>& op) {
    try {
      op();
    } catch (const RunError& e) {
      return e.code();
    }
    return 0;
  }

  TempDir dir_;
  CurrentDirectoryGuard cwd_;
  FixedClock clock_{LocalDateTime{}};
  Dos dos_{RealFileSystem(), clock_};
};

TEST_F(ConfigFileTest, LoadTakesTheFirst1115Bytes) {
  const std::string bytes = Patterned(2000);
  WriteBytes(bytes);
  const ConfigRecord rec = LoadRunConfig(dos_);
  EXPECT_EQ(std::string(rec.bytes().begin(), rec.bytes().end()), bytes.substr(0, 1115));
}

TEST_F(ConfigFileTest, LoadFailures) {
  struct Case {
    const char* name;
    int size;  // -1: no file
    uint16_t code;
  } cases[] = {
      {"missing", -1, dos::kFileNotFound},
      {"empty", 0, dos::kReadPastEnd},
      {"one byte short", 1114, dos::kReadPastEnd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(kConfigFileName);
    // Size -1 leaves the file removed, while 0 creates an empty one; the two give different codes.
    if (c.size >= 0) WriteBytes(Patterned(static_cast<size_t>(c.size)));
    EXPECT_EQ(FailureOf([&] { LoadRunConfig(dos_); }), c.code);
    // A failed load changes nothing on disk.
    if (c.size >= 0) {
      EXPECT_EQ(ReadBytes(), Patterned(static_cast<size_t>(c.size)));
    }
  }
}

TEST_F(ConfigFileTest, ReadOnlyFileCannotBeLoaded) {
  WriteBytes(Patterned(1115));
  fs::permissions(kConfigFileName, fs::perms::owner_write, fs::perm_options::remove);
  // Reading alone is not enough: the load also fails when the owner may not write the file.
  EXPECT_EQ(FailureOf([&] { LoadRunConfig(dos_); }), dos::kAccessDenied);
}

TEST_F(ConfigFileTest, RewriteGivesBackTheSameBytesAndCutsTheRest) {
  std::string bytes = Patterned(2000);
  bytes[1114] = '+';
  WriteBytes(bytes);
  const ConfigRecord rec = LoadRunConfig(dos_);
  RewriteRunConfig(dos_, rec);
  // The 885 bytes after the first record are gone.
  EXPECT_EQ(ReadBytes(), bytes.substr(0, 1115));
  EXPECT_EQ(LoadRunConfig(dos_), rec);
}

TEST_F(ConfigFileTest, RewriteCreatesAMissingFile) {
  RewriteRunConfig(dos_, ConfigRecord::Default());
  const std::string bytes = ReadBytes();
  ASSERT_EQ(bytes.size(), 1115u);
  EXPECT_EQ(bytes[775], 1);
  EXPECT_EQ(bytes[1114], '+');
}

TEST_F(ConfigFileTest, ReadOnlyFileIsNotReplaced) {
  const std::string bytes = Patterned(1115);
  WriteBytes(bytes);
  fs::permissions(kConfigFileName, fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_EQ(FailureOf([&] { RewriteRunConfig(dos_, ConfigRecord::Default()); }),
            dos::kAccessDenied);
  // The failed rewrite must leave the old contents whole, not emptied or partly written.
  EXPECT_EQ(ReadBytes(), bytes);
}

}  // namespace
}  // namespace mrl
