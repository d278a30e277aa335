/*
 * Runs the destination step against a temporary directory, and RunArj in a forked child whose exit
 * status and message are checked by the parent.
 */
#include "archivers/arj_front.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "testing/files.h"
#include "testing/process.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {


TEST(PrepareArjDestinationTest, CreatesTheDestinationOfAnExtraction) {
  TempDir root;
  std::ostringstream err;
  PrepareArjDestination({"e", "-y", root.Join("X.ARJ"), root.Join("work"), "FILE_ID.DIZ", ">", "nul"}, err);
  struct stat st;
  EXPECT_EQ(stat((root.Join("work")).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_TRUE(err.str().empty());

  // A listing names no destination; nothing is made.
  PrepareArjDestination({"l", root.Join("X.ARJ"), root.Join("list/")}, err);
  EXPECT_NE(stat((root.Join("list")).c_str(), &st), 0);

  // Only the last level is created, so the absent "no" makes mkdir fail.
  PrepareArjDestination({"e", root.Join("X.ARJ"), root.Join("no/such/"), "FILE_ID.DIZ"}, err);
  EXPECT_NE(err.str().find("cannot create"), std::string::npos);
}

TEST(RunArjTest, MissingArjIsStatusTwoWithAMessage) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // A child is used because RunArj would replace the test process if a program did start.
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    std::ostringstream err;
    // The name with a slash goes through execv and the bare one through a PATH search, so both
    // branches are tried.
    const int status = RunArj({"e", "X.ARJ"}, {"/nonexistent/arj", "no-such-arj-program"}, err);
    const std::string text = err.str();
    ssize_t ignored = write(pipe_fds[1], text.data(), text.size());
    (void)ignored;
    // _exit ends the child without running the exit handlers and stream flushes inherited from the
    // test process.
    _exit(status);
  }
  // Until the parent's own write end is closed, the read loop would never see end of file.
  close(pipe_fds[1]);
  std::string text;
  char buffer[512];
  ssize_t got;
  while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, got);
  close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(text.find("cannot run arj"), std::string::npos);
}

}  // namespace
}  // namespace mrl
