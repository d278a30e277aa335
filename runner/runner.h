// runner/: starting the outside archivers.
//   program_runner.h  ProgramRunner: InitRunner, RunProgram, ShutdownRunner
//   process_launcher.h ProcessLauncher, SpawnLauncher (posix_spawn, no shell)
#pragma once

#include "runner/process_launcher.h"
#include "runner/program_runner.h"
