// The command-line convention of every program: options anywhere before
// "--", long ones as --name, --name=VALUE or --name VALUE (an optional
// value only as --name=VALUE), short ones as -x;
// -h/--help and -V/--version; any other argument beginning with "-" is a
// usage error, unless the program takes it as an operand (MORLEND's
// negative uploader number). Each program adds its own options to the table.
#pragma once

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

  void AddSwitch(std::string long_name, char short_name, std::function<void()> set);
  void AddValue(std::string long_name, char short_name, Apply apply);
  // A long option whose value is optional: --name calls bare, --name=VALUE
  // applies VALUE.
  void AddOptionalValue(std::string long_name, std::function<void()> bare, Apply apply);
  // An argument beginning with "-" that this accepts is an operand.
  void AcceptDashOperand(std::function<bool(const std::string&)> accept) {
    accept_dash_operand_ = std::move(accept);
  }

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
  };
  // 0 when out took what was written to it, else the failure said on err.
  int Written(std::FILE* out, const char* what, std::FILE* err) const;
  const Option* FindLong(const std::string& name) const;
  const Option* FindShort(char name) const;

  std::string program_;
  std::vector<Option> options_;
  std::function<bool(const std::string&)> accept_dash_operand_;
};

}  // namespace mrl
