/*
 * Stores the events of a run as a list of areas with their entries, and turns the event enums into
 * the words that reports show. Events must come in order, an area's start, its entries, then its
 * end, because entries and outcomes go to the area started last. Counts are worked out from the
 * stored entries on demand, so there is no separate tally to keep in step.
 */
#include "import/run_recorder.h"

namespace mrl {

const char* VerdictName(EntryVerdict verdict) {
  switch (verdict) {
    case EntryVerdict::kNew: return "new";
    case EntryVerdict::kDuplicate: return "duplicate";
    case EntryVerdict::kMissing: return "missing";
    case EntryVerdict::kItself: return "itself";
  }
  // Reached only by a value outside the enum. Leaving out a default case lets the compiler warn
  // when a new verdict has no name.
  return "";
}

std::vector<std::string> TextLossNames(uint8_t bits) {
  static const std::pair<uint8_t, const char*> kNames[] = {
      {kLineOver255, "line-over-255"},
      {kSplitRest, "split-rest"},
      {kContinuationOverSplit, "continuation-over-split"},
      {kContinuationOver50, "continuation-over-50"},
      {kContinuationExtra, "continuation-extra"}};
  std::vector<std::string> names;
  // Table order is output order: bits 5 (1 + 4) gives line-over-255, then continuation-over-split.
  // A bit without a row is ignored.
  for (const auto& [bit, name] : kNames) {
    if ((bits & bit) != 0) names.push_back(name);
  }
  return names;
}

const char* SourceName(TextSource source) {
  return source == TextSource::kFileId ? "FILE_ID.DIZ" : "listing";
}

const char* ArchiverEndName(ArchiverEnd end) {
  switch (end) {
    case ArchiverEnd::kNoFileId: return "no-file-id";
    case ArchiverEnd::kFileIdTaken: return "file-id-taken";
    case ArchiverEnd::kNotStarted: return "not-started";
    case ArchiverEnd::kTimedOut: return "timed-out";
    case ArchiverEnd::kSignalled: return "signal";
    case ArchiverEnd::kExitStatus: return "exit-status";
  }
  return "";
}

std::string ArchiverOutcomeText(const ArchiverOutcome& outcome) {
  const std::string number = std::to_string(outcome.number);
  switch (outcome.end) {
    case ArchiverEnd::kNoFileId: return "ran, no FILE_ID.DIZ";
    case ArchiverEnd::kFileIdTaken: return "ran, FILE_ID.DIZ taken";
    case ArchiverEnd::kNotStarted: return "failed to start (run-time error " + number + ")";
    case ArchiverEnd::kTimedOut: return "ended by the time bound";
    case ArchiverEnd::kSignalled: return "ended by signal " + number;
    case ArchiverEnd::kExitStatus:
      return "exit status " + number + (outcome.file_id_taken ? ", FILE_ID.DIZ taken" : "");
  }
  return "";
}

int RecordedArea::Count(EntryVerdict verdict) const {
  int n = 0;
  for (const EntryEvent& e : entries) n += e.verdict == verdict ? 1 : 0;
  return n;
}

// The outcome starts as none and stays so if the run stops before AreaEnded; the report shows that
// as "failed".
void RunRecorder::AreaStarted(const AreaEvent& area) { areas_.push_back({area, {}, std::nullopt}); }

void RunRecorder::EntryDone(const EntryEvent& entry) {
  // An entry that comes before the first area is dropped, since back() on an empty vector is
  // undefined.
  if (!areas_.empty()) areas_.back().entries.push_back(entry);
}

void RunRecorder::AreaEnded(AreaOutcome outcome) {
  if (!areas_.empty()) areas_.back().outcome = outcome;
}

int RunRecorder::Count(EntryVerdict verdict) const {
  int n = 0;
  for (const RecordedArea& a : areas_) n += a.Count(verdict);
  return n;
}

// Stops at the first match. A description from FILE_ID.DIZ counts even when the entry has no
// extended lines; entries that are not new do not count, whatever they hold.
bool RunRecorder::ExtendedNeeded() const {
  for (const RecordedArea& a : areas_) {
    for (const EntryEvent& e : a.entries) {
      if (e.verdict == EntryVerdict::kNew &&
          (!e.extended.empty() || e.source == TextSource::kFileId))
        return true;
    }
  }
  return false;
}

}  // namespace mrl
