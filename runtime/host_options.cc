#include "runtime/host_options.h"

namespace mrl {

bool TakeHostOptions(std::vector<std::string>& arguments, HostOptions* options,
                     std::string* error) {
  std::vector<std::string> rest;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg == "--help") {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else if (arg == "--drive" || arg.rfind("--drive=", 0) == 0) {
      std::string value;
      if (arg == "--drive") {
        if (i + 1 >= arguments.size()) {
          *error = "--drive needs a value of the form L=DIR";
          return false;
        }
        value = arguments[++i];
      } else {
        value = arg.substr(8);
      }
      if (!options->drives.MapOption(value)) {
        *error = "bad --drive value \"" + value + "\": expected L=DIR, L a drive letter";
        return false;
      }
    } else {
      rest.push_back(arg);
    }
  }
  arguments = std::move(rest);
  return true;
}

}  // namespace mrl
