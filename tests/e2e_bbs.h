// The BBS trees the end-to-end tests run MORLEND on, and the wait for a
// run to be under way before it is signalled.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bbsfiles/layout.h"
#include "testing/family_reader.h"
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

// The project's layout of the reader's family.
const Layout& LayoutFor(family::Family f);
// Whether the family keeps extended text in EXTENDED.DAT records (else in
// each area's .EXT).
bool RecordStore(family::Family f);
// Where the family keeps an area's extended text.
std::filesystem::path ExtendedStore(family::Family f, const BbsTree& tree, const AreaSpec& area);
// The area's entries as that version of the BBS reads them.
std::vector<family::DirEntry> ReadArea(family::Family f, const BbsTree& tree, const AreaSpec& area);
// The areas of FBASES.DAT as specs, in order.
std::vector<AreaSpec> AreasOf(family::Family f, const BbsTree& tree);

}  // namespace mrl
