/*
 * Walks an archive once and writes the members whose base names match a request, under the
 * requested names. The constructor turns the requests into wanted_; Run then pulls headers through
 * NextHeader, lets TargetsFor pick the requests a member answers, and has ExtractTo read the data
 * once and write it for each of them. header_ carries the current member between these steps, so
 * ExtractTo must finish before NextHeader runs again. Problems are collected in the caller's
 * result, and the scan goes on unless the reader fails fatally, time runs out or the entry limit
 * is passed.
 */
#include "archivers/archive_scan.h"

#include "archivers/member_name.h"
#include "archivers/output_file.h"

namespace mrl {

namespace {

// Enough lines to tell a SysOp what went wrong without flooding the
// terminal on an archive made of broken entries.
constexpr size_t kMaxMessages = 40;

}  // namespace

ArchiveScan::ArchiveScan(MemberReader& reader, int dest_fd, const std::vector<std::string>& names,
                         const ExtractLimits& limits, bool overwrite, ExtractResult& result)
    : reader_(reader), dest_fd_(dest_fd), limits_(limits), overwrite_(overwrite), result_(result) {
  TakeNames(names);
}

void ArchiveScan::Add(const std::string& text) {
  if (result_.messages.size() < kMaxMessages) {
    // The first 40 messages are stored; the 41st call adds the suppression notice, which lifts the
    // size to 41, so later calls match neither branch and the notice appears once.
    result_.messages.push_back(text);
  } else if (result_.messages.size() == kMaxMessages) {
    result_.messages.push_back("further messages suppressed");
  }
}

void ArchiveScan::Fail(const std::string& text) {
  result_.failed = true;
  Add(text);
}

void ArchiveScan::TakeNames(const std::vector<std::string>& names) {
  for (const std::string& requested : names) {
    if (IsIgnoredRequest(requested)) continue;
    const std::string output = OutputNameFor(requested);
    if (output.empty()) {
      Fail("ignored name \"" + requested + "\": not a plain file name");
      continue;
    }
    // A name requested twice is kept once; otherwise one member would be written twice to the same
    // output.
    bool seen = false;
    for (const Wanted& w : wanted_) seen = seen || w.name == output;
    if (!seen) wanted_.push_back({output});
  }
}

void ArchiveScan::Run() {
  if (wanted_.empty()) {
    Fail("no file names to extract");
    return;
  }
  while (NextHeader()) {
    // The pointers lead into wanted_, which must not grow during the scan: a push_back could move
    // its elements.
    const std::vector<Wanted*> targets = TargetsFor(MemberBaseName(header_.stored));
    if (!targets.empty()) ExtractTo(targets);
  }
}

bool ArchiveScan::NextHeader() {
  while (!stop_) {
    // Starting from a blank header keeps fields of the previous member from leaking into this one.
    header_ = MemberHeader();
    const HeaderStatus status = reader_.Next(header_);
    if (status == HeaderStatus::kEnd) return false;
    // Tested before kFatal, because a read refused at the deadline can look like damage to the
    // reader.
    if (reader_.TimedOut()) {
      Fail("gave up: time limit reached");
      return false;
    }
    if (status == HeaderStatus::kFatal) {
      Fail("damaged archive: " + reader_.ErrorText());
      return false;
    }
    // Damaged and unmatchable entries count too, so an archive full of them still ends. With a
    // limit of 3, the fourth header stops the scan.
    if (++headers_ > limits_.max_headers) {
      Fail("gave up after " + std::to_string(limits_.max_headers) + " entries");
      return false;
    }
    if (status == HeaderStatus::kDamaged) {
      Fail("damaged entry skipped: " + reader_.ErrorText());
      continue;
    }
    if (IsMatchableBaseName(MemberBaseName(header_.stored))) return true;
  }
  return false;
}

std::vector<ArchiveScan::Wanted*> ArchiveScan::TargetsFor(std::string_view base) {
  std::vector<Wanted*> targets;
  for (Wanted& w : wanted_) {
    if (!SameNameIgnoringCase(base, w.name)) continue;
    if (w.done) {
      Add("skipped " + header_.stored + ": " + w.name + " already extracted");
    } else {
      targets.push_back(&w);
    }
  }
  return targets;
}

void ArchiveScan::ExtractTo(const std::vector<Wanted*>& targets) {
  const std::string& stored = header_.stored;
  if (!header_.regular) {
    Add("skipped " + stored + ": not a regular file");
    return;
  }
  if (header_.encrypted) {
    Fail("skipped " + stored + ": encrypted");
    return;
  }
  std::string data;
  bool cut = false;
  const DataStatus status = reader_.ReadData(limits_.max_member_bytes, &data, &cut);
  // The targets stay not done after a failed read, so a later member of the same name can still
  // supply the file.
  if (status != DataStatus::kOk) {
    const char* what =
        status == DataStatus::kUnsupported ? "unsupported member " : "damaged member ";
    Fail(what + stored + ": " + reader_.ErrorText());
    if (status == DataStatus::kFatal || reader_.TimedOut()) {
      if (reader_.TimedOut()) Fail("gave up: time limit reached");
      stop_ = true;
    }
    return;
  }
  if (cut) {
    Add(stored + ": only the first " + std::to_string(limits_.max_member_bytes) + " bytes kept");
  }
  for (Wanted* w : targets) {
    w->done = true;  // a refused write is not retried with a later member
    std::string error;
    switch (WriteOutput(dest_fd_, w->name, data, overwrite_, &error)) {
      case WriteOutcome::kWritten: result_.written.push_back(w->name); break;
      case WriteOutcome::kKept: Add("not overwritten: " + w->name + " exists"); break;
      case WriteOutcome::kRefused: Fail(error); break;
    }
  }
}

}  // namespace mrl
