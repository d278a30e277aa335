#include "runtime/command_line.h"

#include <cerrno>
#include <cstring>

namespace mrl {

void CommandLine::AddSwitch(std::string long_name, char short_name, std::function<void()> set) {
  options_.push_back(Option{std::move(long_name), short_name, false,
                            [set = std::move(set)](const std::string&, std::string*) {
                              set();
                              return true;
                            },
                            nullptr});
}

void CommandLine::AddValue(std::string long_name, char short_name, Apply apply) {
  options_.push_back(Option{std::move(long_name), short_name, true, std::move(apply), nullptr});
}

void CommandLine::AddOptionalValue(std::string long_name, std::function<void()> bare, Apply apply) {
  options_.push_back(Option{std::move(long_name), 0, true, std::move(apply), std::move(bare)});
}

const CommandLine::Option* CommandLine::FindLong(const std::string& name) const {
  for (const Option& o : options_) {
    if (o.long_name == name) return &o;
  }
  return nullptr;
}

const CommandLine::Option* CommandLine::FindShort(char name) const {
  for (const Option& o : options_) {
    if (o.short_name != 0 && o.short_name == name) return &o;
  }
  return nullptr;
}

CommandLine::Outcome CommandLine::Parse(const std::vector<std::string>& arguments,
                                        std::vector<std::string>* operands,
                                        std::string* error) const {
  operands->clear();
  bool help = false, version = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg == "--") {
      operands->insert(operands->end(), arguments.begin() + static_cast<long>(i) + 1,
                       arguments.end());
      break;
    }
    if (arg.size() < 2 || arg[0] != '-' || (accept_dash_operand_ && accept_dash_operand_(arg))) {
      operands->push_back(arg);
      continue;
    }
    const Option* option = nullptr;
    std::string shown;  // the option as the user wrote it
    std::string value;
    bool has_value = false;
    if (arg[1] == '-') {
      const size_t eq = arg.find('=');
      const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      shown = "--" + name;
      if (name == "help" && eq == std::string::npos) {
        help = true;
        continue;
      }
      if (name == "version" && eq == std::string::npos) {
        version = true;
        continue;
      }
      option = FindLong(name);
      if (option && eq != std::string::npos) {
        if (!option->takes_value) {
          *error = "option '" + shown + "' takes no value";
          return Outcome::kUsageError;
        }
        value = arg.substr(eq + 1);
        has_value = true;
      } else if (option && option->bare) {
        option->bare();
        continue;
      }
    } else if (arg.size() == 2) {
      shown = arg;
      if (arg[1] == 'h') {
        help = true;
        continue;
      }
      if (arg[1] == 'V') {
        version = true;
        continue;
      }
      option = FindShort(arg[1]);
    } else {
      shown = arg;
    }
    if (!option) {
      *error = "unknown option '" + shown + "'";
      return Outcome::kUsageError;
    }
    if (option->takes_value && !has_value) {
      if (i + 1 >= arguments.size()) {
        *error = "option '" + shown + "' needs a value";
        return Outcome::kUsageError;
      }
      value = arguments[++i];
    }
    std::string why;
    if (!option->apply(value, &why)) {
      *error = shown + (option->takes_value ? " " + value : std::string()) + ": " + why;
      return Outcome::kUsageError;
    }
  }
  if (help) return Outcome::kHelp;
  if (version) return Outcome::kVersion;
  return Outcome::kRun;
}

int CommandLine::Written(std::FILE* out, const char* what, std::FILE* err) const {
  // A help or version that did not arrive is a failure, as any lost output.
  if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
  const int error = errno;
  std::fprintf(err, "%s: cannot write %s: %s\n", program_.c_str(), what,
               std::strerror(error != 0 ? error : EIO));
  return kOutputFailedStatus;
}

int CommandLine::Handle(const std::vector<std::string>& arguments,
                        std::vector<std::string>* operands, const std::string& usage,
                        const std::string& version, std::FILE* out, std::FILE* err) const {
  std::string error;
  switch (Parse(arguments, operands, &error)) {
    case Outcome::kRun:
      return -1;
    case Outcome::kHelp:
      std::fputs(usage.c_str(), out);
      return Written(out, "the help", err);
    case Outcome::kVersion:
      std::fprintf(out, "%s\n", version.c_str());
      return Written(out, "the version", err);
    case Outcome::kUsageError:
      break;
  }
  std::fprintf(err, "%s: %s (try '%s --help')\n", program_.c_str(), error.c_str(),
               program_.c_str());
  return kUsageStatus;
}

}  // namespace mrl
