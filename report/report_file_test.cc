/*
 * Runs WriteReportFile against real files, links, a FIFO, a socket and a device, and checks the
 * return code, what ends up at the final name and that no partial file stays after a success or a
 * reported error. BrokenWriteFileSystem wraps the real file system to cut a write short or end the
 * process in the middle of it. The kill test does this in a forked child, so the parent can
 * inspect what is left.
 */
#include "report/report_file.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace mrl {
namespace {

// Fails, or ends the process, in the middle of the report's one write.
class BrokenWriteFileSystem : public ForwardingFileSystem {
 public:
  enum class How { kFail, kDie };
  BrokenWriteFileSystem(FileSystem& inner, How how) : ForwardingFileSystem(inner), how_(how) {}
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>* file) override {
    std::unique_ptr<HostFile> real;
    const int rc = inner_.Open(path, mode, &real);
    // Only a successful open is wrapped, so an open error reaches the caller unchanged and without
    // a file.
    if (rc == 0) *file = std::make_unique<Broken>(std::move(real), how_);
    return rc;
  }

 private:
  class Broken : public HostFile {
   public:
    Broken(std::unique_ptr<HostFile> real, How how) : real_(std::move(real)), how_(how) {}
    int Read(void* b, size_t n, size_t* got) override { return real_->Read(b, n, got); }
    int Write(const void* b, size_t n, size_t* put) override {
      // Half the text reaches the disk first.
      real_->Write(b, n / 2, put);
      // _exit runs no destructors or other cleanup, so the disk is left as a sudden kill would
      // leave it. Status 9 lets the parent tell this end from the child's normal exit with 0.
      if (how_ == How::kDie) _exit(9);
      *put = n / 2;
      // Success is reported with a short count. A caller that goes on with the rest of a 29-byte
      // text gets 14 bytes taken, then 7, 4, 2, 1 and finally 0 of the last byte, so the text
      // never completes.
      return 0;
    }
    int Seek(int64_t p) override { return real_->Seek(p); }
    int Size(int64_t* s) override { return real_->Size(s); }
    int Truncate() override { return real_->Truncate(); }
    int Close() override { return real_->Close(); }

   private:
    std::unique_ptr<HostFile> real_;
    How how_;
  };
  How how_;
};

TEST(ReportFile, WrittenWholeUnderItsNameWithNothingBeside) {
  TempDir t;
  std::ostringstream out;
  const std::string path = t.Join("run.json");
  ASSERT_EQ(WriteReportFile(RealFileSystem(), path, "{\"a\": 1}\n", out), 0);
  EXPECT_EQ(t.ReadFile("run.json"), "{\"a\": 1}\n");
  EXPECT_FALSE(t.Exists("run.json.partial"));
  // The second document is shorter than the first, so any bytes left over from the earlier report
  // would show in the comparison.
  ASSERT_EQ(WriteReportFile(RealFileSystem(), path, "{}\n", out), 0);
  EXPECT_EQ(t.ReadFile("run.json"), "{}\n");
}

TEST(ReportFile, AShortWriteKeepsTheEarlierReport) {
  TempDir t;
  std::ostringstream out;
  t.WriteFile("run.json", "{\"old\": true}\n");
  BrokenWriteFileSystem fs(RealFileSystem(), BrokenWriteFileSystem::How::kFail);
  // The failure must surface as ENOSPC, although the broken file itself returns no error code.
  EXPECT_EQ(WriteReportFile(fs, t.Join("run.json"), "{\"new\": \"a longer document\"}\n", out),
            ENOSPC);
  EXPECT_EQ(t.ReadFile("run.json"), "{\"old\": true}\n");
  EXPECT_FALSE(t.Exists("run.json.partial"));
}

TEST(ReportFile, KilledWhileWritingLeavesNoHalfReport) {
  TempDir t;
  // The pass without an earlier report has to come first, because both passes share one directory
  // and the second puts run.json there.
  for (bool earlier : {false, true}) {
    if (earlier) t.WriteFile("run.json", "{\"old\": true}\n");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::ostringstream out;
      BrokenWriteFileSystem fs(RealFileSystem(), BrokenWriteFileSystem::How::kDie);
      WriteReportFile(fs, t.Join("run.json"), "{\"new\": \"a longer document\"}\n", out);
      // Reached only if the write did not end the child. The status 0 then fails the check for 9
      // in the parent.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 9);
    // The final name holds nothing or the earlier whole report.
    EXPECT_EQ(t.Exists("run.json"), earlier);
    if (earlier) {
      EXPECT_EQ(t.ReadFile("run.json"), "{\"old\": true}\n");
    }
  }
}

TEST(ReportFile, AnUnwritableDirectoryGivesItsError) {
  std::ostringstream out;
  // The missing name counts as free, so the error comes from trying to make the file there and not
  // from the classification.
  EXPECT_EQ(WriteReportFile(RealFileSystem(), "/nonexistent-dir/run.json", "{}", out), ENOENT);
}

// Where each kind of name sends the report, as a shell redirection would.
TEST(ReportFile, GoesWhereARedirectionWould) {
  TempDir t;
  t.WriteFile("target.json", "old\n");
  ASSERT_EQ(symlink("target.json", t.Join("link.json").c_str()), 0);
  // A symlink's target need not exist when the link is made, so dir can follow on the next line.
  // Only new.json is still missing when the report is written.
  ASSERT_EQ(symlink("dir/new.json", t.Join("dangling.json").c_str()), 0);
  t.MakeDir("dir");
  ASSERT_EQ(symlink("dir", t.Join("dirlink").c_str()), 0);
  // The two links name each other, so following them never reaches a file and the hop limit has to
  // end it.
  ASSERT_EQ(symlink("loop2", t.Join("loop1").c_str()), 0);
  ASSERT_EQ(symlink("loop1", t.Join("loop2").c_str()), 0);
  ASSERT_EQ(mkfifo(t.Join("fifo").c_str(), 0600), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sock_path = t.Join("sock");
  // sun_path is a fixed array. The strict comparison leaves room for the final NUL, which the
  // zeroed struct supplies because copy does not write one.
  ASSERT_LT(sock_path.size(), sizeof address.sun_path);
  sock_path.copy(address.sun_path, sock_path.size());
  // Binding creates the socket's entry in the directory, which gives the refusal case a name to
  // find.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  struct Case {
    const char* label;
    std::string name;
    int rc;
    std::string file;  // what then holds the report ("" none)
    const char* link;  // a name that must still be a link afterwards
  };
  const Case cases[] = {
      {"stdout", "-", 0, "", nullptr},
      {"a free name", t.Join("free.json"), 0, t.Join("free.json"), nullptr},
      {"a link: its file replaced, the link kept", t.Join("link.json"), 0, t.Join("target.json"),
       "link.json"},
      {"a link to a free name: the file made there", t.Join("dangling.json"), 0,
       t.Join("dir/new.json"), "dangling.json"},
      {"a character device, written straight", "/dev/null", 0, "", nullptr},
      {"a directory refused", t.Join("dir"), EISDIR, "", nullptr},
      {"a link to a directory refused", t.Join("dirlink"), EISDIR, "", "dirlink"},
      {"a socket refused", sock_path, EINVAL, "", nullptr},
      {"a link loop refused", t.Join("loop1"), EINVAL, "", "loop1"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    EXPECT_EQ(WriteReportFile(RealFileSystem(), c.name, "{\"r\": 1}\n", out), c.rc) << c.label;
    // Only the name "-" may put text on the output stream. In the other cases, refused ones
    // included, it must stay empty.
    EXPECT_EQ(out.str(), c.name == "-" ? "{\"r\": 1}\n" : "") << c.label;
    if (!c.file.empty()) {
      EXPECT_EQ(ReadFileIfExists(c.file).value_or(""), "{\"r\": 1}\n") << c.label;
    }
    if (c.link != nullptr) {
      struct stat st;
      // lstat looks at the link itself, where stat would follow it and could not tell a kept link
      // from a file put in its place.
      EXPECT_TRUE(lstat(t.Join(c.link).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << c.label;
    }
  }
  close(sock);
  EXPECT_FALSE(t.Exists("dir/.partial"));
  EXPECT_FALSE(t.Exists("target.json.partial"));

  // A FIFO is written straight to its reader and stays a FIFO; without a
  // reader it is not waited for.
  std::ostringstream out;
  // ENXIO is what a non-blocking open for writing gives on a FIFO that nobody reads.
  EXPECT_EQ(WriteReportFile(RealFileSystem(), t.Join("fifo"), "{}\n", out), ENXIO);
  // O_NONBLOCK lets the reading end open at once with no writer present, so one thread can hold
  // both ends.
  const int reader = open(t.Join("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(WriteReportFile(RealFileSystem(), t.Join("fifo"), "{\"r\": 1}\n", out), 0);
  char got[64] = {};
  // The document is nine bytes with its line end. Reading at most one byte less than the zeroed
  // buffer keeps it terminated for the string comparison below.
  EXPECT_EQ(read(reader, got, sizeof got - 1), 9);
  close(reader);
  EXPECT_STREQ(got, "{\"r\": 1}\n");
  struct stat st;
  EXPECT_TRUE(lstat(t.Join("fifo").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace mrl
