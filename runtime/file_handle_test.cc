/*
 * Checks that a handle closes the file it holds once, whether that file is replaced, closed or
 * left to the destructor, and that Require raises on an empty handle. A fake host file counts its
 * Close calls in an int owned by the test, because the handle destroys the file right after
 * closing it. The fake's other calls succeed without storing anything.
 */
#include "runtime/file_handle.h"

#include <cerrno>
#include <memory>

#include <gtest/gtest.h>

namespace mrl {
namespace {

class CountingFile : public HostFile {
 public:
  explicit CountingFile(int* closes, int close_result = 0)
      : closes_(closes), close_result_(close_result) {}
  int Read(void*, size_t, size_t* got) override {
    *got = 0;
    return 0;
  }
  int Write(const void*, size_t n, size_t* put) override {
    *put = n;
    return 0;
  }
  int Seek(int64_t) override { return 0; }
  int Size(int64_t* size) override {
    *size = 0;
    return 0;
  }
  int Truncate() override { return 0; }
  // Counted here and not in a destructor, so a file destroyed without being closed shows up as a
  // missing count.
  int Close() override {
    ++*closes_;
    return close_result_;
  }

 private:
  int* closes_;
  int close_result_;
};

TEST(FileHandle, ClosesOnceWhateverEndsIt) {
  int closes = 0;
  {
    FileHandle handle;
    EXPECT_FALSE(handle.is_open());
    handle.Hold(std::make_unique<CountingFile>(&closes));
    handle.Hold(std::make_unique<CountingFile>(&closes));  // the first one closed
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(handle.is_open());
  }
  EXPECT_EQ(closes, 2);  // and the second when the handle goes

  FileHandle handle;
  handle.Hold(std::make_unique<CountingFile>(&closes, EIO));
  // The error is handed back, yet the file is released all the same.
  EXPECT_EQ(handle.Close(), EIO);
  EXPECT_FALSE(handle.is_open());
  handle.Drop();  // nothing held: nothing closed
  // Two from the block above plus the failing close; Drop added none.
  EXPECT_EQ(closes, 3);
}

TEST(FileHandle, RequireRaisesFileNotOpenOnTheName) {
  FileHandle handle;
  try {
    handle.Require("DATA\\AREA.DIR", SourceLocation::current());
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), dos::kFileNotOpen);
    EXPECT_EQ(e.subject(), "DATA\\AREA.DIR");
  }
  int closes = 0;
  handle.Hold(std::make_unique<CountingFile>(&closes));
  EXPECT_NO_THROW(handle.Require("DATA\\AREA.DIR", SourceLocation::current()));
}

}  // namespace
}  // namespace mrl
