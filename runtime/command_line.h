// The command-line convention of every program: options anywhere before
// "--", long ones as --name, --name=VALUE or --name VALUE (an optional
// value only as --name=VALUE), short ones as -x;
// -h/--help and -V/--version; any other argument beginning with "-" is a
// usage error, unless a number operand is declared and the argument is "-"
// and digits (MORLEND's negative uploader number: no option begins with a
// digit). Each program adds its options and operands to one table, which
// also gives the help's lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace mrl {

// Exit status of a usage error; nothing was read or written.
inline constexpr int kUsageStatus = 2;
// Exit status when the help or the version could not be written.
inline constexpr int kOutputFailedStatus = 1;

class CommandLine {
 public:
  // Applies an option's value (empty for a switch); false with a message.
  using Apply = std::function<bool(const std::string& value, std::string* error)>;

  explicit CommandLine(std::string program) : program_(std::move(program)) {}

  // help: the option's text in the help, "\n" between its lines;
  // value_name: how the help shows the value (FILE, L=DIR).
  void AddSwitch(std::string long_name, char short_name, std::string help,
                 std::function<void()> set);
  void AddValue(std::string long_name, char short_name, std::string value_name, std::string help,
                Apply apply);
  // A long option whose value is optional: --name calls bare, --name=VALUE
  // applies VALUE.
  void AddOptionalValue(std::string long_name, std::string value_name, std::string help,
                        std::function<void()> bare, Apply apply);

  enum class OperandKind { kText, kNumber };
  // An operand the help lists; a kNumber one may be negative ("-5").
  void AddOperand(std::string name, std::string help, OperandKind kind = OperandKind::kText);
  // The help's line for "--", for a program whose operands may begin with "-".
  void DescribeEndOfOptions(std::string help) { end_of_options_help_ = std::move(help); }
  // More operands than n is a usage error.
  void MaxOperands(size_t n) { max_operands_ = n; }

  // A value that is a whole number from low to high, into *target; the
  // error names unit ("expected a number of seconds from 1 to 86400").
  static Apply IntInRange(int low, int high, std::string unit, int* target);
  // A value that must not be empty, into *target; else the error given.
  static Apply NonEmpty(std::string error, std::string* target);

  // The help: head (the usage line and what the program does), the
  // operands' and options' lines from the table, -h and -V, then tail.
  std::string Usage(const std::string& head, const std::string& tail = {}) const;

  enum class Outcome { kRun, kHelp, kVersion, kUsageError };
  Outcome Parse(const std::vector<std::string>& arguments, std::vector<std::string>* operands,
                std::string* error) const;

  // Parses, and prints what the outcome asks for: the usage on out for
  // help, the version line on out, or one line on err for a usage error.
  // Returns -1 when the program is to run, else the exit status: 0 for
  // help and version written whole, kOutputFailedStatus (with one line on
  // err) when out could not take them, kUsageStatus for a usage error.
  int Handle(const std::vector<std::string>& arguments, std::vector<std::string>* operands,
             const std::string& usage, const std::string& version, std::FILE* out,
             std::FILE* err) const;

 private:
  struct Option {
    std::string long_name;
    char short_name = 0;
    bool takes_value = false;
    Apply apply;
    std::function<void()> bare;  // set: the value is optional
    std::string value_name;
    std::string help;
  };
  struct Operand {
    std::string name;
    std::string help;
    OperandKind kind;
  };
  bool IsNumberOperand(const std::string& arg) const;
  // 0 when out took what was written to it, else the failure said on err.
  int Written(std::FILE* out, const char* what, std::FILE* err) const;
  const Option* FindLong(const std::string& name) const;
  const Option* FindShort(char name) const;

  std::string program_;
  std::vector<Option> options_;
  std::vector<Operand> operands_;
  size_t max_operands_ = SIZE_MAX;
  std::string end_of_options_help_;
};

}  // namespace mrl
