// What a MORLEND run is given: the flags of its command line, and the host
// it runs on. Both the run and the check are assembled from these alone.
#pragma once

#include <cstdint>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "bbsfiles/layout.h"
#include "runner/process_launcher.h"
#include "runtime/file_system.h"
#include "screen/text_encoding.h"

namespace mrl {

// MORLEND's own flags, as parsed; nothing of the host.
struct MorlendOptions {
  // A run whose report shows a failure exits with its number (FailureStatus).
  bool exit_status = false;
  // Nothing on stdout unless the run fails (the caller holds the output back).
  bool quiet = false;
  // --check: what a run would do and the traps it would meet; nothing is
  // written in the BBS tree and the console stays untouched.
  bool check = false;
  // --report FILE: the JSON report, written at every end (host path).
  std::string report;
  // The time bound of every archiver run.
  int archiver_timeout_seconds = kDefaultTimeLimitSeconds;
  // --layout NAME: the BBS's record layout, for a tree whose files do not
  // tell it; none to tell it from the files.
  const Layout* layout = nullptr;
};

// The host around the run: where its lines go, who runs it, where it may
// make a directory of its own.
struct HostContext {
  std::ostream* out = nullptr;       // the check's lines, a report on "-"; stdout when null
  std::ostream* err = nullptr;       // a report that cannot be written; stderr when null
  Charset charset = Charset::kUtf8;  // the check's lines are in it
  // Who runs: 0 is root. The check tells from it what the run could write.
  uint32_t uid = 0;
  std::vector<uint32_t> groups;
  // Host directories holding the installation's own front-ends.
  std::vector<std::string> front_end_dirs;
  // Where the check makes its private directory (TMPDIR).
  std::string scratch_base = "/tmp";
  // The report's pipe or device, opened before a change of user (or null).
  HostFile* report_stream = nullptr;
  std::vector<std::string> command_line;  // as started, for the report

  std::ostream& Out() const { return out ? *out : std::cout; }
  std::ostream& Err() const { return err ? *err : std::cerr; }
};

}  // namespace mrl
