// An area's records written back out as text: the area's FILES.BBS, which
// the import reads back to the same entries, and an ALLFILES list of every
// area for callers to download. Both are code page 437 with CR LF line
// ends, written entry by entry as VisitEntries hands them over.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/dos.h"
#include "tools/file_list.h"

namespace mrl {

// The listing the import reads: each entry's name in the 12-character
// column, a blank, its description; then one line for each extended line
// up to the last that holds text (empty ones between kept), 13 blanks, the
// marker and a blank before the text. A description that is blank gives
// the name alone. CR, LF and Ctrl-Z inside a text are written as blanks, as
// a line could not hold them.
class FilesBbsWriter : public EntrySink {
 public:
  // marker: MORLEND.CFG's ExtDescChar. err takes one line for each entry
  // that is left out or written without its extended lines.
  FilesBbsWriter(std::ostream& out, std::ostream& err, char marker);

  void BeginArea(int number, const FileAreaRecord& area, const std::string& note) override;
  void Entry(const EntryRecord& entry, const std::string& date,
             const std::vector<std::string>& extended, const std::string& note) override;
  void EndArea(const std::string& note) override;

  // False once anything was not written whole (each told on err).
  bool whole() const { return whole_; }

 private:
  void Fail(const std::string& what);

  std::ostream& out_;
  std::ostream& err_;
  char marker_;
  bool whole_ = true;
};

// A list of every area for callers: each area's number and name (colour
// codes left out) underlined, one line per entry (name, size in bytes, date
// as the BBS shows it, description) with its extended lines below the
// description, the area's count and bytes; after the last area, the totals
// (Finish).
class AllFilesWriter : public EntrySink {
 public:
  AllFilesWriter(std::ostream& out, std::ostream& err);

  void BeginArea(int number, const FileAreaRecord& area, const std::string& note) override;
  void Entry(const EntryRecord& entry, const std::string& date,
             const std::vector<std::string>& extended, const std::string& note) override;
  void EndArea(const std::string& note) override;
  void Finish();

  bool whole() const { return whole_; }

 private:
  std::ostream& out_;
  std::ostream& err_;
  bool whole_ = true;
  int area_number_ = 0;
  uint32_t area_files_ = 0;
  uint64_t area_bytes_ = 0;
  int areas_ = 0;
  uint64_t files_ = 0;
  uint64_t bytes_ = 0;
};

// The continuation marker (ExtDescChar) of MORLEND.CFG in the current
// directory, or the one a new MORLEND.CFG gets ("+") when there is none.
// False, after a line on err, when MORLEND.CFG cannot be read.
bool ReadListingMarker(Dos& dos, char* marker, std::ostream& err);

}  // namespace mrl
