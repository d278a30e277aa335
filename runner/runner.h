// runner/: starting the outside archivers.
//   program_runner.h  InitRunner, RunProgram, ShutdownRunner, UseExpandedMemory
//   process_launcher.h ProcessLauncher, SpawnLauncher (posix_spawn, no shell)
#pragma once

#include "runner/process_launcher.h"
#include "runner/program_runner.h"
