// MORLEND put together: host options, the run, the exit chain. The
// program's main only supplies the host; tests supply their own.
#pragma once

#include <string>
#include <vector>

#include "runtime/dos.h"
#include "screen/console.h"

namespace mrl {

struct HostOptions {
  DriveMap drives;
  bool help = false;
  bool version = false;
};

// Takes --drive L=DIR (or --drive=L=DIR), --help and --version out of the
// arguments, leaving MORLEND's own. False with a message for a bad option.
bool TakeHostOptions(std::vector<std::string>& arguments, HostOptions* options,
                     std::string* error);

std::string MorlendUsage();

// One whole run on the given host; returns the process exit status.
int RunMorlend(Dos& dos, Console& console, const std::vector<std::string>& arguments);

}  // namespace mrl
