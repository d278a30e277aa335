/*
 * Looks over a BBS tree as an import run would meet it and turns each obstacle found into a line
 * of advice. TrapFinder does this in a single pass: Run loads the system records, then calls its
 * checks in a fixed order, and they append to one shared list that keeps that order. Paths on
 * drives without a mapping are gathered while the directories are checked and reported once per
 * drive; later checks skip such paths. Listing checks join two sources, a scan of the raw bytes
 * and the entries recorded during the check's run.
 */
#include "import/trap_checks.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include "bbsfiles/file_area_record.h"
#include "bbsfiles/general_record.h"
#include "bbsfiles/record_io.h"
#include "config/config_file.h"
#include "config/config_record.h"
#include "import/listing_scan.h"
#include "import/reject_listing.h"
#include "import/run_log.h"
#include "import/run_state.h"
#include "report/report_json.h"
#include "runtime/record_file.h"
#include "screen/color_codes.h"
#include "screen/screen_helpers.h"

namespace mrl {
namespace {

// 64 MiB, the most of one listing that is held in memory. A longer listing is scanned up to this
// point only.
constexpr size_t kListingReadMax = 64u << 20;
constexpr char kDataPathWhat[] = "DataPath";

// The status means something only while error is 0, and a name can resolve without existing, so
// callers test error first and then status.exists.
struct Look {
  int error = 0;  // of the resolve; 0 when it resolved
  std::string host;
  FileStatus status;
};

// The run's own lookup of the name, with the status it found.
Look LookUp(Dos& dos, const std::string& dos_name) {
  Look look;
  look.error = dos.Resolve(dos_name, &look.host, &look.status);
  return look;
}

// The first count bytes (fewer at the end), opened for reading only, so a
// check never needs more than a run's reads.
bool ReadHead(Dos& dos, const std::string& dos_name, size_t count, std::string* out) {
  std::string host;
  if (dos.Resolve(dos_name, &host) != 0) return false;
  std::unique_ptr<HostFile> file;
  if (dos.fs().Open(host, OpenMode::kRead, &file) != 0) return false;
  // The buffer takes the full count before anything is read, so the caller must bound it; the
  // listing check passes at most kListingReadMax.
  out->assign(count, '\0');
  size_t got = 0;
  const bool ok = file->Read(out->data(), count, &got) == 0;
  file->Close();
  // Cut to what arrived: a one-byte file read with count 2 gives a one-byte string, which then
  // cannot equal "MZ". A failed read leaves the string empty.
  out->resize(ok ? got : 0);
  return ok;
}

// The records of a file as the run reads them, opened for reading only; as
// many as there are whole ones (at most max), none when it does not open.
template <class R>
std::vector<R> ReadRecords(Dos& dos, const std::string& dos_name, const R& blank, size_t max) {
  std::vector<R> records;
  // The record length is taken from blank, so blank must already be built for the tree's layout;
  // another layout's length would cut the file at the wrong offsets.
  RecordFile file(dos, dos_name, blank.bytes().size());
  if (file.TryOpenForReading() != 0) return records;
  try {
    for (uint32_t i = 0, n = file.Size(); i < n && records.size() < max; ++i) {
      R record = blank;
      ReadRecord(file, record);
      records.push_back(record);
    }
  } catch (const RunError& e) {
    // Ctrl-Break has to stop the whole check, so it passes on. Another run error only ends the
    // reading, and the records read before it are kept.
    if (e.code() == dos::kCtrlBreak) throw;
  }
  file.TryClose();
  return records;
}

// The record passed in serves as the blank and as the result. When nothing can be read it stays
// unchanged, which is how config_ keeps its defaults.
template <class R>
bool ReadFirstRecord(Dos& dos, const std::string& dos_name, R* record) {
  std::vector<R> read = ReadRecords(dos, dos_name, *record, 1);
  if (read.empty()) return false;
  *record = read.front();
  return true;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// "line 3", "lines 3 and 5", "lines 3, 5, 9 and 12 more".
std::string LinesText(const std::vector<int>& lines) {
  if (lines.size() == 1) return "line " + std::to_string(lines[0]);
  const size_t shown = lines.size() <= 3 ? lines.size() - 1 : 3;
  std::string text = "lines ";
  for (size_t k = 0; k < shown; ++k) text += (k ? ", " : "") + std::to_string(lines[k]);
  if (lines.size() <= 3) return text + " and " + std::to_string(lines.back());
  return text + " and " + std::to_string(lines.size() - shown) + " more";
}

// A name column as read, its TABs shown.
std::string Shown(const std::string& name_field) {
  std::string text;
  for (char c : name_field) text += c == '\t' ? std::string("<TAB>") : std::string(1, c);
  return text;
}

// Takes off blanks but not TABs, so a TAB at the end of a name column is still there for
// CheckEntries to find.
std::string TrimmedRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Looks at the text a run would store, the description and the extended lines. A TAB in the name
// column is a separate case, handled in CheckEntries.
bool HasTab(const EntryEvent& e) {
  if (e.description.find('\t') != std::string::npos) return true;
  return std::any_of(e.extended.begin(), e.extended.end(),
                     [](const std::string& line) { return line.find('\t') != std::string::npos; });
}

// Made for one call of Run, which moves the collected traps out at its end. It holds references to
// the Dos and the scope, so both must outlive it.
class TrapFinder {
 public:
  // general_ gets the tree's layout here, before any reading, because ReadFirstRecord takes the
  // record length from the object it fills.
  TrapFinder(Dos& dos, const TrapScope& scope)
      : dos_(dos), scope_(scope), who_{scope.uid, scope.groups}, general_(*scope.layout) {}

  std::vector<Trap> Run() {
    // The data path, the work directory and the area list all hang on this record, so without it
    // the finder stops with no traps.
    if (!ReadFirstRecord(dos_, "RENEGADE.DAT", &general_)) return {};
    // The result is ignored on purpose: when the file gives no record, the checks go on with the
    // default configuration.
    ReadFirstRecord(dos_, kConfigFileName, &config_);
    const std::string data_path = general_.DataPath();
    // File names are appended to the path as it stands, so it must end in its separator. An area
    // file that does not open gives an empty list, and the area loops below then do nothing.
    areas_ = ReadRecords(dos_, data_path + "FBASES.DAT", FileAreaRecord(*scope_.layout), SIZE_MAX);
    // With the search off, the work directory, the archivers and a leftover FILE_ID.DIZ do not
    // matter, and their three checks are skipped.
    search_ = config_.SearchFileId() != 0;
    work_directory_ = WorkDirectoryFrom(general_.TempPath());

    CheckDirectory(kDataPathWhat, data_path, "correct it in the BBS's system configuration");
    if (config_.NotifySysOp() != 0) {
      CheckDirectory("MsgPath", general_.MsgPath(),
                     "the failure mail goes there; correct it in the BBS's system configuration");
    }
    if (search_) {
      CheckDirectory("The work directory", work_directory_,
                     "FILE_ID.DIZ is extracted there (TempPath " + general_.TempPath() +
                         " with its last character replaced by 1\\); create it");
    }
    for (size_t i = 0; i < areas_.size(); ++i) {
      CheckDirectory(AreaWhat(i, "DownloadPath"), areas_[i].DownloadPath(),
                     "create the directory or correct the area's download path");
    }
    // Has to follow the directory checks, because they fill unmapped_. A drive named by three
    // paths then gives one trap instead of three.
    ReportUnmappedDrives();
    if (search_) CheckArchivers();
    for (size_t i = 0; i < areas_.size(); ++i) CheckArea(i);
    CheckWritable(kRunLogName, "a run ends at once with error 5");
    // Asked only when the check's run found an entry that needs an extended record, since
    // otherwise the file's write permission would not stop the run.
    if (scope_.extended_needed) {
      CheckWritable(data_path + "EXTENDED.DAT",
                    "a run ends with error 5 at the first extended description");
    }
    if (search_) CheckStaleFileId();
    return std::move(traps_);
  }

 private:
  // For traps that are not tied to listing lines: listing and lines stay empty.
  void Add(const char* kind, std::string text) { traps_.push_back({kind, std::move(text)}); }

  // Areas are numbered from 1 in the texts, so index 0 is "area 1". Codes are taken out of the
  // area name before it is quoted.
  std::string AreaWhat(size_t i, const std::string& what) const {
    return what + " of area " + std::to_string(i + 1) + " " +
           Quoted(WithoutCodes(areas_[i].AreaName()));
  }

  // The path names a drive no --drive maps (its trap is the drive's own).
  bool OnUnmappedDrive(const std::string& path) const {
    // A path without a drive letter has no mapping to miss, so the answer for it is false.
    const std::optional<char> drive = DosDriveOf(path);
    return drive && !dos_.drives().HostDirectory(*drive);
  }

  // False (and noted) when the path names a drive no --drive maps.
  bool DriveMapped(const std::string& what, const std::string& path) {
    if (!OnUnmappedDrive(path)) return true;
    // The optional holds a letter here, because OnUnmappedDrive is true only when DosDriveOf found
    // one.
    unmapped_[*DosDriveOf(path)].push_back(what + " " + path);
    return false;
  }

  void CheckDirectory(const std::string& what, const std::string& path, const std::string& fix) {
    // The drive is tested first, so a path on an unmapped drive goes under that drive's trap and
    // does not get a second one as a missing directory.
    if (!DriveMapped(what, path)) return;
    // An empty path stands for the current directory, which is the root of the tree.
    const Look look = LookUp(dos_, path.empty() ? "." : path);
    if (look.error == 0 && look.status.exists && look.status.is_directory) return;
    Add("path-not-found", what + " " + path + " names no directory on this host: " + fix + ".");
  }

  void ReportUnmappedDrives() {
    // The map is ordered by key, so the traps come out by drive letter. Each vector was created by
    // a push_back, so front() has an element to return.
    for (const auto& [drive, users] : unmapped_) {
      const std::string letter(1, drive);
      std::string text = "Drive " + letter + ": is named by " + users.front();
      // With three paths on the drive the first is spelled out and the text goes on with "and 2
      // more path(s)".
      if (users.size() > 1) text += " and " + std::to_string(users.size() - 1) + " more path(s)";
      text += ", but no --drive maps it (a run ends with error 3): run with --drive " + letter +
              "=DIR, DIR the host directory that holds drive " + letter + ":'s files.";
      Add("unmapped-drive", text);
    }
  }

  // A file the run writes, asked as the run's open asks it, for who runs.
  void CheckWritable(const std::string& name, const std::string& consequence) {
    if (OnUnmappedDrive(name)) return;
    FileStatus status;
    // 3: its directory is missing, told above.
    if (dos_.CheckWrite(name, true, &status, &who_) != dos::kAccessDenied) return;
    // The status picks the advice. An existing file was itself refused, so its own mode must
    // change; for an absent one the directory stands in the way.
    if (status.exists) {
      Add("cannot-write", name + " cannot be written (" +
                              (status.read_only ? "read-only" : "no write permission") +
                              "): " + consequence + ". Make it writable (chmod u+w).");
    } else {
      Add("cannot-write", name + " does not exist and its directory takes no new file: " +
                              consequence + ". Make the directory writable.");
    }
  }

  // Whether the run may delete a listing from the directory and write one beside it.
  bool TakesEntries(const std::string& directory) {
    // Asks about the directory and not the listing, because on the host both deleting a file and
    // creating one depend on the directory's permissions.
    return dos_.CheckTakesEntries(directory, &who_) == 0;
  }

  // Finds at most one fault for each configured archiver, in the order empty, unmapped drive,
  // unusable program. None of these ends a run; the loss is that descriptions inside that kind of
  // upload are not read.
  void CheckArchivers() {
    struct Kind {
      const char* field;
      const char* program;
      const char* uploads;
      char option;
      std::string path;
    };
    const Kind kinds[] = {{"ArjPath", "ARJ.EXE", "ARJ", 'B', config_.ArjPath()},
                          {"PkunzipPath", "PKUNZIP.EXE", "ZIP", 'C', config_.PkunzipPath()},
                          {"LhaPath", "LHA.EXE", "LHA", 'D', config_.LhaPath()}};
    for (const Kind& k : kinds) {
      std::string fault;
      if (k.path.empty()) {
        fault = "is empty";
      } else if (const auto drive = DosDriveOf(k.path);
                 drive && !dos_.drives().HostDirectory(*drive)) {
        // Told here and kept out of unmapped_, whose text says that a run ends with error 3. An
        // archiver on an unmapped drive costs only the descriptions.
        fault = "names drive " + std::string(1, *drive) + ":, which no --drive maps";
      } else {
        fault = ProgramFault(k.path);
      }
      if (fault.empty()) continue;
      std::string text = std::string(k.field) + " " + (k.path.empty() ? "" : k.path + " ") + fault +
                         ": FILE_ID.DIZ is never read from " + k.uploads +
                         " uploads, which keep the listing's text. ";
      // The advice names a front-end that was found and tested on this host; if there is none, it
      // says to build them first.
      const std::string instead = FrontEnd(k.program);
      if (!instead.empty()) {
        text += "Set it to " + instead + " (mrlcfg, option " + k.option + ").";
      } else {
        text += "Build the installation's front-ends and set it to their " +
                std::string(k.program) + " (mrlcfg, option " + k.option + ").";
      }
      Add("archiver", text);
    }
  }

  // Empty when the program can start here.
  std::string ProgramFault(const std::string& path) {
    const Look look = LookUp(dos_, path);
    if (look.error != 0 || !look.status.exists) return "does not exist on this host";
    // 0111 covers the execute bits of owner, group and others, and one of them is enough: 0755
    // passes, while 0644 leaves 0 and is refused.
    if (!look.status.is_regular || (look.status.permissions & 0111) == 0) {
      return "is not executable on this host";
    }
    std::string head;
    // The signature counts only when both bytes could be read. A program that may be executed but
    // not read is therefore taken as usable.
    if (ReadHead(dos_, path, 2, &head) && head == "MZ") {
      return "is a DOS program (MZ), which this host cannot run";
    }
    return {};
  }

  // Candidates go through the same ProgramFault as the configured path, so what is offered would
  // not raise this trap again. Empty when no directory holds a usable one.
  std::string FrontEnd(const std::string& program) {
    for (const std::string& dir : scope_.front_end_dirs) {
      // A slash is put in only where it is missing: "/opt/fe" and "/opt/fe/" both give
      // "/opt/fe/ARJ.EXE".
      const std::string candidate = dir + (dir.empty() || dir.back() == '/' ? "" : "/") + program;
      if (ProgramFault(candidate).empty()) return candidate;
    }
    return {};
  }

  // Goes from the area's .DIR file to its download directory, then to the listing's bytes and at
  // last to the recorded entries. Each early return leaves out the checks that need what was not
  // found.
  void CheckArea(size_t i) {
    const FileAreaRecord& area = areas_[i];
    const std::string download = area.DownloadPath();
    if (OnUnmappedDrive(download)) return;
    const std::string listing = download + scope_.listing_name;
    const std::string area_text =
        "area " + std::to_string(i + 1) + " " + Quoted(WithoutCodes(area.AreaName()));

    // Asked before the download directory is looked up, so a .DIR file that cannot be written is
    // reported even when that directory is missing.
    CheckWritable(area.DirDirectory(general_.DataPath()) + area.AreaFileName() + ".DIR",
                  "a run ends with error 5 at " + area_text);

    const Look dir = LookUp(dos_, download);
    // Run has already reported a missing directory through CheckDirectory, so nothing is added
    // here.
    if (dir.error != 0 || !dir.status.is_directory) return;
    const Look file = LookUp(dos_, listing);
    // Both traps below come from the run opening and deleting the listing in an area whose CD-ROM
    // flag is off, so flagged areas are passed over.
    if (!area.IsCdRom()) {
      // The run tests a listing by opening it for writing, so a read-only
      // one counts as absent; a listing it can open it deletes after use.
      const bool listing_there = file.error == 0 && file.status.exists;
      if (listing_there && file.status.read_only) {
        Add("read-only-download",
            "Listing " + listing + " of " + area_text +
                " is read-only, but the area's CD-ROM flag is off: a run takes it for absent and "
                "imports "
                "none of its files. Set the area's CD-ROM flag, or make the listing writable.");
      } else if (!TakesEntries(download)) {
        // Reported also when no listing is there yet, because one put there later would meet the
        // same failure. A read-only listing is handled first, so an area gets only one of the two
        // traps.
        Add("read-only-download",
            "Download directory " + download + " of " + area_text +
                " is read-only, but the area's CD-ROM flag is off: a run imports " +
                (listing_there ? "the listing" : "a listing put there") +
                ", then fails with error 5 deleting it (and imports it again next time). Set the "
                "area's "
                "CD-ROM flag, or make the directory writable.");
      }
    }

    if (file.error != 0 || !file.status.exists || !file.status.is_regular) return;
    std::string bytes;
    // A negative size is raised to 0 before the cast, since as a size_t it would turn into a huge
    // count.
    const size_t size = static_cast<size_t>(std::max<int64_t>(file.status.size, 0));
    // If the bytes cannot be read the area's check ends here, and the recorded entries are not
    // looked at either.
    if (!ReadHead(dos_, listing, std::min(size, kListingReadMax), &bytes)) return;
    const ListingScan scan = ScanListing(bytes, static_cast<uint8_t>(config_.ExtDescChar()));
    if (scan.utf8) {
      AddListing("utf8-listing",
                 "Listing " + listing + " of " + area_text + " is written in UTF-8 (line " +
                     std::to_string(scan.utf8_first_line) +
                     "): the BBS shows code page 437, so each accented letter would show as two or "
                     "three wrong "
                     "characters. Convert it first: iconv -f UTF-8 -t CP437//TRANSLIT.",
                 listing, scan.utf8_lines);
    }
    // Goes in through Add, so the trap's listing and lines fields stay empty and its text alone
    // gives the count and the first line.
    if (scan.bare_line_feeds > 0) {
      Add("line-ends", "Listing " + listing + " of " + area_text + " has " +
                           std::to_string(scan.bare_line_feeds) +
                           " line(s) ending in a bare line feed (the first on line " +
                           std::to_string(scan.bare_line_feed_first_line) +
                           "): this host ends a line there, DOS reads on into the next line. Give "
                           "it CR LF line ends "
                           "(unix2dos) so every reader takes the same entries.");
    }
    // Null when the check's run recorded nothing for this listing. The scan's own traps do not
    // need it; those that tell a line's fate test for null.
    const RecordedArea* read = RecordedListing(i, listing);
    // For a mixed listing only. When the scan judged the whole listing to be UTF-8, the trap above
    // already names these lines, and converting the whole file is then the right advice.
    if (!scan.utf8 && !scan.utf8_lines.empty()) {
      AddListing("utf8-lines",
                 "Listing " + listing + " of " + area_text + " has " +
                     std::to_string(scan.utf8_lines.size()) +
                     " line(s) in UTF-8 among code page 437 text (" + LinesText(scan.utf8_lines) +
                     "): a run stores their bytes as they are, and the BBS shows each accented "
                     "letter on them "
                     "as two or three wrong characters. Convert those lines alone to code page 437 "
                     "(iconv -f "
                     "UTF-8 -t CP437//TRANSLIT on each of them).",
                 listing, scan.utf8_lines);
    }
    for (const ListingScan::LongName& name : scan.long_names) {
      // The full name must exist on disk. Otherwise the line is just a missing file, and renaming
      // would be no remedy.
      const Look on_disk = LookUp(dos_, download + name.name);
      if (on_disk.error != 0 || !on_disk.status.exists) continue;
      AddLongName(area, listing, name, read);
    }
    if (read != nullptr) CheckEntries(area, listing, area_text, *read);
    // A read-only download directory has its own trap above.
    if (read != nullptr && !area.IsCdRom() && read->Count(EntryVerdict::kMissing) > 0 &&
        TakesEntries(download)) {
      // FILES\FILES.BBS keeps its missing lines in FILES\FILES.REJ. The question is put only when
      // some entry is missing, because otherwise nothing would be written there.
      CheckWritable(RejectListingName(listing),
                    "a run ends with error 5 keeping the missing entries' lines of " + area_text +
                        ", and leaves the listing to be imported again");
    }
  }

  // Matches both the area number, counted from 1, and the listing's path. The pointer leads into
  // the scope's own vector and is good only while that vector is unchanged.
  const RecordedArea* RecordedListing(size_t i, const std::string& listing) const {
    if (scope_.areas == nullptr) return nullptr;
    for (const RecordedArea& a : *scope_.areas) {
      if (a.area.number == static_cast<int>(i + 1) && a.area.listing == listing) return &a;
    }
    return nullptr;
  }

  void AddListing(const char* kind, std::string text, const std::string& listing,
                  std::vector<int> lines) {
    traps_.push_back({kind, std::move(text), listing, std::move(lines)});
  }

  // What a run does with a missing entry's line, for one or for each.
  std::string MissingFate(const FileAreaRecord& area, const std::string& listing, bool each) const {
    // Gives a piece of a sentence that follows "and" or a comma in the callers' texts, so a change
    // of wording must fit each of those places.
    std::string text = each ? "logs each as a missing file" : "logs it as missing";
    // Without the CD-ROM flag the lines move to the reject listing. In a flagged area the log is
    // the only trace named.
    if (!area.IsCdRom()) {
      text += std::string(each ? " (the lines go to " : " (its line goes to ") +
              RejectListingName(listing) + ")";
    }
    return text;
  }

  // A name longer than 8.3, or quoted: what the run's reading of its line
  // made of it.
  void AddLongName(const FileAreaRecord& area, const std::string& listing,
                   const ListingScan::LongName& name, const RecordedArea* read) {
    const bool quoted = name.word.size() > 1 && name.word.front() == '"';
    const EntryEvent* entry = nullptr;
    if (read != nullptr) {
      for (const EntryEvent& e : read->entries) {
        // There is no break, so if several entries carry this line number the last one is used.
        if (e.line == name.line) entry = &e;
      }
    }
    std::string text =
        "Listing " + listing + " line " + std::to_string(name.line) + " names " +
        (quoted ? name.word + " in quotes (a long name, as DESCRIPT.ION files write it)"
                : name.word + ", longer than 8.3");
    // Without a recorded entry the first 12 characters of the word stand in for the name column.
    // For the 13 characters of "_config.yml" with its quotes, that cuts off the closing quote.
    const std::string field = entry ? TrimmedRight(entry->name_field) : name.word.substr(0, 12);
    if (entry != nullptr && entry->verdict == EntryVerdict::kNew) {
      text += ": a run imports it as " + DisplayEntryName(entry->entry_name) +
              " (its first 12 characters " + Quoted(field) +
              " made 8.3), a name that is not the file's.";
    } else if (entry != nullptr && entry->verdict == EntryVerdict::kDuplicate) {
      text += ": a run reads its first 12 characters " + Quoted(field) + " as the name " +
              DisplayEntryName(entry->entry_name) +
              ", which the area lists already, and skips it as a duplicate.";
    } else {
      // Serves a missing entry and also a listing without a record, where entry is null.
      text += ": a run takes only " + Quoted(field) + " as its name, finds no such file and " +
              MissingFate(area, listing, false) + ".";
    }
    text += quoted ? " Rename the file to an 8.3 name and list it by that name, without quotes."
                   : " Rename the file to an 8.3 name and list it by that name.";
    AddListing("long-name", text, listing, {name.line});
  }

  // The traps the run's own reading of the listing shows, one for each
  // kind of loss, naming the lines it concerns.
  void CheckEntries(const FileAreaRecord& area, const std::string& listing,
                    const std::string& area_text, const RecordedArea& read) {
    // Entries with the same trouble share one trap. first points into the recorded entries and
    // supplies the example for the text, while lines collects all the places.
    struct Group {
      std::string kind;
      const EntryEvent* first = nullptr;
      uint8_t loss = 0;  // the TextLoss bit of a description-cut
      std::vector<int> lines;
    };
    std::vector<Group> groups;
    // Groups are told apart by kind and loss bit together, so one line can land in two of them: a
    // description cut at 255 that still does not fit its lines gives two description-cut traps.
    // New groups go to the end, which keeps the traps in order of first appearance.
    auto note = [&](const std::string& kind, const EntryEvent& e, uint8_t loss = 0) {
      for (Group& g : groups) {
        if (g.kind == kind && g.loss == loss) {
          g.lines.push_back(e.line);
          return;
        }
      }
      groups.push_back({kind, &e, loss, {e.line}});
    };
    for (const EntryEvent& e : read.entries) {
      if (e.verdict == EntryVerdict::kItself) note("listing-itself", e);
      if (e.verdict == EntryVerdict::kNew) {
        // Visits the loss bits one by one up to kContinuationExtra. The test for 0 ends the loop
        // if the bit is shifted out of its 8 bits; 0 would stay below the limit for good.
        for (uint8_t bit = 1; bit != 0 && bit <= kContinuationExtra;
             bit = static_cast<uint8_t>(bit << 1)) {
          if ((e.text_lost & bit) != 0) note("description-cut", e, bit);
        }
        if (HasTab(e)) note("tab", e);
      }
      if (e.verdict != EntryVerdict::kMissing) continue;
      // Settled before the name column is examined. With 15 leading blanks the trimmed field is
      // empty, so the test below would find no name and pass the line over.
      if (e.indented) {
        note("indented-continuation", e);
        continue;
      }
      const std::string field = TrimmedRight(e.name_field);
      // Looks for a valid name with other text behind it in the first 12 characters. "2ALL.ZIP
      // 12" has its gap at 8 and "2ALL.ZIP" is 8.3, so padding is the trouble. "GONE.ZIP" alone
      // has no gap and is simply a missing file; a leading quote belongs to the long-name trap.
      const size_t gap = field.find_first_of(" \t");
      if (gap == std::string::npos || gap == 0 || field[0] == '"' ||
          !IsEightDotThree(field.substr(0, gap)))
        continue;
      note(field.find('\t') != std::string::npos ? "tab" : "name-column", e);
    }

    const std::string marker(1, static_cast<char>(config_.ExtDescChar()));
    for (const Group& g : groups) {
      // Names and verdict in the text come from the group's first entry; only the line numbers
      // speak for all of them.
      const EntryEvent& e = *g.first;
      const std::string name = DisplayEntryName(e.entry_name);
      std::string text =
          "Listing " + listing + " of " + area_text + ", " + LinesText(g.lines) + ": ";
      if (g.kind == "listing-itself") {
        text += "the listing names itself (" + TrimmedRight(e.name_field) +
                "): a run skips that entry and logs it as skipped. Remove the line.";
      } else if (g.kind == "indented-continuation") {
        text += "lines indented without the continuation marker \"" + marker +
                "\": a run reads each as an entry of its own, " + MissingFate(area, listing, true) +
                ", and the entry above keeps none of their text. Put \"" + marker +
                "\" and a blank after the indentation of each continuation line.";
      } else if (g.kind == "name-column" ||
                 (g.kind == "tab" && e.verdict == EntryVerdict::kMissing)) {
        const std::string field = TrimmedRight(e.name_field);
        const std::string word = field.substr(0, field.find_first_of(" \t"));
        // Looks for the name without the stray text. Finding it proves that the upload is there
        // and only the listing's layout hides it.
        const Look there = LookUp(dos_, area.DownloadPath() + word);
        // The std::string around the choice is needed: both branches are plain literals, and +
        // cannot join two pointers.
        text += std::string(g.kind == "tab" ? "a TAB follows the name, and"
                                            : "the name is not padded to 12 columns, so") +
                " the name column (the first 12 characters) holds " + Quoted(Shown(e.name_field)) +
                ": a run looks for a file of that name" +
                (there.error == 0 && there.status.exists ? " (" + word + " is there)" : "") +
                ", imports none of its text and " + MissingFate(area, listing, false) + ". " +
                (g.kind == "tab"
                     ? "Put blanks, not a TAB, after each name, padding it to 12 columns."
                     : "Pad each name with blanks to 12 columns, the description from column 14.");
      } else if (g.kind == "tab") {
        text += "the text of " + name +
                " holds a TAB: a run stores it as it is, and the BBS shows it as one odd "
                "character, not as "
                "blanks. Replace the TABs with blanks (expand -t 8).";
      } else {
        text += DescriptionCutText(g.loss, e, name);
      }
      // The trap copies the kind into a string of its own, so the pointer into g need not last
      // beyond this call.
      AddListing(g.kind.c_str(), text, listing, g.lines);
    }
  }

  // Expects a single bit, not a mask; CheckEntries has split the mask before. kContinuationExtra
  // has no case of its own and gets the default text.
  static std::string DescriptionCutText(uint8_t loss, const EntryEvent& e,
                                        const std::string& name) {
    switch (loss) {
      case kLineOver255:
        return "the description line of " + name +
               " is longer than 255 characters: a run reads its first 255 and drops the rest. "
               "Shorten it, or "
               "carry it on in continuation lines.";
      case kSplitRest:
        return "the description of " + name +
               " is longer than its description line and extended lines hold: a run splits it into "
               "pieces of "
               "at most 50 characters and drops what is left. Shorten it.";
      case kContinuationOverSplit:
        // The number is the length of the recorded description. With 40 letters, a blank and 20
        // more letters, the 61 characters exceed 50 and the split falls after the blank, so 41 are
        // named.
        return "the description of " + name +
               " is longer than 50 characters and continuation lines follow it: a run splits it "
               "into extended "
               "lines, which the continuation lines then replace, so of the description only its "
               "first " +
               std::to_string(e.description.size()) +
               " characters are sure to stay. Shorten it to 50 characters, or move its rest into "
               "the "
               "continuation lines.";
      case kContinuationOver50:
        return "a continuation line of " + name +
               " is longer than 50 characters: a run keeps its first 50 and drops the rest. Break "
               "it into "
               "lines of at most 50.";
      default:
        return name +
               " has more continuation lines than it has extended lines: a run drops the lines "
               "beyond them. "
               "Shorten its text to fit.";
    }
  }

  void CheckStaleFileId() {
    const std::string diz = work_directory_ + "FILE_ID.DIZ";
    // The drive has its own trap from the check of the work directory, which runs under the same
    // search setting.
    if (OnUnmappedDrive(diz)) return;
    const Look look = LookUp(dos_, diz);
    if (look.error != 0 || !look.status.exists) return;
    Add("stale-file-id",
        "The work directory " + work_directory_ +
            " holds a FILE_ID.DIZ left from earlier: a run takes it as the description of "
            "the first new file. Delete it.");
  }

  Dos& dos_;
  const TrapScope& scope_;
  const WhoRuns who_;
  GeneralRecord general_;
  // Starts from the defaults, so that the settings can be asked even when no configuration record
  // was read.
  ConfigRecord config_ = ConfigRecord::Default();
  std::vector<FileAreaRecord> areas_;
  bool search_ = false;
  std::string work_directory_;
  // Keyed by drive letter; the values are ready texts of what the path is for, followed by the
  // path.
  std::map<char, std::vector<std::string>> unmapped_;
  std::vector<Trap> traps_;
};

}  // namespace

std::vector<Trap> FindTreeTraps(Dos& dos, const TrapScope& scope) {
  // A new finder for each call, so no traps or drive notes carry over from one tree to the next.
  return TrapFinder(dos, scope).Run();
}

}  // namespace mrl
