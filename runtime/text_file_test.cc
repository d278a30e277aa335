/*
 * Runs TextReader and TextWriter on files in a temporary directory through a Dos built on the real
 * file system. The reader tests compare the lines, positions and end behaviour for small contents
 * under both line end rules, and for lines longer than the buffer. The writer tests look at the
 * file's bytes after each step, and one of them puts a faulty file system in between to make a
 * write stop part way.
 */
#include "runtime/text_file.h"

#include <cerrno>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/error.h"
#include "testing/faulty_file_system.h"
#include "testing/fixed_clock.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

class TextFileTest : public ::testing::Test {
 protected:
  // Reads the way a caller does, asking Eof before each line, because ReadLine at the end returns
  // an empty string that looks like an empty line. The cap of 100 lines keeps a reader that fails
  // to advance from looping forever.
  std::vector<std::string> ReadAllLines(const std::string& content, size_t keep) {
    dir_.WriteFile("T.TXT", content);
    TextReader reader(dos_, dir_.Join("T.TXT"));
    reader.Open();
    std::vector<std::string> lines;
    while (!reader.Eof() && lines.size() < 100) lines.push_back(reader.ReadLine(keep));
    EXPECT_EQ(reader.ReadChar(), 0x1A);
    EXPECT_EQ(reader.ReadChar(), 0x1A);  // not consumed
    EXPECT_TRUE(reader.Eof());
    reader.Close();
    return lines;
  }

  TempDir dir_;
  FixedClock clock_{LocalDateTime{}};
  // Built from clock_, so it must stay declared after it: members are constructed in declaration
  // order.
  Dos dos_{RealFileSystem(), clock_};
};

using Lines = std::vector<std::string>;

TEST_F(TextFileTest, LinesByDosRules) {
  const struct {
    const char* what;
    std::string content;
    size_t keep;
    Lines lines;
  } cases[] = {
      {"crlf", "A\r\nB\r\n", 80, {"A", "B"}},
      {"cr only", "A\rB\r", 80, {"A", "B"}},
      {"bare lf is a character", "A\nB\r\nC", 80, {"A\nB", "C"}},
      {"no final line end", "ONE\r\nTWO", 80, {"ONE", "TWO"}},
      {"ctrl-z ends the file",
       std::string("A\r\nB\x1A"
                   "DEF\r\n"),
       80,
       {"A", "B"}},
      {"ctrl-z at line start", std::string("A\r\n\x1A\r\nB"), 80, {"A"}},
      {"empty file", "", 80, {}},
      {"empty lines", "\r\n\r\n", 80, {"", ""}},
      {"cr then crlf", "A\r\r\nB", 80, {"A", "", "B"}},
      {"lf after crlf stays", "A\r\n\nB", 80, {"A", "\nB"}},
      {"long line cut", "LONGLINE\r\nX", 4, {"LONG", "X"}},
      {"keep nothing", "ABC\r\nD", 0, {"", ""}},
  };
  // In "A\r\r\nB" the first CR is followed by another CR, not a LF, so it ends "A" alone; the
  // second CR and its LF then end an empty line, and "B" remains.
  for (const auto& c : cases) EXPECT_EQ(ReadAllLines(c.content, c.keep), c.lines) << c.what;
}

TEST_F(TextFileTest, LinesAcrossBufferBoundaries) {
  // A CR LF split between two buffer fills, and a 1 MB line kept short.
  const std::string first(65535, 'a');
  // The CR is byte 65535, the last one that fits the 64 KiB buffer, so the LF is the first byte of
  // the next fill.
  EXPECT_EQ(ReadAllLines(first + "\r\nB", 10), (Lines{std::string(10, 'a'), "B"}));
  const std::string huge(1 << 20, 'x');
  EXPECT_EQ(ReadAllLines(huge + "\r\nNEXT\r\n", 12), (Lines{std::string(12, 'x'), "NEXT"}));
  // The line has 65537 characters, fewer than the 70000 kept, so it is put together from a full
  // buffer and one more byte.
  const Lines whole = ReadAllLines(first + "bc\r\n", 70000);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0], first + "bc");
}

TEST_F(TextFileTest, ReadStringLeavesTheRest) {
  dir_.WriteFile("S.TXT", "HELLO WORLD\r\nNEXT");
  TextReader reader(dos_, dir_.Join("S.TXT"));
  reader.Open();
  EXPECT_EQ(reader.ReadString(5), "HELLO");
  EXPECT_EQ(reader.ReadChar(), ' ');
  EXPECT_EQ(reader.ReadString(100), "WORLD");
  EXPECT_EQ(reader.ReadString(100), "");  // stops before the CR
  EXPECT_EQ(reader.ReadChar(), '\r');
  EXPECT_EQ(reader.ReadChar(), '\n');
  // The "XT" that does not fit is dropped, not left for the next read, which is why Eof holds
  // next.
  EXPECT_EQ(reader.ReadRestOfLine(2), "NE");
  EXPECT_TRUE(reader.Eof());
  // At the end there is no line end to pass, so this changes nothing.
  reader.ReadLn();
  EXPECT_EQ(reader.ReadString(5), "");
}

TEST_F(TextFileTest, OpenRefusals) {
  dir_.MakeDir("D");
  TextReader missing(dos_, dir_.Join("MISSING.TXT"));
  EXPECT_EQ(missing.TryOpen(), 2);
  TextReader bad_path(dos_, dir_.Join("NOPE/X.TXT"));
  EXPECT_EQ(bad_path.TryOpen(), 3);
  TextReader directory(dos_, dir_.Join("D"));
  EXPECT_EQ(directory.TryOpen(), 5);
  // A read-only text file still opens: text files are read only.
  dir_.WriteFile("RO.TXT", "X\r\n");
  dir_.Chmod("RO.TXT", 0444);
  // The lower case name must find RO.TXT, as DOS names ignore case.
  TextReader read_only(dos_, dir_.Join("ro.txt"));
  EXPECT_EQ(read_only.TryOpen(), 0);
  EXPECT_EQ(read_only.ReadLine(10), "X");
}

TEST_F(TextFileTest, AppendCreatesButNeverEmpties) {
  TextWriter log(dos_, dir_.Join("LOG.TXT"));
  ASSERT_EQ(log.TryAppend(), 0);
  EXPECT_TRUE(dir_.Exists("LOG.TXT"));
  log.Write("first");
  EXPECT_EQ(dir_.ReadFile("LOG.TXT"), "first");  // written through at once
  log.WriteLn();
  log.Close();
  // Spelled in lower case, this has to open the existing LOG.TXT, not create a second file; the
  // final content shows that both texts went to one place.
  TextWriter again(dos_, dir_.Join("log.txt"));
  again.Append();
  again.Write("second");
  again.WriteLn();
  again.Close();
  EXPECT_EQ(dir_.ReadFile("LOG.TXT"), "first\r\nsecond\r\n");
}

TEST_F(TextFileTest, AppendRefusals) {
  dir_.WriteFile("RO.LOG", "keep");
  dir_.Chmod("RO.LOG", 0444);
  dir_.MakeDir("Locked");
  dir_.WriteFile("Locked/IN.LOG", "");
  // Done after IN.LOG is written, since no file can be created in the directory from here on.
  dir_.Chmod("Locked", 0555);
  TextWriter read_only(dos_, dir_.Join("RO.LOG"));
  EXPECT_EQ(read_only.TryAppend(), 5);
  EXPECT_EQ(dir_.ReadFile("RO.LOG"), "keep");
  TextWriter in_locked_dir(dos_, dir_.Join("Locked/NEW.LOG"));
  EXPECT_EQ(in_locked_dir.TryAppend(), 5);
  TextWriter existing_in_locked_dir(dos_, dir_.Join("Locked/IN.LOG"));
  // Appending to a file that is already there needs no write permission on its directory, unlike
  // creating NEW.LOG above.
  EXPECT_EQ(existing_in_locked_dir.TryAppend(), 0);
  TextWriter bad_path(dos_, dir_.Join("NOPE/X.LOG"));
  EXPECT_EQ(bad_path.TryAppend(), 3);
}

TEST_F(TextFileTest, FullDiskWriteGives101AndLeavesNoPiece) {
  FaultyFileSystem faulty(RealFileSystem());
  Dos dos(faulty, clock_);
  dir_.WriteFile("LOG.TXT", "old line\r\n");
  TextWriter log(dos, dir_.Join("LOG.TXT"));
  log.Append();
  // Only "too" gets out, making the 10-byte file 13 bytes long until the writer cuts it back to
  // 10.
  faulty.LimitBytesWritten(3);
  try {
    log.Write("too long\r\n");
    FAIL();
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), 101);
  }
  EXPECT_EQ(dir_.ReadFile("LOG.TXT"), "old line\r\n");
  faulty.Heal();
  // The same writer goes on after the failure, and its next text must land directly after the old
  // line, with no gap.
  log.Write("next\r\n");
  EXPECT_EQ(dir_.ReadFile("LOG.TXT"), "old line\r\nnext\r\n");
}

TEST_F(TextFileTest, HostLineEndsTable) {
  struct Case {
    const char* what;
    std::string content;
    std::vector<std::string> dos, host;
  } cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}, {"a", "b"}},
      {"LF only", "a\nb\n", {"a\nb\n"}, {"a", "b"}},
      {"mixed", "a\r\nb\nc", {"a", "b\nc"}, {"a", "b", "c"}},
      {"bare CR", "a\rb", {"a", "b"}, {"a", "b"}},
      {"LF CR", "a\n\rb", {"a\n", "b"}, {"a", "", "b"}},
      {"empty lines", "\n\n", {"\n\n"}, {"", ""}},
  };
  for (const Case& c : cases) {
    dir_.WriteFile("T.TXT", c.content);
    for (const LineEnds ends : {LineEnds::kDos, LineEnds::kHost}) {
      TextReader reader(dos_, dir_.Join("T.TXT"), ends);
      reader.Open();
      std::vector<std::string> lines;
      while (!reader.Eof() && lines.size() < 10) lines.push_back(reader.ReadLine(80));
      // For "a\n\rb" the DOS rule keeps the LF as text, giving "a\n" and "b", while the host rule
      // sees two line ends and an empty line between them.
      EXPECT_EQ(lines, ends == LineEnds::kDos ? c.dos : c.host) << c.what;
    }
  }
  // ReadString stops before a bare LF only with host line ends.
  dir_.WriteFile("T.TXT", "ab\ncd");
  TextReader dos_reader(dos_, dir_.Join("T.TXT"));
  dos_reader.Open();
  EXPECT_EQ(dos_reader.ReadString(5), "ab\ncd");
  TextReader host_reader(dos_, dir_.Join("T.TXT"), LineEnds::kHost);
  host_reader.Open();
  EXPECT_EQ(host_reader.ReadString(5), "ab");
}

// Where each line begins, as its bytes lie in the file: CR LF, a bare CR
// and a host LF end one line each, also when a buffer ends between them.
TEST_F(TextFileTest, LineNumbersAndOffsets) {
  const std::string filler(64 * 1024 - 3, 'x');
  struct Case {
    const char* what;
    std::string content;
    LineEnds ends;
    std::vector<std::pair<int, uint64_t>> starts;  // Line() and LineStart() before each ReadLine
  } cases[] = {
      {"CR LF", "ab\r\ncd\r\n", LineEnds::kHost, {{1, 0}, {2, 4}}},
      {"bare LF, host", "ab\ncd\n\nef", LineEnds::kHost, {{1, 0}, {2, 3}, {3, 6}, {4, 7}}},
      {"bare CR", "ab\rcd", LineEnds::kDos, {{1, 0}, {2, 3}}},
      {"LF is text under DOS", "ab\ncd\r\nef", LineEnds::kDos, {{1, 0}, {2, 7}}},
      {"CR LF across the buffer's end",
       filler + "\r\nz",
       LineEnds::kHost,
       {{1, 0}, {2, filler.size() + 2}}},
  };
  for (const Case& c : cases) {
    dir_.WriteFile("T.TXT", c.content);
    TextReader reader(dos_, dir_.Join("T.TXT"), c.ends);
    reader.Open();
    std::vector<std::pair<int, uint64_t>> starts;
    while (!reader.Eof() && starts.size() < 10) {
      starts.push_back({reader.Line(), reader.LineStart()});
      // ReadLine stops just past a line end, so the reading position and the start of the line
      // agree before each call.
      EXPECT_EQ(reader.Offset(), reader.LineStart()) << c.what;
      reader.ReadLine(80);
    }
    EXPECT_EQ(starts, c.starts) << c.what;
    EXPECT_EQ(reader.Offset(), c.content.size()) << c.what;
  }
  // Characters taken one at a time count their line ends the same way.
  dir_.WriteFile("T.TXT", "a\r\n\r\n  b");
  TextReader reader(dos_, dir_.Join("T.TXT"), LineEnds::kHost);
  reader.Open();
  while (reader.ReadChar() != 'b') {
  }
  EXPECT_EQ(reader.Line(), 3);
  EXPECT_EQ(reader.LineStart(), 5u);
  EXPECT_EQ(reader.Offset(), 8u);
}

}  // namespace
}  // namespace mrl
