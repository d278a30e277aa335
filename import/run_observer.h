// What a run tells about itself as it goes: the areas it opens, each
// listing entry's verdict and the entry as it is stored, and how it ends.
// The report and the check both listen; a plain run has no listener.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bbsfiles/file_area_record.h"
#include "runtime/error.h"

namespace mrl {

// kItself: the entry names the listing it stands in, which is not imported.
enum class EntryVerdict { kNew, kDuplicate, kMissing, kItself };
enum class TextSource { kListing, kFileId };

// Listing text an entry cannot keep, one bit for each way it is lost.
enum TextLoss : uint8_t {
  kLineOver255 = 1,            // the description line past its 255th character
  kSplitRest = 2,              // the split's rest beyond the last extended line
  kContinuationOverSplit = 4,  // split pieces that continuation lines replace
  kContinuationOver50 = 8,     // a continuation line past its 50th character
  kContinuationExtra = 16,     // continuation lines beyond the last extended line
};

// How an upload's archiver ended.
enum class ArchiverEnd {
  kNoFileId,     // ran and ended with status 0, leaving no FILE_ID.DIZ
  kFileIdTaken,  // ran and ended with status 0; its FILE_ID.DIZ was taken
  kNotStarted,   // could not be started (number: the DOS error)
  kTimedOut,     // ended by the time bound
  kSignalled,    // ended by a signal (number: the signal)
  kExitStatus,   // ended with a status other than 0 (number: the status)
};
struct ArchiverOutcome {
  ArchiverEnd end = ArchiverEnd::kNoFileId;
  int number = 0;
  bool file_id_taken = false;  // a FILE_ID.DIZ it left became the description
};

struct EntryEvent {
  EntryVerdict verdict = EntryVerdict::kNew;
  std::string name_field;        // the listing's name column as read
  std::string entry_name;        // the padded .DIR form
  std::optional<uint32_t> size;  // new entries: the upload's size
  // New entries: what the .DIR record and EXTENDED.DAT get (code page 437);
  // extended is empty when the entry points to no extended record.
  std::string description;
  std::vector<std::string> extended;
  TextSource source = TextSource::kListing;
  // Its place in the listing: the line, whether it starts indented, and the
  // TextLoss bits of the listing text it does not keep.
  int line = 0;
  bool indented = false;
  uint8_t text_lost = 0;
  // New entries of an archive upload with the search on: its archiver's end.
  std::optional<ArchiverOutcome> archiver;

  // A duplicate or a missing file: nothing measured or stored.
  static EntryEvent Skipped(EntryVerdict verdict, std::string name_field, std::string entry_name) {
    EntryEvent e;
    e.verdict = verdict;
    e.name_field = std::move(name_field);
    e.entry_name = std::move(entry_name);
    return e;
  }
};

struct AreaEvent {
  int number = 0;  // 1 = the first record of FBASES.DAT
  FileAreaRecord record;
  std::string dir_file;  // DataPath + AreaFileName + ".DIR"
  std::string listing;   // DownloadPath + ListingName
};

// "imported": the listing was read; "no files": nothing was read.
enum class AreaOutcome { kImported, kNoListing };

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void AreaStarted(const AreaEvent& /*area*/) {}
  virtual void EntryDone(const EntryEvent& /*entry*/) {}
  virtual void AreaEnded(AreaOutcome /*outcome*/) {}
};

const char* VerdictName(EntryVerdict verdict);  // "new", "duplicate", "missing", "itself"
const char* SourceName(TextSource source);      // "listing", "FILE_ID.DIZ"
// The keys of the bits set, in bit order ("line-over-255", ...).
std::vector<std::string> TextLossNames(uint8_t bits);
// "no-file-id", "file-id-taken", "not-started", "timed-out", "signal", "exit-status"
const char* ArchiverEndName(ArchiverEnd end);
// For the check: "ran, no FILE_ID.DIZ", "ran, FILE_ID.DIZ taken", "failed to
// start (run-time error 2)", "ended by the time bound", "ended by signal 9",
// "exit status 3" (with ", FILE_ID.DIZ taken" when one was).
std::string ArchiverOutcomeText(const ArchiverOutcome& outcome);

}  // namespace mrl
