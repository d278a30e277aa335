/*
 * Rehearses an import and reports what stands in its way. RunCheck decides the layout, makes a
 * private directory, drives the session through its run and exit chain, and only then reads the
 * session's state and recorder to look for traps. The trap search gets pointers into the session,
 * which therefore has to live until the search is over. The text gathers in one buffer that is
 * converted once for output, and after a finished rehearsal the status follows from the trap list
 * alone.
 */
#include "import/morlend_check.h"

#include <unistd.h>

#include <map>
#include <sstream>

#include "import/archive_step.h"
#include "import/failure_line.h"
#include "import/import_session.h"
#include "import/morlend_arguments.h"
#include "import/trap_checks.h"
#include "screen/color_codes.h"
#include "screen/screen_helpers.h"
#include "screen/text_encoding.h"

namespace mrl {
namespace {

// A directory of the check's own, outside the BBS tree, for the archivers'
// FILE_ID.DIZ and the run's log; removed with what it holds.
class PrivateDirectory {
 public:
  // Tries up to 100 names, each with a fresh serial, so two checks in one process, or a leftover
  // from an equal process id, do not collide. When none can be made, path_ stays empty; the caller
  // must test path() before using it.
  PrivateDirectory(FileSystem& fs, std::string base) : fs_(fs) {
    static int serial = 0;
    if (base.empty() || base.back() != '/') base += '/';
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::string candidate = base + "morlend-check-" + std::to_string(::getpid()) + "-" +
                                    std::to_string(++serial) + "/";
      if (fs_.MakeDirectory(candidate) == 0) {
        fs_.SetPermissions(candidate, 0700);
        path_ = candidate;
      }
    }
  }
  ~PrivateDirectory() {
    // Nothing was made, so nothing is removed; with an empty path_ the names below would not
    // belong to a directory of the check's own.
    if (path_.empty()) return;
    std::vector<std::string> names;
    if (fs_.ListDirectory(path_, &names) == 0) {
      for (const std::string& name : names) fs_.Remove(path_ + name);
    }
    fs_.RemoveDirectory(path_);
  }
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

  const std::string& path() const { return path_; }

 private:
  FileSystem& fs_;
  std::string path_;
};

// Widens but never cuts: a longer value keeps its text and only shifts the columns after it.
std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// Entries the run imports twice: one listing names the same file again.
void AddListingDuplicates(const RunRecorder& recorder, std::vector<Trap>& traps) {
  for (const RecordedArea& a : recorder.areas()) {
    std::map<std::string, int> seen;
    for (const EntryEvent& e : a.entries) {
      // Counts new entries only, since || stops before the increment for other verdicts. Comparing
      // with exactly 2 gives one trap per name: three new lines for FOO.ZIP count 1, 2, 3 and
      // report at the second.
      if (e.verdict != EntryVerdict::kNew || ++seen[e.entry_name] != 2) continue;
      traps.push_back(
          {"duplicate-in-listing",
           "Listing " + a.area.listing + " of area " + std::to_string(a.area.number) + " \"" +
               WithoutCodes(a.area.record.AreaName()) + "\" names " +
               DisplayEntryName(e.entry_name) +
               " more than once: a run imports it once for each line. Remove the extra lines."});
    }
  }
}

std::string FailureTrapText(uint16_t code, ErrorLocation where, const std::string& file) {
  if (code == dos::kCtrlBreak)
    return "The check was stopped by Ctrl-Break before it had read everything.";
  std::string text = "A run would end with run-time error " + std::to_string(code) + " at " +
                     FormatLocation(where) + " (" + (file.empty() ? "" : file + ": ") +
                     FailureCause(code) + "): ";
  switch (code) {
    case dos::kFileNotFound: return text + "create it or correct the path that names it.";
    case dos::kPathNotFound: return text + "correct the path, or map its drive with --drive.";
    case dos::kAccessDenied:
      return text + "make it writable, or set the area's CD-ROM flag for a read-only medium.";
    case dos::kReadPastEnd:
      return text + "it is shorter than one record; restore it from a backup.";
    // Can point upward because RunCheck appends this trap last.
    default: return text + "see the traps above.";
  }
}

}  // namespace

void PrintCheckAreas(const RunRecorder& recorder, std::ostream& out) {
  for (const RecordedArea& a : recorder.areas()) {
    out << "Area " << a.area.number << ": " << WithoutCodes(a.area.record.AreaName())
        << (a.area.record.IsCdRom() ? "  [CD-ROM]" : "") << "\n";
    out << "  " << a.area.dir_file << ", listing " << a.area.listing << "\n";
    // An outcome that is not set does not match here; such an area goes on to its entries, and its
    // closing line says that the run ends there.
    if (a.outcome == AreaOutcome::kNoListing) {
      out << "  No files: "
          << (a.area.record.IsCdRom() ? "a CD-ROM area already imported" : "no listing") << "\n";
      continue;
    }
    for (const EntryEvent& e : a.entries) {
      out << "  " << Padded(VerdictName(e.verdict), 10) << " ";
      if (e.verdict == EntryVerdict::kNew) {
        out << Padded(DisplayEntryName(e.entry_name), 12) << "  "
            << Padded(SourceName(e.source), 11) << "  " << e.description;
        if (e.archiver) out << "\n             archiver: " << ArchiverOutcomeText(*e.archiver);
      } else {
        out << DisplayEntryName(e.entry_name);
      }
      out << "\n";
    }
    out << "  " << a.Count(EntryVerdict::kNew) << " new, " << a.Count(EntryVerdict::kDuplicate)
        << " duplicate(s), " << a.Count(EntryVerdict::kMissing) << " missing"
        << (a.outcome ? "" : "; the run ends here") << "\n";
  }
}

int RunCheck(Dos& dos, const std::vector<std::string>& arguments, const MorlendOptions& options,
             const HostContext& host) {
  std::ostringstream out;  // code page 437, like the texts it shows
  const LayoutDecision layout = DecideRunLayout(dos, options);
  if (layout.refused()) {
    host.Err() << "morlend: " << layout.refusal << "\n";
    return 1;
  }
  // Declared ahead of the session, so it is destroyed after it: the directory goes only when the
  // session no longer exists.
  PrivateDirectory scratch(dos.fs(), host.scratch_base);
  if (scratch.path().empty()) {
    host.Err() << "morlend: cannot make a private directory in " << host.scratch_base
               << " for the check\n";
    return 1;
  }
  Console console;  // the run's screen, shown nowhere
  ImportSession session(dos, console, options, host, *layout.layout, true, scratch.path());
  const SessionEnd end = session.Run(arguments);
  // The returned status is dropped: the check's own comes from the traps, and a failure enters
  // them below through end.failure.
  session.RunExitChain(end);
  const ExitState& failure = end.failure;
  const RunState& state = session.state();
  const RunRecorder& recorder = session.recorder();

  TrapScope scope;
  scope.uid = host.uid;
  scope.groups = host.groups;
  scope.front_end_dirs = host.front_end_dirs;
  scope.listing_name = state.ListingName;
  scope.extended_needed = recorder.ExtendedNeeded();
  scope.areas = &recorder.areas();
  scope.layout = &session.layout();
  std::vector<Trap> traps;
  // After a Ctrl-Break the tree is not searched. Duplicates are still looked for among the entries
  // recorded so far, and the stop itself becomes a run-fails trap.
  if (failure.code != dos::kCtrlBreak) traps = FindTreeTraps(dos, scope);
  AddListingDuplicates(recorder, traps);
  if (failure.code != 0) {
    traps.push_back({"run-fails", FailureTrapText(failure.code, failure.where, end.failed_file)});
  }

  out << "Morlend check of " << session.start().directory << ": listing " << state.ListingName
      << ", uploader " << UploaderNumberFrom(state.UploaderArgument) << "; nothing is written.\n";
  out << "Layout: " << LayoutTitle(session.layout()) << "\n";
  PrintCheckAreas(recorder, out);
  out << "A run would import " << state.UploadedCount << " file(s), with " << state.DuplicateCount
      << " duplicate(s) and " << recorder.Count(EntryVerdict::kMissing) << " missing.\n";
  if (traps.empty()) out << "No traps found.\n";
  for (const Trap& t : traps) out << "Trap: " << t.text << "\n";
  // The conversion takes the whole buffer, so text sent to host.Out() directly would skip it.
  host.Out() << Cp437ToCharset(out.str(), host.charset) << std::flush;

  session.WriteReport(end, traps);
  return traps.empty() ? 0 : 1;
}

}  // namespace mrl
