// The host options every program takes: --drive L=DIR (repeatable), the
// DOS drive letter L naming host directory DIR, which must exist.
#pragma once

#include "runtime/command_line.h"
#include "runtime/dos.h"
#include "runtime/file_system.h"

namespace mrl {

struct HostOptions {
  DriveMap drives;
};

// Adds --drive to the table; the directory is looked up through fs.
void AddHostOptions(CommandLine& command_line, HostOptions* options, FileSystem& fs);

}  // namespace mrl
