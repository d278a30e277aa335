// The BBS trees the end-to-end tests run MORLEND on, and the wait for a
// run to be under way before it is signalled.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/bbs_tree.h"

namespace mrl {

// RENEGADE.DAT with DATA\, MSGS\ and TEMP\, the default scheme, the areas
// and the SysOp "Sam Sysop"; no MORLEND.CFG.
void WriteBbsWithAreas(BbsTree& bbs, const std::vector<AreaSpec>& areas);

// A whole tree with a default MORLEND.CFG and one area "Big" (BIG.DIR, in
// FILES\): `files` uploads F00000.ZIP, F00001.ZIP, ... of size(i) bytes,
// each listed in FILES.BBS with description(i).
void WriteBigArea(BbsTree& bbs, int files, const std::function<size_t(int)>& size,
                  const std::function<std::string(int)>& description);

// Waits (up to 30 s) until the .DIR file holds `entries` records: the
// import is under way.
void WaitForEntries(const std::string& dir_file, int entries);

}  // namespace mrl
