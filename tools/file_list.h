// What each file area of a BBS holds, printed as a BBS file list would
// show it: mrllist's work, here so tests can run it in-process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "bbsfiles/entry_record.h"
#include "bbsfiles/file_area_record.h"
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
// Either is written entry by entry; after a failure midway, what was written
// stays and the status is 1.
enum class ListFormat { kText, kJson };
// The records are read in the tree's layout, told as MORLEND tells it
// (`named` gives it instead); a tree of no known layout is an error.
int ListFiles(Dos& dos, const std::vector<std::string>& areas, std::ostream& out, std::ostream& err,
              ListFormat format = ListFormat::kText, const Layout* named = nullptr);

// The cause of a DOS failure number, as mrllist's messages give it.
std::string ListErrorText(uint16_t code);

// What an export is handed of each selected area, in FBASES.DAT's order,
// and of each of its entries, in the .DIR file's order.
class EntrySink {
 public:
  virtual ~EntrySink() = default;
  // note: why the area's .DIR file could not be read; empty when it was,
  // or when it does not exist yet (an area without entries).
  virtual void BeginArea(int number, const FileAreaRecord& area, const std::string& note) = 0;
  // date: as the BBS shows it. extended: the lines the layout stores, empty
  // ones kept; none, with a note saying why, when they cannot be read.
  virtual void Entry(const EntryRecord& entry, const std::string& date,
                     const std::vector<std::string>& extended, const std::string& note) = 0;
  // note: bytes after the .DIR file's last whole record; empty when none.
  virtual void EndArea(const std::string& note) = 0;
};

// The selected areas' entries read as ListFiles reads them, handed to sink;
// areas, layout and errors as for ListFiles. The entries are read one at a
// time, so an area of any size takes no more memory than one entry.
int VisitEntries(Dos& dos, const std::vector<std::string>& areas, EntrySink& sink,
                 std::ostream& err, const Layout* named = nullptr);

}  // namespace mrl
