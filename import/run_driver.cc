#include "import/run_driver.h"

#include "bbsfiles/record_io.h"
#include "config/config_file.h"
#include "import/entry_builder.h"
#include "import/exit_report.h"
#include "import/listing_reader.h"
#include "import/morlend_arguments.h"
#include "import/reject_listing.h"
#include "runtime/ctrl_break.h"
#include "runtime/record_file.h"
#include "screen/color_codes.h"
#include "screen/colors.h"
#include "screen/screen_helpers.h"

namespace mrl {
namespace {

constexpr int kAreaNameWidth = 25;
constexpr int kNameFieldColumn = 13;

void ReadFirstRecord(Dos& dos, const std::string& name, std::span<uint8_t> record) {
  RecordFile file(dos, name, record.size());
  file.Open();
  file.Read(record);
  file.Close();
}

// A file held across entries, closed where the run stops needing it.
void CloseKept(std::unique_ptr<RecordFile>& file) {
  if (file != nullptr && file->is_open()) file->Close();
  file.reset();
}

}  // namespace

void RunDriver::Run(const std::vector<std::string>& arguments) {
  Start(arguments);
  RunState& s = run_.state;
  // An incomplete last area record is read, and fails, rather than skipped.
  while (s.FileBases->BytesLeft()) ProcessArea();
  Finish();
}

void RunDriver::Start(const std::vector<std::string>& arguments) {
  RunState& s = run_.state;
  Console& con = run_.console;
  {
    // A break before the log is open waits for it, so that the run's
    // block tells of it.
    BreakHold hold;
    con.SetTextAttr(0x07);
    ApplyCommandLine(arguments, s);
    s.CarriedChar = 0;
    s.RunnerReady = false;
    if (run_.runner != nullptr) {
      s.RunnerReady = run_.runner->InitRunner(chain_, kSwapFileName);
    }
    // The check reports its own way and leaves no log line or mail.
    if (!run_.read_only)
      chain_.Install([this](ExitState& exit_state) { ExitReport(run_, exit_state); });
    run_.log.OpenRunLog();
  }
  CheckBreak();
  s.UploadedCount = 0;

  CursorOff(con);
  con.TextBackground(color::kBlack);
  con.SetWindow(1, 1, kScreenColumns, kScreenRows);
  con.ClearWindow();
  ShowBanner(con, kMorlendTitle);

  s.CurrentFileName = kConfigFileName;
  s.Config = LoadRunConfig(run_.dos);

  s.UseLayout(*run_.layout);
  s.CurrentFileName = "RENEGADE.DAT";
  ReadFirstRecord(run_.dos, s.CurrentFileName, s.General.bytes());
  s.General.SetTempPath(WorkDirectoryFrom(s.General.TempPath()));

  s.CurrentFileName = s.General.DataPath() + "SCHEME.DAT";
  ReadFirstRecord(run_.dos, s.CurrentFileName, s.Scheme.bytes());

  s.CurrentFileName = s.General.DataPath() + "FBASES.DAT";
  s.FileBases = std::make_unique<RecordFile>(run_.dos, s.CurrentFileName, s.Area.size());
  s.FileBases->Open();

  con.TextColor(color::kWhite);
  con.TextBackground(color::kBlack);
  con.SetWindow(1, 4, kScreenColumns, kScreenRows);
}

void RunDriver::ProcessArea() {
  ResetArea();
  OpenAreaFile();
  const RunState& s = run_.state;
  const std::string listing_name = s.Area.DownloadPath() + s.ListingName;
  if (run_.observer)
    run_.observer->AreaStarted({s.AreaNumber, s.Area, s.DirFile->name(), listing_name});
  ShowAreaLine();
  CollectKnownNames();
  const bool due = ListingDue(listing_name);
  if (due) {
    ImportListing(listing_name);
  } else {
    ShowNoFiles();
  }
  EndArea();
  if (run_.observer)
    run_.observer->AreaEnded(due ? AreaOutcome::kImported : AreaOutcome::kNoListing);
}

void RunDriver::ResetArea() {
  RunState& s = run_.state;
  s.CarriedChar = 0;
  s.AreaRow = run_.console.WhereY();
  s.KnownNames.clear();
  s.FirstKnownBlank = true;
  s.MissingLines.clear();
  s.AreaCount = 0;
}

// The next area record, and its .DIR file made where it is missing: in
// DataPath, or in the download path for an area with flag 04h. The check
// only reads what is there: a missing .DIR file stays closed, empty.
void RunDriver::OpenAreaFile() {
  RunState& s = run_.state;
  ReadRecord(*s.FileBases, s.Area);
  ++s.AreaNumber;
  s.DirFile = std::make_unique<RecordFile>(
      run_.dos, s.Area.DirDirectory(s.General.DataPath()) + s.Area.AreaFileName() + ".DIR",
      s.Entry.size());
  if (run_.read_only) {
    s.DirFile->TryOpenForReading();
  } else {
    s.DirFile->OpenOrCreate();
  }
}

// "Processing: ", the area name right-aligned in its own colours, " - ".
void RunDriver::ShowAreaLine() {
  RunState& s = run_.state;
  Console& con = run_.console;
  con.ClearToEndOfLine();
  con.TextColor(color::kCyan);
  con.TextBackground(color::kBlack);
  con.Write("Processing: ");
  const std::string area_name = s.Area.AreaName();
  const int visible = VisibleLength(area_name, kAreaNameWidth);
  con.GotoXY(kNameFieldColumn + (kAreaNameWidth - visible), con.WhereY());
  ReadFirstRecord(run_.dos, s.General.DataPath() + "SCHEME.DAT", s.Scheme.bytes());
  WriteColorCoded(con, area_name, kAreaNameWidth, s.Scheme);
  con.TextColor(color::kYellow);
  con.TextBackground(color::kBlack);
  con.Write(" - ");
}

// Every name the .DIR file holds.
void RunDriver::CollectKnownNames() {
  RunState& s = run_.state;
  if (!s.DirFile->is_open()) return;
  s.DirFile->Seek(0);
  while (!s.DirFile->Eof()) {
    ReadRecord(*s.DirFile, s.Entry);
    std::string name = s.Entry.FileName();
    if (s.KnownNames.empty()) s.FirstKnownBlank = name.empty() || name[0] == ' ';
    s.KnownNames.insert(std::move(name));
  }
}

// A CD-ROM area is imported once, while its .DIR file is empty; any other
// whenever its listing stands in the download directory. The run log
// itself is never read as a listing.
bool RunDriver::ListingDue(const std::string& listing_name) {
  const RunState& s = run_.state;
  const bool due = s.Area.IsCdRom() ? s.FirstKnownBlank : RecordFileOpens(run_.dos, listing_name);
  if (due && run_.log.IsTheLog(listing_name)) {
    // Read while appended to, it would never end.
    run_.log.WriteLogLine('-',
                          "Failed   " + listing_name + " is " + kRunLogName + " itself: not read.");
    return false;
  }
  return due;
}

// Every new entry of the listing; the listing is then deleted unless the
// area is on CD-ROM, its missing entries' lines kept in its reject listing.
void RunDriver::ImportListing(const std::string& listing_name) {
  RunState& s = run_.state;
  s.CurrentFileName = listing_name;
  s.Listing = std::make_unique<TextReader>(run_.dos, listing_name, LineEnds::kHost);
  s.Listing->Open();
  while (!s.Listing->Eof()) {
    if (ReadListingEntry(run_) != ListingVerdict::kNew) continue;
    SplitDescriptionInto(s);
    ReadContinuationLines(run_);
    BuildEntry(run_);
  }
  if (s.AreaCount == 0) ShowNoFiles();
  s.Listing->Close();
  s.Listing.reset();
  if (s.Area.IsCdRom() || run_.read_only) return;
  {
    // The missing entries' lines outlive the listing; a break between the
    // two would have the next run keep them twice.
    BreakHold hold;
    if (!s.MissingLines.empty()) KeepRejectedLines(run_, listing_name, s.MissingLines);
    run_.dos.Delete(listing_name);
  }
  CheckBreak();
}

void RunDriver::ShowNoFiles() {
  run_.console.TextColor(color::kLightCyan);
  run_.console.Write("No files");
}

void RunDriver::EndArea() {
  RunState& s = run_.state;
  if (s.DirFile->is_open()) s.DirFile->Close();
  // A .EXT belongs to its area; EXTENDED.DAT serves every area.
  if (run_.layout->extended.form == ExtendedForm::kStream) CloseKept(s.ExtendedStore);
  run_.console.WriteLn();
}

void RunDriver::Finish() {
  RunState& s = run_.state;
  Console& con = run_.console;
  CloseKept(s.ExtendedStore);
  CloseKept(s.Users);
  con.TextBackground(color::kBlack);
  con.TextColor(color::kWhite);
  con.WriteLn();
  const std::string summary = RunSummary(s);
  WriteCentered(con, summary, con.WhereY());
  // Once the summary is logged the run has ended: a break now would only
  // log after its block's end, or find the log closed.
  BreakHold hold;
  run_.log.WriteLogLine('~', summary);
  run_.log.WriteEmptyLine();
  s.FileBases->Close();
  run_.log.Close();
  if (!run_.read_only) RewriteRunConfig(run_.dos, s.Config);
  CursorOn(con);
  if (run_.runner != nullptr) run_.runner->ShutdownRunner();
}

}  // namespace mrl
