#include "runtime/record_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/error.h"
#include "testing/faulty_file_system.h"
#include "testing/fixed_clock.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

class RecordFileTest : public ::testing::Test {
 protected:
  std::string Name(const std::string& relative) { return dir_.Join(relative); }

  TempDir dir_;
  FixedClock clock_{LocalDateTime{}};
  Dos dos_{RealFileSystem(), clock_};
};

uint16_t CodeOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RunError& error) {
    return error.code();
  }
  return 0;
}

TEST_F(RecordFileTest, OpenRefusals) {
  dir_.WriteFile("RO.DAT", "1234");
  dir_.Chmod("RO.DAT", 0444);
  dir_.MakeDir("DIR.DAT");
  dir_.MakeDir("Locked");
  dir_.WriteFile("Locked/IN.DAT", "1234");
  dir_.Chmod("Locked", 0555);
  const struct {
    const char* name;
    int open;
    int create;
  } cases[] = {
      {"MISSING.DAT", 2, 0},
      {"NOPE/X.DAT", 3, 3},
      {"RO.DAT", 5, 5},  // refused even for root
      {"DIR.DAT", 5, 5},
      {"Locked/IN.DAT", 0, 0},   // an existing file in a read-only
                                 // directory is writable
      {"Locked/NEW.DAT", 2, 5},  // but no new entry there
  };
  for (const auto& c : cases) {
    RecordFile open(dos_, Name(c.name), 4);
    EXPECT_EQ(open.TryOpen(), c.open) << c.name;
    EXPECT_EQ(open.is_open(), c.open == 0);
    RecordFile create(dos_, Name(c.name), 4);
    EXPECT_EQ(create.TryCreate(), c.create) << c.name;
  }
  EXPECT_EQ(dir_.ReadFile("RO.DAT"), "1234");
  RecordFile missing(dos_, Name("ABSENT.DAT"), 4);
  EXPECT_EQ(CodeOf([&] { missing.Open(); }), 2);
  EXPECT_EQ(missing.TryClose(), 103);
}

// Opened for reading, a read-only file reads as any other, under its name
// as written or in another case; a pipe opens without waiting on a writer.
TEST_F(RecordFileTest, OpenForReading) {
  dir_.WriteFile("RO.DAT", "1234");
  dir_.Chmod("RO.DAT", 0444);
  ASSERT_EQ(::mkfifo(Name("PIPE.DAT").c_str(), 0644), 0);
  for (const char* name : {"RO.DAT", "ro.dat"}) {
    RecordFile file(dos_, Name(name), 2);
    ASSERT_EQ(file.TryOpenForReading(), 0) << name;
    EXPECT_EQ(file.Size(), 2u) << name;
    std::vector<uint8_t> record(2);
    file.Read(record);
    EXPECT_EQ(record, (std::vector<uint8_t>{'1', '2'})) << name;
  }
  RecordFile pipe(dos_, Name("PIPE.DAT"), 2);
  EXPECT_EQ(pipe.TryOpenForReading(), 0);
  EXPECT_EQ(pipe.Size(), 0u);
  RecordFile missing(dos_, Name("NONE.DAT"), 2);
  EXPECT_EQ(missing.TryOpenForReading(), 2);
}

// The opens a file system was asked for, in order.
class OpenRecorder : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>* file) override {
    const int err = inner_.Open(path, mode, file);
    opens.push_back({path, mode, err});
    return err;
  }
  struct Asked {
    std::string path;
    OpenMode mode;
    int err;
  };
  std::vector<Asked> opens;
};

// Asked for a regular file, the open follows a link only to one: a link to
// a pipe or a device is never opened through, and a name of another case
// or behind a link is found as a plain open finds it.
TEST_F(RecordFileTest, OpenFileForReadingOpensNothingButARegularFile) {
  dir_.WriteFile("FILE.DAT", "1234");
  ASSERT_EQ(::symlink("FILE.DAT", Name("LINK.DAT").c_str()), 0);
  ASSERT_EQ(::mkfifo(Name("PIPE.DAT").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("PIPE.DAT", Name("TOPIPE.DAT").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", Name("TODEV.DAT").c_str()), 0);
  ASSERT_EQ(::symlink("NOWHERE", Name("GONE.DAT").c_str()), 0);
  dir_.MakeDir("DIR.DAT");
  const struct {
    const char* name;
    int code;
  } cases[] = {
      {"FILE.DAT", 0},  {"file.dat", 0}, {"LINK.DAT", 0}, {"PIPE.DAT", 2}, {"TOPIPE.DAT", 2},
      {"TODEV.DAT", 2}, {"GONE.DAT", 2}, {"DIR.DAT", 2},  {"NONE.DAT", 2},
  };
  for (const auto& c : cases) {
    OpenRecorder fs(RealFileSystem());
    Dos dos(fs, clock_);
    RecordFile file(dos, Name(c.name), 2);
    EXPECT_EQ(file.TryOpenFileForReading(), c.code) << c.name;
    if (c.code == 0) {
      EXPECT_EQ(file.Size(), 2u) << c.name;
    }
    for (const OpenRecorder::Asked& asked : fs.opens) {
      // Only a regular file is opened through a link.
      const bool through = asked.mode != OpenMode::kReadNotLink && asked.err == 0;
      if (through) {
        EXPECT_TRUE(fs.Stat(asked.path).is_regular) << c.name << ": " << asked.path;
      }
    }
  }
}

TEST_F(RecordFileTest, SizeInWholeRecordsAndReadPastEnd) {
  dir_.WriteFile("R.DAT", "AAAABBBBCCCCdd");  // three records and a partial tail
  RecordFile file(dos_, Name("r.dat"), 4);
  ASSERT_EQ(file.TryOpen(), 0);
  EXPECT_EQ(file.Size(), 3u);
  std::vector<uint8_t> record(4);
  file.Seek(1);
  file.Read(record);
  EXPECT_EQ(std::string(record.begin(), record.end()), "BBBB");
  EXPECT_EQ(file.Position(), 2u);
  EXPECT_FALSE(file.Eof());
  file.Read(record);
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(CodeOf([&] { file.Read(record); }), 100);  // the partial tail
  EXPECT_EQ(file.Position(), 3u);
  file.Seek(7);
  EXPECT_EQ(CodeOf([&] { file.Read(record); }), 100);
  file.Seek(2);
  file.Read(record);
  EXPECT_EQ(std::string(record.begin(), record.end()), "CCCC");
}

// A record is read if whole just where Size counts it, and only read:
// not there whole, the position stays and nothing is raised.
TEST_F(RecordFileTest, ReadIfWholeAgreesWithSize) {
  dir_.WriteFile("R.DAT", "AAAABBBBCCCCdd");
  RecordFile file(dos_, Name("R.DAT"), 4);
  file.Open();
  std::vector<uint8_t> record(4);
  for (uint32_t n = 0; n < 6; ++n) {
    file.Seek(n);
    const bool whole = file.ReadIfWhole(record);
    EXPECT_EQ(whole, n < file.Size()) << n;
    EXPECT_EQ(file.Position(), whole ? n + 1 : n) << n;
    if (whole) {
      EXPECT_EQ(record[0], "ABC"[n]) << n;
    }
  }
  // Read after reading ahead, then if whole: the file's bytes, not the block's.
  file.Seek(0);
  file.Read(record);
  file.Read(record);
  dir_.WriteFile("R.DAT", "AAAAZZZZ");
  file.Seek(1);
  ASSERT_TRUE(file.ReadIfWhole(record));
  EXPECT_EQ(record[0], 'Z');
  EXPECT_FALSE(file.ReadIfWhole(record));
}

TEST_F(RecordFileTest, WriteAppendTruncate) {
  RecordFile file(dos_, Name("W.DAT"), 3);
  file.Create();
  for (const char* text : {"one", "two", "six"}) {
    file.Write(std::span(reinterpret_cast<const uint8_t*>(text), 3));
  }
  EXPECT_EQ(dir_.ReadFile("W.DAT"), "onetwosix");  // written through at once
  file.Seek(1);
  file.Write(std::span(reinterpret_cast<const uint8_t*>("TWO"), 3));
  file.Truncate();
  EXPECT_EQ(file.Size(), 2u);
  file.Close();
  EXPECT_EQ(dir_.ReadFile("W.DAT"), "oneTWO");

  // Create empties an existing file.
  RecordFile again(dos_, Name("W.DAT"), 3);
  again.Create();
  EXPECT_EQ(again.Size(), 0u);
}

TEST_F(RecordFileTest, ByteFileWithRecordSizeOne) {
  dir_.WriteFile("B.BIN", "12345");
  RecordFile file(dos_, Name("B.BIN"), 1);
  file.Open();
  EXPECT_EQ(file.Size(), 5u);
}

TEST_F(RecordFileTest, FullDiskGives101AndKeepsWholeRecords) {
  FaultyFileSystem faulty(RealFileSystem());
  Dos dos(faulty, clock_);
  const uint8_t record[4] = {'a', 'b', 'c', 'd'};

  RecordFile file(dos, Name("F.DAT"), 4);
  file.Create();
  faulty.FailWritesAfter(2);
  file.Write(record);
  file.Write(record);
  const uint32_t line = SourceLocation::current().line() + 2;
  try {
    file.Write(record);
    FAIL();
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), 101);
    EXPECT_EQ(error.where().second, line);
  }
  EXPECT_EQ(faulty.write_calls(), 3);  // one host call per record
  EXPECT_EQ(file.Size(), 2u);
  EXPECT_EQ(dir_.ReadFile("F.DAT").size(), 8u);

  // A write cut short leaves no partial record behind.
  faulty.Heal();
  faulty.LimitBytesWritten(faulty.bytes_written() + 6);
  file.Write(record);
  EXPECT_EQ(CodeOf([&] { file.Write(record); }), 101);
  EXPECT_EQ(dir_.ReadFile("F.DAT").size(), 12u);
  EXPECT_EQ(file.Position(), 3u);
}

TEST_F(RecordFileTest, OpenFailuresMapToDosNumbers) {
  dir_.WriteFile("X.DAT", "");
  FaultyFileSystem faulty(RealFileSystem());
  Dos dos(faulty, clock_);
  const struct {
    int err;
    int code;
  } cases[] = {{EMFILE, 4}, {EACCES, 5}, {EIO, 162}};
  for (const auto& c : cases) {
    faulty.FailOpen("X.DAT", c.err);
    RecordFile file(dos, Name("X.DAT"), 4);
    EXPECT_EQ(file.TryOpen(), c.code) << c.err;
  }
}

// A file whose host reads past a given byte fail, counting reads.
class FailingReads : public ForwardingFileSystem {
 public:
  explicit FailingReads(int64_t fail_from)
      : ForwardingFileSystem(RealFileSystem()), fail_from_(fail_from) {}
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>* file) override {
    std::unique_ptr<HostFile> inner;
    if (const int err = inner_.Open(path, mode, &inner); err != 0) return err;
    *file = std::make_unique<File>(*this, std::move(inner));
    return 0;
  }
  int reads = 0;

 private:
  class File : public HostFile {
   public:
    File(FailingReads& owner, std::unique_ptr<HostFile> inner)
        : owner_(owner), inner_(std::move(inner)) {}
    int Read(void* buffer, size_t n, size_t* got) override {
      ++owner_.reads;
      *got = 0;
      if (at_ + static_cast<int64_t>(n) > owner_.fail_from_) return EIO;
      const int err = inner_->Read(buffer, n, got);
      at_ += static_cast<int64_t>(*got);
      return err;
    }
    int Write(const void* buffer, size_t n, size_t* put) override {
      const int err = inner_->Write(buffer, n, put);
      at_ += static_cast<int64_t>(*put);
      return err;
    }
    int Seek(int64_t position) override {
      at_ = position;
      return inner_->Seek(position);
    }
    int Size(int64_t* size) override { return inner_->Size(size); }
    int Truncate() override { return inner_->Truncate(); }
    int Close() override { return inner_->Close(); }

   private:
    FailingReads& owner_;
    std::unique_ptr<HostFile> inner_;
    int64_t at_ = 0;
  };
  int64_t fail_from_;
};

// Reading in sequence reads ahead, yet every record, short record and
// failure comes out as reading record by record gives it.
TEST_F(RecordFileTest, SequentialReadsComeOutAsRecordByRecord) {
  constexpr int kRecords = 3000;
  std::string bytes;
  for (int n = 0; n < kRecords; ++n) bytes += "R" + std::to_string(100000 + n);  // 7 bytes
  const struct {
    const char* label;
    std::string tail;   // after the whole records
    int64_t fail_from;  // host reads reaching past this byte fail
    uint32_t stops_at;  // record whose read raises
    uint16_t code;
  } cases[] = {
      {"whole records", "", INT64_MAX, kRecords, 100},
      {"a partial last record", "R12", INT64_MAX, kRecords, 100},
      {"an I/O error inside record 2500", "", 2500 * 7 + 3, 2500, 162},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    dir_.WriteFile("SEQ.DAT", bytes + c.tail);
    FailingReads host(c.fail_from);
    Dos dos(host, clock_);
    RecordFile file(dos, Name("SEQ.DAT"), 7);
    file.Open();
    std::vector<uint8_t> record(7);
    uint32_t n = 0;
    const uint16_t code = CodeOf([&] {
      for (;; ++n) {
        file.Read(record);
        ASSERT_EQ(std::string(record.begin(), record.end()), "R" + std::to_string(100000 + n));
      }
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(n, c.stops_at);
    EXPECT_EQ(file.Position(), c.stops_at);
    if (c.fail_from == INT64_MAX) {
      EXPECT_LT(host.reads, 10);
    }
  }
}

// A write after reading ahead lands at the current record, and what is
// read after it is what the file holds.
TEST_F(RecordFileTest, WriteAfterReadingAhead) {
  dir_.WriteFile("RW.DAT", "AAAABBBBCCCCDDDD");
  RecordFile file(dos_, Name("RW.DAT"), 4);
  file.Open();
  std::vector<uint8_t> record(4);
  file.Read(record);
  file.Read(record);  // reads ahead
  const std::vector<uint8_t> x = {'X', 'X', 'X', 'X'};
  file.Write(x);  // record 2
  file.Read(record);
  EXPECT_EQ(std::string(record.begin(), record.end()), "DDDD");
  file.Seek(1);
  file.Read(record);
  file.Read(record);
  EXPECT_EQ(std::string(record.begin(), record.end()), "XXXX");
  EXPECT_FALSE(file.Eof());
  file.Read(record);
  EXPECT_TRUE(file.Eof());
  file.Write(x);  // appended at the end
  file.Close();
  EXPECT_EQ(dir_.ReadFile("RW.DAT"), "AAAABBBBXXXXDDDDXXXX");
}

class RecordFileOpensTest : public testing::Test {
 protected:
  void MakeFile(const std::string& name, mode_t mode) {
    std::ofstream(dir_ + "/" + name) << "x";
    chmod((dir_ + "/" + name).c_str(), mode);
  }
  const TempDir scratch_;
  const std::string dir_ = scratch_.path();
  FixedClock clock_{{}};
  Dos dos_{RealFileSystem(), clock_};
};

TEST_F(RecordFileOpensTest, OnlyAFileThatOpensReadWriteExists) {
  MakeFile("FOO.ZIP", 0644);
  MakeFile("RO.ZIP", 0444);
  mkdir((dir_ + "/SUB").c_str(), 0755);
  EXPECT_TRUE(RecordFileOpens(dos_, dir_ + "/FOO.ZIP"));
  EXPECT_TRUE(RecordFileOpens(dos_, dir_ + "/foo.zip"));  // DOS names ignore case
  EXPECT_FALSE(RecordFileOpens(dos_, dir_ + "/RO.ZIP"));
  EXPECT_FALSE(RecordFileOpens(dos_, dir_ + "/SUB"));
  EXPECT_FALSE(RecordFileOpens(dos_, dir_ + "/MISSING.ZIP"));
  EXPECT_FALSE(RecordFileOpens(dos_, dir_ + "/NODIR/FOO.ZIP"));
  EXPECT_TRUE(RecordFileOpens(dos_, dir_ + "/FOO.ZIP"));  // nothing left pending or open
}

}  // namespace
}  // namespace mrl
