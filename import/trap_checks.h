// The traps a check looks for in a BBS tree before a run: paths that name
// nothing on this host, archivers that cannot run here, listings the run
// would misread, files the run could not write, and files a root run would
// leave the BBS's own user unable to write. Everything is read, nothing is
// written; each trap is one line saying what was found and what to do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bbsfiles/layout.h"
#include "import/run_recorder.h"
#include "runtime/dos.h"

namespace mrl {

struct Trap {
  std::string kind;  // a short key, see report/SCHEMA.md
  std::string text;  // one line: what was found, then what to do
  // A trap in a listing: the listing and the lines it concerns (1-based).
  std::string listing{};
  std::vector<int> lines{};
};

struct TrapScope {
  std::string listing_name = "FILES.BBS";
  // Who runs: 0 is root, for whom only the read-only rule of the DOS layer
  // stops a write; others need the host's write permission too.
  uint32_t uid = 0;
  std::vector<uint32_t> groups;
  // Host directories holding the installation's own ARJ.EXE, PKUNZIP.EXE
  // and LHA.EXE, the first that holds one is offered in its place.
  std::vector<std::string> front_end_dirs;
  // From the check's run: some new entry gets an extended record.
  bool extended_needed = false;
  // From the check's run: each area's listing as the run read it, entry by
  // entry, so a listing's traps tell what the run does with each line.
  const std::vector<RecordedArea>* areas = nullptr;
  // The tree's record layout.
  const Layout* layout = &PreLayout();
};

// The traps of the tree in the current directory (RENEGADE.DAT there);
// a tree whose system records cannot be read gives none (the run's own
// failure says why).
std::vector<Trap> FindTreeTraps(Dos& dos, const TrapScope& scope);

}  // namespace mrl
