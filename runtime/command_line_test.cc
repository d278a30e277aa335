/*
 * Runs argument lists through CommandLine and compares the outcome, the operands left over and the
 * error text. Most tests are tables of rows, and each row builds its own CommandLine, so nothing
 * an option sets carries over to the next row. Options report through callbacks that write into
 * the test's local variables. The Handle tests replace the output streams with memory buffers or a
 * full device, to see the exact text and the exit status. The last test compares the whole help
 * text built from the table.
 */
#include "runtime/command_line.h"

#include <gtest/gtest.h>

#include "runtime/host_options.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

using Outcome = CommandLine::Outcome;

// What one call of ParseLikeMorlend leaves behind: what Parse returned and filled in, and the
// effects the options had through their callbacks.
struct Parsed {
  Outcome outcome;
  std::vector<std::string> operands;
  std::string error;
  bool quiet = false;
  std::string drive_c;
};

// A table like MORLEND's: --drive, a switch with a short name, and
// negative numbers as operands.
Parsed ParseLikeMorlend(const std::vector<std::string>& args, const std::string& dir) {
  Parsed p;
  // The table is given this object's address and Parse writes the drives into it, so it has to
  // outlive the call of Parse below.
  HostOptions host;
  CommandLine line("morlend");
  AddHostOptions(line, &host, RealFileSystem());
  // The callback holds a reference to p and runs inside Parse, before p is returned.
  line.AddSwitch("quiet", 'q', "", [&p] { p.quiet = true; });
  line.AddOperand("USER", "", CommandLine::OperandKind::kNumber);
  std::vector<std::string> expanded;
  // Taken by value because the text is changed. The rows cannot know the temporary directory when
  // they are written, so they say $DIR: with /tmp/t as the directory, "--drive=C=$DIR/file"
  // becomes "--drive=C=/tmp/t/file". One $DIR is replaced in an argument.
  for (std::string a : args) {
    const size_t at = a.find("$DIR");
    if (at != std::string::npos) a.replace(at, 4, dir);
    expanded.push_back(a);
  }
  p.outcome = line.Parse(expanded, &p.operands, &p.error);
  // Empty when no drive C was mapped, so a test can compare a plain string.
  p.drive_c = host.drives.HostDirectory('C').value_or("");
  return p;
}

TEST(CommandLine, Cases) {
  TempDir tmp;
  struct Case {
    std::vector<std::string> args;
    Outcome outcome;
    std::vector<std::string> operands;
    // A part of the expected message; empty means the message is not looked at.
    std::string error_part;
  };
  const std::vector<Case> cases = {
      {{}, Outcome::kRun, {}, ""},
      {{"-h"}, Outcome::kHelp, {}, ""},
      {{"--help"}, Outcome::kHelp, {}, ""},
      {{"-V"}, Outcome::kVersion, {}, ""},
      {{"--version"}, Outcome::kVersion, {}, ""},
      {{"7", "NEW.LST"}, Outcome::kRun, {"7", "NEW.LST"}, ""},
      {{"-5", "NEW.LST"}, Outcome::kRun, {"-5", "NEW.LST"}, ""},
      // Past the uploader number's range still a number, not an option.
      {{"-32769"}, Outcome::kRun, {"-32769"}, ""},
      {{"-99999999999999999999"}, Outcome::kRun, {"-99999999999999999999"}, ""},
      {{"-5x"}, Outcome::kUsageError, {}, "unknown option '-5x'"},
      {{"--", "-x"}, Outcome::kRun, {"-x"}, ""},
      {{"7", "--", "--help"}, Outcome::kRun, {"7", "--help"}, ""},
      {{"-", "x"}, Outcome::kRun, {"-", "x"}, ""},
      {{"-x"}, Outcome::kUsageError, {}, "unknown option '-x'"},
      {{"--bogus"}, Outcome::kUsageError, {}, "unknown option '--bogus'"},
      {{"--bogus=1"}, Outcome::kUsageError, {}, "unknown option '--bogus'"},
      {{"-hx"}, Outcome::kUsageError, {}, "unknown option '-hx'"},
      {{"--quiet=yes"}, Outcome::kUsageError, {}, "takes no value"},
      {{"--help=1"}, Outcome::kUsageError, {}, "unknown option '--help'"},
      {{"--drive"}, Outcome::kUsageError, {}, "needs a value"},
      {{"--drive", "nonsense"}, Outcome::kUsageError, {}, "expected L=DIR"},
      {{"--drive", "C=$DIR/none"}, Outcome::kUsageError, {}, "no such directory"},
      {{"--drive=C=$DIR/file"}, Outcome::kUsageError, {}, "not a directory"},
      {{"--drive", "C=$DIR", "-q", "1"}, Outcome::kRun, {"1"}, ""},
      {{"--drive=C=$DIR", "--", "--drive"}, Outcome::kRun, {"--drive"}, ""},
      // A usage error wins over help: nothing runs either way.
      {{"--help", "-x"}, Outcome::kUsageError, {}, "'-x'"},
  };
  // Must be there before the rows run: the "not a directory" row needs a name that exists as a
  // plain file, or it would fail as a missing directory instead.
  tmp.WriteFile("file", "x");
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    const Parsed p = ParseLikeMorlend(c.args, tmp.path());
    const Outcome want = c.outcome;
    EXPECT_EQ(p.outcome, want) << shown;
    // Operands are compared just for the rows that run; what a failed or help outcome leaves in
    // them is not laid down here.
    if (want == Outcome::kRun) {
      EXPECT_EQ(p.operands, c.operands) << shown;
    }
    if (!c.error_part.empty()) {
      // The full message is added to the failure output, since the row holds just a part of it.
      EXPECT_NE(p.error.find(c.error_part), std::string::npos) << shown << p.error;
    }
  }
  // The letter is given in lower case and looked up as 'C', so this also checks that drive letters
  // are stored without regard to case.
  const Parsed mapped = ParseLikeMorlend({"--drive", "c=$DIR", "-q"}, tmp.path());
  EXPECT_EQ(mapped.drive_c, tmp.path());
  EXPECT_TRUE(mapped.quiet);
}

// An optional value comes only after "=": a bare option leaves the next
// argument an operand.
TEST(CommandLine, OptionalValueOnlyAfterEquals) {
  const struct {
    std::vector<std::string> args;
    // Empty when neither callback ran, as in the row where "--" turns --archivers into an operand.
    std::string seen;  // "bare", or the value applied
    std::vector<std::string> operands;
  } cases[] = {
      {{"--archivers"}, "bare", {}},
      {{"--archivers=DIR"}, "DIR", {}},
      {{"--archivers", "DIR"}, "bare", {"DIR"}},
      {{"SAMPLE", "--archivers=/a=b"}, "/a=b", {"SAMPLE"}},
      {{"--", "--archivers"}, "", {"--archivers"}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    std::string seen;
    CommandLine line("make-sample-bbs");
    // Both callbacks write to the same string, so its final value tells which of them ran. For
    // "--archivers DIR" it must be "bare", with DIR left among the operands; for
    // "--archivers=/a=b" it must be "/a=b", which shows that the split is at the first "=".
    line.AddOptionalValue(
        "archivers", "DIR", "", [&seen] { seen = "bare"; },
        [&seen](const std::string& value, std::string*) {
          seen = value;
          return true;
        });
    std::vector<std::string> operands;
    std::string error;
    EXPECT_EQ(line.Parse(c.args, &operands, &error), Outcome::kRun) << shown << error;
    EXPECT_EQ(seen, c.seen) << shown;
    EXPECT_EQ(operands, c.operands) << shown;
  }
}

// Output and errors go to one stream, so the comparison covers the text of both and its order.
TEST(CommandLine, HandlePrintsOneLinePerOutcome) {
  CommandLine line("mrllist");
  std::vector<std::string> operands;
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  // The version is passed without a line end and the expected text has one, so Handle adds it; the
  // usage text brings its own.
  EXPECT_EQ(line.Handle({"-V"}, &operands, "usage\n", "v1", out, out), 0);
  EXPECT_EQ(line.Handle({"--help"}, &operands, "usage\n", "v1", out, out), 0);
  EXPECT_EQ(line.Handle({"-x"}, &operands, "usage\n", "v1", out, out), kUsageStatus);
  // A run prints nothing, which is why the expected text has no fourth line.
  EXPECT_EQ(line.Handle({"A"}, &operands, "usage\n", "v1", out, out), -1);
  // The buffer and its size are sure to be up to date after a flush or a close, so the stream is
  // closed before they are read.
  std::fclose(out);
  EXPECT_EQ(std::string(buffer, size),
            "v1\nusage\nmrllist: unknown option '-x' (try 'mrllist --help')\n");
  // The stream allocated the buffer, but closing the stream leaves it to the caller to free.
  std::free(buffer);
}

// Writing to /dev/full fails with "No space left on device". A buffered stream may take the text
// and fail later, when it is flushed, so Handle has to find the failure before it returns its
// status.
TEST(CommandLine, HelpOrVersionThatCannotBeWrittenFails) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* err = open_memstream(&buffer, &size);
  CommandLine line("mrllist");
  std::vector<std::string> operands;
  EXPECT_EQ(line.Handle({"--help"}, &operands, "usage\n", "v1", full, err), kOutputFailedStatus);
  // A stream's error mark stays set until it is cleared; without this the second call could fail
  // because of the first one's write.
  std::clearerr(full);
  EXPECT_EQ(line.Handle({"-V"}, &operands, "usage\n", "v1", full, err), kOutputFailedStatus);
  std::fclose(full);
  std::fclose(err);
  EXPECT_EQ(std::string(buffer, size),
            "mrllist: cannot write the help: No space left on device\n"
            "mrllist: cannot write the version: No space left on device\n");
  std::free(buffer);
}

// Without a number operand declared, "-5" is an option like any other;
// operands past the declared count are a usage error.
TEST(CommandLine, OperandsAsDeclared) {
  const struct {
    const char* label;
    std::vector<std::string> args;
    // Passed to MaxOperands; 0 means that the program takes no operands, which has a message of
    // its own.
    size_t max;
    std::string error;  // empty: it runs
  } cases[] = {
      {"no operand taken", {}, 0, ""},
      {"one too many", {"foo"}, 0, "takes no arguments, got 'foo'"},
      {"two of at most one", {"a", "b"}, 1, "takes at most 1 arguments, got 'b' too"},
      {"a negative number with no number operand", {"-5"}, 2, "unknown option '-5'"},
  };
  for (const auto& c : cases) {
    CommandLine line("mrlcfg");
    line.MaxOperands(c.max);
    std::vector<std::string> operands;
    std::string error;
    const Outcome outcome = line.Parse(c.args, &operands, &error);
    // The expected outcome follows from the row's error text: empty means it runs. The text is
    // then compared whole, not in part.
    EXPECT_EQ(outcome, c.error.empty() ? Outcome::kRun : Outcome::kUsageError) << c.label;
    EXPECT_EQ(error, c.error) << c.label;
  }
}

// Rows cover both ends of the range and the values just outside it, then text that is not a plain
// number and one too large for an int.
TEST(CommandLine, IntInRange) {
  const struct {
    const char* value;
    bool ok;
    int seconds;
  } cases[] = {{"1", true, 1},       {"86400", true, 86400}, {"0", false, 60},
               {"86401", false, 60}, {"", false, 60},        {"-1", false, 60},
               {"+5", false, 60},    {"5s", false, 60},      {"99999999999999999999", false, 60}};
  for (const auto& c : cases) {
    // A start value that no accepted row yields: a refused value must leave it at 60, so the
    // target is written after the check has passed.
    int seconds = 60;
    std::string error;
    EXPECT_EQ(CommandLine::IntInRange(1, 86400, "seconds", &seconds)(c.value, &error), c.ok)
        << c.value;
    EXPECT_EQ(seconds, c.seconds) << c.value;
    EXPECT_EQ(error, c.ok ? "" : "expected a number of seconds from 1 to 86400") << c.value;
  }
}

// Every option of the table has its line in the help, its text aligned, a
// long one with its text below it.
TEST(CommandLine, UsageFromTheTable) {
  CommandLine line("x");
  line.AddOperand("USER", "the user", CommandLine::OperandKind::kNumber);
  line.AddSwitch("quiet", 'q', "say less", [] {});
  line.AddValue("report", 0, "FILE", "write it\nto FILE",
                [](const std::string&, std::string*) { return true; });
  // Two blanks and the 26 characters of "--archiver-timeout SECONDS" reach past column 21, where
  // the help texts start, so the text goes on the next line. "--archivers[=DIR]" has 17 characters
  // and still fits, with two blanks between.
  line.AddValue("archiver-timeout", 0, "SECONDS", "end it",
                [](const std::string&, std::string*) { return true; });
  line.AddOptionalValue(
      "archivers", "DIR", "from DIR", [] {}, [](const std::string&, std::string*) { return true; });
  line.DescribeEndOfOptions("ends the options");
  EXPECT_EQ(line.Usage("Usage: x\n", "See x(1).\n"),
            "Usage: x\n"
            "  USER               the user\n"
            "  -q, --quiet        say less\n"
            "  --report FILE      write it\n"
            "                     to FILE\n"
            "  --archiver-timeout SECONDS\n"
            "                     end it\n"
            "  --archivers[=DIR]  from DIR\n"
            "  -h, --help         this text\n"
            "  -V, --version      the program's version\n"
            "  --                 ends the options\n"
            "See x(1).\n");
}

}  // namespace
}  // namespace mrl
