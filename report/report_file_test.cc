#include "report/report_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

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
      if (how_ == How::kDie) _exit(9);
      *put = n / 2;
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
  const std::string path = t.Join("run.json");
  ASSERT_EQ(WriteReportFile(RealFileSystem(), path, "{\"a\": 1}\n"), 0);
  EXPECT_EQ(t.ReadFile("run.json"), "{\"a\": 1}\n");
  EXPECT_FALSE(t.Exists("run.json.partial"));
  ASSERT_EQ(WriteReportFile(RealFileSystem(), path, "{}\n"), 0);
  EXPECT_EQ(t.ReadFile("run.json"), "{}\n");
}

TEST(ReportFile, AShortWriteKeepsTheEarlierReport) {
  TempDir t;
  t.WriteFile("run.json", "{\"old\": true}\n");
  BrokenWriteFileSystem fs(RealFileSystem(), BrokenWriteFileSystem::How::kFail);
  EXPECT_EQ(WriteReportFile(fs, t.Join("run.json"), "{\"new\": \"a longer document\"}\n"), ENOSPC);
  EXPECT_EQ(t.ReadFile("run.json"), "{\"old\": true}\n");
  EXPECT_FALSE(t.Exists("run.json.partial"));
}

TEST(ReportFile, KilledWhileWritingLeavesNoHalfReport) {
  TempDir t;
  for (bool earlier : {false, true}) {
    if (earlier) t.WriteFile("run.json", "{\"old\": true}\n");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      BrokenWriteFileSystem fs(RealFileSystem(), BrokenWriteFileSystem::How::kDie);
      WriteReportFile(fs, t.Join("run.json"), "{\"new\": \"a longer document\"}\n");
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
  EXPECT_EQ(WriteReportFile(RealFileSystem(), "/nonexistent-dir/run.json", "{}"), ENOENT);
}

}  // namespace
}  // namespace mrl
