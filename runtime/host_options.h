// The host options every program takes before its own arguments:
// --drive L=DIR (repeatable, also --drive=L=DIR), --help and --version.
#pragma once

#include <string>
#include <vector>

#include "runtime/dos.h"

namespace mrl {

struct HostOptions {
  DriveMap drives;
  bool help = false;
  bool version = false;
};

// Takes the host options out of the arguments, leaving the program's own.
// False with a message for a bad option.
bool TakeHostOptions(std::vector<std::string>& arguments, HostOptions* options,
                     std::string* error);

}  // namespace mrl
