// MORLEND's run state, owned by the run driver for the whole run and
// worked on in place by the listing reader, the entry builder, the archive
// step and the exit report.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bbsfiles/entry_record.h"
#include "bbsfiles/extended_record.h"
#include "bbsfiles/file_area_record.h"
#include "bbsfiles/general_record.h"
#include "bbsfiles/scheme_record.h"
#include "config/config_record.h"
#include "runtime/record_file.h"
#include "runtime/text_file.h"

namespace mrl {

inline constexpr char kDefaultListingName[] = "FILES.BBS";

struct RunState {
  // From the command line.
  std::string ListingName = kDefaultListingName;
  std::string UploaderArgument;  // the first argument as given, "" when none
  bool RunnerReady = false;

  std::string CurrentFileName;
  ConfigRecord Config;
  GeneralRecord General;
  SchemeRecord Scheme;
  FileAreaRecord Area;  // the last one read; empty before the first
  int AreaNumber = 0;   // its place in FBASES.DAT, 1 for the first

  // Receives every .DIR record read and is then filled in for each new
  // entry, so bytes nobody sets carry over as the BBS expects.
  EntryRecord Entry;
  ExtendedRecord Extended;

  // Per area: every name the .DIR file holds, for the duplicate test of
  // each listed name, and whether it is empty or its first name blank.
  std::unordered_set<std::string> KnownNames;
  bool FirstKnownBlank = true;
  int AreaRow = 1;
  // The counts are wide enough for any listing: a 16-bit count would show
  // 90 000 imports as 24464.
  uint64_t AreaCount = 0;

  uint64_t UploadedCount = 0;
  uint64_t DuplicateCount = 0;

  // Listing reader state.
  uint8_t CarriedChar = 0;
  bool LastWasMissing = false;

  // One listing entry.
  std::string NameField;
  std::string EntryName;
  std::string DescriptionText;
  std::string Description;
  std::array<std::string, 4> ExtLine;
  // Lines 5 on, where the layout's extended store holds more than four.
  std::vector<std::string> ExtLineMore;
  bool ExtendedMark = false;
  // The archive step read a FILE_ID.DIZ (a search that found none leaves
  // the listing's description and this clear).
  bool DizFound = false;
  // Where the entry stands in the listing: its line, the bytes of that
  // line, whether it starts indented (blanks before text that is no
  // continuation marker), and the TextLoss bits of what it cannot keep.
  int EntryLine = 0;
  uint64_t EntryStart = 0;
  uint64_t EntryEnd = 0;
  bool EntryIndented = false;
  uint8_t TextLost = 0;
  // The byte ranges of the area's missing entries in its listing, in order.
  std::vector<std::pair<uint64_t, uint64_t>> MissingLines;

  // Files open across calls.
  std::unique_ptr<RecordFile> FileBases;  // FBASES.DAT
  std::unique_ptr<RecordFile> DirFile;    // the area's .DIR
  std::unique_ptr<TextReader> Listing;
  // Opened and closed per entry on DOS; held here while the run holds the
  // BBS, as nothing of ours writes them meanwhile.
  std::unique_ptr<RecordFile> Upload;         // from its existence test to its entry's end
  std::unique_ptr<RecordFile> Users;          // USERS.DAT, to the run's end
  std::unique_ptr<RecordFile> ExtendedStore;  // EXTENDED.DAT to the run's end, a .EXT to the area's

  // Extended line i (0-based) of the ExtLineCount() the layout holds.
  size_t ExtLineCount() const { return ExtLine.size() + ExtLineMore.size(); }
  std::string& ExtLineAt(size_t i) {
    return i < ExtLine.size() ? ExtLine[i] : ExtLineMore[i - ExtLine.size()];
  }
  const std::string& ExtLineAt(size_t i) const {
    return i < ExtLine.size() ? ExtLine[i] : ExtLineMore[i - ExtLine.size()];
  }
  // The records in the layout's sizes, empty, and room for its lines.
  void UseLayout(const Layout& layout);
};

// "12 file(s) uploaded and 3 duplicate(s)."
std::string RunSummary(const RunState& state);

// Work directory from TempPath: its last character replaced by "1\", kept
// to 40 characters (C:\BBS\TEMP\ gives C:\BBS\TEMP1\; empty gives 1\).
std::string WorkDirectoryFrom(const std::string& temp_path);

}  // namespace mrl
