/*
 * Parses a program's arguments against options and operands registered beforehand, and prints the
 * help, the version or an error. The Add functions fill two tables, which Usage lays out as text
 * and Parse consults for each argument. Option callbacks run as soon as their option is met, so
 * when a later argument is wrong, earlier ones have already taken effect. Handle wraps this for a
 * main function: -1 means go on with the operands, and another value is the exit status.
 */
#include "runtime/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace mrl {

namespace {

// Option texts start in this column unless every option is shorter; a
// longer option has its text on the lines below.
constexpr size_t kHelpColumnMax = 21;

// The empty check is needed because all_of is true for an empty range.
bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// The callback is wrapped as an Apply that always succeeds, so Parse can call switches and value
// options the same way.
void CommandLine::AddSwitch(std::string long_name, char short_name, std::string help,
                            std::function<void()> set) {
  options_.push_back(Option{std::move(long_name),
                            short_name,
                            false,
                            [set = std::move(set)](const std::string&, std::string*) {
                              set();
                              return true;
                            },
                            nullptr,
                            {},
                            std::move(help)});
}

void CommandLine::AddValue(std::string long_name, char short_name, std::string value_name,
                           std::string help, Apply apply) {
  options_.push_back(Option{std::move(long_name), short_name, true, std::move(apply), nullptr,
                            std::move(value_name), std::move(help)});
}

// The short name 0 means there is none. With bare set, "--name" alone calls bare and never takes
// the next argument as its value; only "--name=value" reaches apply.
void CommandLine::AddOptionalValue(std::string long_name, std::string value_name, std::string help,
                                   std::function<void()> bare, Apply apply) {
  options_.push_back(Option{std::move(long_name), 0, true, std::move(apply), std::move(bare),
                            std::move(value_name), std::move(help)});
}

void CommandLine::AddOperand(std::string name, std::string help, OperandKind kind) {
  operands_.push_back(Operand{std::move(name), std::move(help), kind});
}

// The returned function keeps the pointer, so target must live until parsing is over; it is
// written only on success. A minus sign is no digit, so negative numbers are refused whatever low
// is.
CommandLine::Apply CommandLine::IntInRange(int low, int high, std::string unit, int* target) {
  return [=](const std::string& value, std::string* error) {
    long number = 0;
    bool ok = AllDigits(value);
    // Stopping once number exceeds high keeps a long run of digits from overflowing. With high
    // 100, "99999" goes 9, 99, 999 and stops there, already out of range.
    for (size_t i = 0; ok && i < value.size() && number <= high; ++i) {
      number = number * 10 + (value[i] - '0');
    }
    if (!ok || number < low || number > high) {
      *error = "expected a number of " + unit + " from " + std::to_string(low) + " to " +
               std::to_string(high);
      return false;
    }
    *target = static_cast<int>(number);
    return true;
  };
}

// An empty value can come from "--name=" or from an empty argument. Target must outlive the
// returned function and stays unchanged on failure.
CommandLine::Apply CommandLine::NonEmpty(std::string error, std::string* target) {
  return [error = std::move(error), target](const std::string& value, std::string* why) {
    if (value.empty()) {
      *why = error;
      return false;
    }
    *target = value;
    return true;
  };
}

// "-5" counts as an operand only if some operand was declared as a number; otherwise it goes on to
// the option lookup and is unknown unless "5" is a short name.
bool CommandLine::IsNumberOperand(const std::string& arg) const {
  return arg.size() >= 2 && arg[0] == '-' && AllDigits(std::string_view(arg).substr(1)) &&
         std::any_of(operands_.begin(), operands_.end(),
                     [](const Operand& o) { return o.kind == OperandKind::kNumber; });
}

std::string CommandLine::Usage(const std::string& head, const std::string& tail) const {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const Operand& o : operands_) rows.emplace_back("  " + o.name, o.help);
  for (const Option& o : options_) {
    std::string left = "  ";
    if (o.short_name != 0) left += std::string("-") + o.short_name + ", ";
    left += "--" + o.long_name;
    if (o.bare) {
      left += "[=" + o.value_name + "]";
    } else if (o.takes_value) {
      left += " " + o.value_name;
    }
    rows.emplace_back(left, o.help);
  }
  rows.emplace_back("  -h, --help", "this text");
  rows.emplace_back("  -V, --version", "the program's version");
  if (!end_of_options_help_.empty()) rows.emplace_back("  --", end_of_options_help_);
  // The text column is the widest left part plus two spaces, leaving out those that would pass the
  // limit. The version row is 15 characters wide, so the column is at least 17.
  size_t column = 0;
  for (const auto& row : rows) {
    if (row.first.size() + 2 <= kHelpColumnMax) column = std::max(column, row.first.size() + 2);
  }
  std::string text = head;
  for (const auto& [left, help] : rows) {
    std::string line = left;
    // One space is enough to share the line: with column 21 a left part of 20 characters still
    // fits, while one of 21 gets a line of its own.
    if (line.size() + 1 > column) {
      text += line + "\n";
      line.clear();
    }
    size_t start = 0;
    // Help text may hold several lines, and each is padded to the column. On the last one end is
    // npos, and substr cuts the oversized count at the end of the text.
    for (;;) {
      const size_t end = help.find('\n', start);
      line.resize(column, ' ');
      text += line + help.substr(start, end - start) + "\n";
      if (end == std::string::npos) break;
      line.clear();
      start = end + 1;
    }
  }
  return text + tail;
}

// Only the full name matches, not an abbreviation. The pointer goes into options_, so adding
// another option may invalidate it.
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
    // Everything after "--" is an operand, even words that look like options.
    if (arg == "--") {
      operands->insert(operands->end(), arguments.begin() + static_cast<long>(i) + 1,
                       arguments.end());
      break;
    }
    // An empty argument and a lone "-" are operands too.
    if (arg.size() < 2 || arg[0] != '-' || IsNumberOperand(arg)) {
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
        // Only noted here: parsing goes on, so a wrong option later on the line gives a usage
        // error instead of the help.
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
      // Short options can't be joined together or to a value: "-n5" leaves option null and is
      // reported as unknown.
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
      // The next argument is taken whatever it looks like, so even "--" or "-x" becomes the value
      // here.
      value = arguments[++i];
    }
    std::string why;
    if (!option->apply(value, &why)) {
      *error = shown + (option->takes_value ? " " + value : std::string()) + ": " + why;
      return Outcome::kUsageError;
    }
  }
  // Help wins over version, and both come before the operand count, so surplus operands don't
  // prevent either.
  if (help) return Outcome::kHelp;
  if (version) return Outcome::kVersion;
  if (operands->size() > max_operands_) {
    const std::string& extra = (*operands)[max_operands_];
    *error = max_operands_ == 0 ? "takes no arguments, got '" + extra + "'"
                                : "takes at most " + std::to_string(max_operands_) +
                                      " arguments, got '" + extra + "' too";
    return Outcome::kUsageError;
  }
  return Outcome::kRun;
}

// The flush is what shows a full disk or a closed pipe, since fputs may only have filled the
// buffer.
int CommandLine::Written(std::FILE* out, const char* what, std::FILE* err) const {
  // A help or version that did not arrive is a failure, as any lost output.
  if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
  // Saved before fprintf can change it. The stream's error flag may stem from an earlier write
  // with errno 0 by now, and then EIO is shown.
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
    case Outcome::kRun: return -1;
    case Outcome::kHelp: std::fputs(usage.c_str(), out); return Written(out, "the help", err);
    case Outcome::kVersion:
      std::fprintf(out, "%s\n", version.c_str());
      return Written(out, "the version", err);
    case Outcome::kUsageError: break;
  }
  std::fprintf(err, "%s: %s (try '%s --help')\n", program_.c_str(), error.c_str(),
               program_.c_str());
  return kUsageStatus;
}

}  // namespace mrl
