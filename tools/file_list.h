// What each file area of a BBS holds, printed as a BBS file list would
// show it: mrllist's work, here so tests can run it in-process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "bbsfiles/layout.h"
#include "runtime/dos.h"

namespace mrl {

// Runs in the BBS main directory: reads RENEGADE.DAT there, then FBASES.DAT,
// each area's .DIR file (in its download path with flag 04h) and the
// extended text (EXTENDED.DAT in DataPath, or the area's .EXT), all
// through dos.
// areas selects by number (1 = the first record of FBASES.DAT) or by
// AreaFileName, ignoring case; empty lists every area. Returns 0, or 1
// after a message on err when a system file cannot be read or a selected
// area does not exist. A missing .DIR file, a partial record and an
// extended pointer that names no record are noted in the list.
// kJson writes one JSON document instead (its fields: report/SCHEMA.md).
enum class ListFormat { kText, kJson };
// The records are read in the tree's layout, told as MORLEND tells it
// (`named` gives it instead); a tree of no known layout is an error.
int ListFiles(Dos& dos, const std::vector<std::string>& areas, std::ostream& out, std::ostream& err,
              ListFormat format = ListFormat::kText, const Layout* named = nullptr);

}  // namespace mrl
