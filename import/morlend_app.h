// MORLEND put together: the run and its exit chain. The
// program's main only supplies the host; tests supply their own.
#pragma once

#include <string>
#include <vector>

#include "runtime/dos.h"
#include "runtime/host_options.h"
#include "screen/console.h"

namespace mrl {

std::string MorlendUsage();

// One whole run on the given host; returns the process exit status.
int RunMorlend(Dos& dos, Console& console, const std::vector<std::string>& arguments);

}  // namespace mrl
