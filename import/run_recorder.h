// Keeps what a run told its observer: each area it opened, each entry's
// verdict and stored text, and how each area ended. The report and the
// check are both made from it.
#pragma once

#include <optional>
#include <vector>

#include "import/run_observer.h"

namespace mrl {

struct RecordedArea {
  AreaEvent area;
  std::vector<EntryEvent> entries;
  // None when the run ended inside the area.
  std::optional<AreaOutcome> outcome;

  int Count(EntryVerdict verdict) const;
};

class RunRecorder : public RunObserver {
 public:
  void AreaStarted(const AreaEvent& area) override;
  void EntryDone(const EntryEvent& entry) override;
  void AreaEnded(AreaOutcome outcome) override;

  const std::vector<RecordedArea>& areas() const { return areas_; }
  int Count(EntryVerdict verdict) const;
  // Some new entry gets an extended record (EXTENDED.DAT is written).
  bool ExtendedNeeded() const;

 private:
  std::vector<RecordedArea> areas_;
};

}  // namespace mrl
