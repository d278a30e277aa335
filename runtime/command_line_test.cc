#include "runtime/command_line.h"

#include <gtest/gtest.h>

#include "runtime/host_options.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

using Outcome = CommandLine::Outcome;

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
  HostOptions host;
  CommandLine line("morlend");
  AddHostOptions(line, &host, RealFileSystem());
  line.AddSwitch("quiet", 'q', [&p] { p.quiet = true; });
  line.AcceptDashOperand([](const std::string& a) {
    return a.size() > 1 && a.find_first_not_of("0123456789", 1) == std::string::npos;
  });
  std::vector<std::string> expanded;
  for (std::string a : args) {
    const size_t at = a.find("$DIR");
    if (at != std::string::npos) a.replace(at, 4, dir);
    expanded.push_back(a);
  }
  p.outcome = line.Parse(expanded, &p.operands, &p.error);
  p.drive_c = host.drives.HostDirectory('C').value_or("");
  return p;
}

TEST(CommandLine, Cases) {
  TempDir tmp;
  struct Case {
    std::vector<std::string> args;
    Outcome outcome;
    std::vector<std::string> operands;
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
  tmp.WriteFile("file", "x");
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    const Parsed p = ParseLikeMorlend(c.args, tmp.path());
    const Outcome want = c.outcome;
    EXPECT_EQ(p.outcome, want) << shown;
    if (want == Outcome::kRun) {
      EXPECT_EQ(p.operands, c.operands) << shown;
    }
    if (!c.error_part.empty()) {
      EXPECT_NE(p.error.find(c.error_part), std::string::npos) << shown << p.error;
    }
  }
  const Parsed mapped = ParseLikeMorlend({"--drive", "c=$DIR", "-q"}, tmp.path());
  EXPECT_EQ(mapped.drive_c, tmp.path());
  EXPECT_TRUE(mapped.quiet);
}

// An optional value comes only after "=": a bare option leaves the next
// argument an operand.
TEST(CommandLine, OptionalValueOnlyAfterEquals) {
  const struct {
    std::vector<std::string> args;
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
    line.AddOptionalValue(
        "archivers", [&seen] { seen = "bare"; },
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

TEST(CommandLine, HandlePrintsOneLinePerOutcome) {
  CommandLine line("mrllist");
  std::vector<std::string> operands;
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  EXPECT_EQ(line.Handle({"-V"}, &operands, "usage\n", "v1", out, out), 0);
  EXPECT_EQ(line.Handle({"--help"}, &operands, "usage\n", "v1", out, out), 0);
  EXPECT_EQ(line.Handle({"-x"}, &operands, "usage\n", "v1", out, out), kUsageStatus);
  EXPECT_EQ(line.Handle({"A"}, &operands, "usage\n", "v1", out, out), -1);
  std::fclose(out);
  EXPECT_EQ(std::string(buffer, size),
            "v1\nusage\nmrllist: unknown option '-x' (try 'mrllist --help')\n");
  std::free(buffer);
}

TEST(CommandLine, HelpOrVersionThatCannotBeWrittenFails) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* err = open_memstream(&buffer, &size);
  CommandLine line("mrllist");
  std::vector<std::string> operands;
  EXPECT_EQ(line.Handle({"--help"}, &operands, "usage\n", "v1", full, err), kOutputFailedStatus);
  std::clearerr(full);
  EXPECT_EQ(line.Handle({"-V"}, &operands, "usage\n", "v1", full, err), kOutputFailedStatus);
  std::fclose(full);
  std::fclose(err);
  EXPECT_EQ(std::string(buffer, size),
            "mrllist: cannot write the help: No space left on device\n"
            "mrllist: cannot write the version: No space left on device\n");
  std::free(buffer);
}

}  // namespace
}  // namespace mrl
