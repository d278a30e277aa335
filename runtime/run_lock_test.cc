/*
 * Checks the lock against real directories: a second Take is refused while the first RunLock
 * lives, and succeeds once that one is reset or its process is killed. A directory that does not
 * exist gives its errno.
 */
#include "runtime/run_lock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace mrl {
namespace {

TEST(RunLock, OneHolderAtATimeNamedToTheOther) {
  TempDir dir;
  std::unique_ptr<RunLock> first;
  ASSERT_EQ(RunLock::Take(dir.path(), &first, nullptr), 0);
  std::unique_ptr<RunLock> second;
  std::string holder;
  // A lock belongs to its open directory, so even this process is refused.
  EXPECT_EQ(RunLock::Take(dir.path(), &second, &holder), EWOULDBLOCK);
  EXPECT_EQ(second, nullptr);
  // The holder here is the test itself, so its own pid must appear in the text.
  EXPECT_NE(holder.find("(process " + std::to_string(getpid()) + ")"), std::string::npos) << holder;
  first.reset();
  EXPECT_EQ(RunLock::Take(dir.path(), &second, nullptr), 0);
  // Nothing was made in the directory.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(RunLock, AKilledHolderLetsGo) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    std::unique_ptr<RunLock> lock;
    if (RunLock::Take(dir.path(), &lock, nullptr) != 0) _exit(1);
    // The byte tells the parent that the child has the lock, so the refusal below does not depend
    // on timing.
    if (write(ready[1], "x", 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  std::unique_ptr<RunLock> lock;
  EXPECT_EQ(RunLock::Take(dir.path(), &lock, nullptr), EWOULDBLOCK);
  kill(child, SIGKILL);
  int status;
  // SIGKILL takes effect asynchronously; waiting for the child's end ensures its descriptors are
  // closed before the lock is tried again.
  waitpid(child, &status, 0);
  EXPECT_EQ(RunLock::Take(dir.path(), &lock, nullptr), 0);
  close(ready[0]);
  close(ready[1]);
}

TEST(RunLock, MissingDirectory) {
  std::unique_ptr<RunLock> lock;
  EXPECT_EQ(RunLock::Take("/nonexistent/dir", &lock, nullptr), ENOENT);
}

}  // namespace
}  // namespace mrl
