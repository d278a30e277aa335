#include "import/run_driver.h"

#include "bbsfiles/record_io.h"
#include "config/config_file.h"
#include "import/entry_builder.h"
#include "import/exit_report.h"
#include "import/listing_reader.h"
#include "screen/colors.h"
#include "screen/screen_helpers.h"

namespace mrl {
namespace {

constexpr int kAreaNameWidth = 25;
constexpr int kNameFieldColumn = 13;
constexpr size_t kWorkDirectoryMax = 40;

void ReadFirstRecord(Dos& dos, const std::string& name, std::span<uint8_t> record) {
  RecordFile file(dos, name, record.size());
  file.Open();
  file.Read(record);
  file.Close();
}

}  // namespace

std::string RunSummary(const RunState& state) {
  return std::to_string(state.UploadedCount) + " file(s) uploaded and " +
         std::to_string(state.DuplicateCount) + " duplicate(s).";
}

std::string WorkDirectoryFrom(const std::string& temp_path) {
  std::string work = temp_path.empty() ? std::string() : temp_path.substr(0, temp_path.size() - 1);
  work += "1\\";
  if (work.size() > kWorkDirectoryMax) work.resize(kWorkDirectoryMax);
  return work;
}

void ApplyCommandLine(const std::vector<std::string>& arguments, RunState& state) {
  state.ListingName = kDefaultListingName;
  state.UploaderArgument = arguments.empty() ? std::string() : arguments[0];
  if (arguments.size() == 1 && !IsWholeNumber(arguments[0])) state.ListingName = arguments[0];
  if (arguments.size() == 2) state.ListingName = arguments[1];
}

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
  con.SetTextAttr(0x07);
  ApplyCommandLine(arguments, s);
  s.CarriedChar = 0;
  s.RunnerReady = false;
  if (run_.runner != nullptr) {
    run_.runner->UseExpandedMemory = true;
    s.RunnerReady = run_.runner->InitRunner(chain_, kSwapFileName);
  }
  chain_.Install([this](ExitState& exit_state) { ExitReport(run_, exit_state); });
  run_.log.OpenRunLog();
  s.UploadedCount = 0;

  CursorOff(con);
  con.TextBackground(color::kBlack);
  con.SetWindow(1, 1, kScreenColumns, kScreenRows);
  con.ClearWindow();
  ShowBanner(con, kMorlendTitle);

  s.CurrentFileName = kConfigFileName;
  s.Config = LoadRunConfig(run_.dos);

  s.CurrentFileName = "RENEGADE.DAT";
  ReadFirstRecord(run_.dos, s.CurrentFileName, s.General.bytes());
  s.General.SetTempPath(WorkDirectoryFrom(s.General.TempPath()));

  s.CurrentFileName = s.General.DataPath() + "SCHEME.DAT";
  ReadFirstRecord(run_.dos, s.CurrentFileName, s.Scheme.bytes());

  s.CurrentFileName = s.General.DataPath() + "FBASES.DAT";
  s.FileBases = std::make_unique<RecordFile>(run_.dos, s.CurrentFileName, FileAreaRecord::kSize);
  s.FileBases->Open();

  con.TextColor(color::kWhite);
  con.TextBackground(color::kBlack);
  con.SetWindow(1, 4, kScreenColumns, kScreenRows);
}

void RunDriver::ProcessArea() {
  RunState& s = run_.state;
  Console& con = run_.console;
  Dos& dos = run_.dos;

  s.CarriedChar = 0;
  s.AreaRow = con.WhereY();
  s.KnownCount = 0;
  s.AreaCount = 0;
  s.KnownNames.assign(kKnownNamesSlots, std::string(12, ' '));

  ReadRecord(*s.FileBases, s.Area);

  const std::string data_path = s.General.DataPath();
  s.DirFile = std::make_unique<RecordFile>(dos, data_path + s.Area.AreaFileName() + ".DIR",
                                           FileEntryRecord::kSize);
  s.DirFile->OpenOrCreate();

  con.ClearToEndOfLine();
  con.TextColor(color::kCyan);
  con.TextBackground(color::kBlack);
  con.Write("Processing: ");
  const std::string area_name = s.Area.AreaName();
  const int visible = VisibleLength(area_name, kAreaNameWidth);
  con.GotoXY(kNameFieldColumn + (kAreaNameWidth - visible), con.WhereY());
  ReadFirstRecord(dos, data_path + "SCHEME.DAT", s.Scheme.bytes());
  WriteColorCoded(con, area_name, kAreaNameWidth, s.Scheme);
  con.TextColor(color::kYellow);
  con.TextBackground(color::kBlack);
  con.Write(" - ");

  const uint32_t records = s.DirFile->Size();
  if (records > s.KnownNames.size()) s.KnownNames.resize(records, std::string(12, ' '));
  s.DirFile->Seek(0);
  while (!s.DirFile->Eof()) {
    ReadRecord(*s.DirFile, s.Entry);
    s.KnownNames[s.KnownCount++] = s.Entry.FileName();
  }

  const bool cd_rom = s.Area.IsCdRom();
  const std::string& first = s.KnownNames[0];
  const bool first_blank = s.KnownCount == 0 || first.empty() || first[0] == ' ';
  const std::string listing_name = s.Area.DownloadPath() + s.ListingName;
  bool import = cd_rom ? first_blank : FileExists(dos, listing_name);
  if (import && run_.log.IsTheLog(listing_name)) {
    // Read while appended to, it would never end.
    run_.log.WriteLogLine('-', "Failed   " + listing_name + " is " + kRunLogName +
                                   " itself: not read.");
    import = false;
  }

  if (!import) {
    con.TextColor(color::kLightCyan);
    con.Write("No files");
    s.DirFile->Close();
    con.WriteLn();
    return;
  }

  s.CurrentFileName = listing_name;
  s.Listing = std::make_unique<TextReader>(dos, listing_name, LineEnds::kHost);
  s.Listing->Open();
  while (!s.Listing->Eof()) {
    if (ReadListingEntry(run_) != ListingVerdict::kNew) continue;
    SplitDescriptionInto(s);
    ReadContinuationLines(run_);
    BuildEntry(run_);
  }
  if (s.AreaCount == 0) {
    con.TextColor(color::kLightCyan);
    con.Write("No files");
  }
  s.Listing->Close();
  s.Listing.reset();
  if (!cd_rom) dos.Delete(listing_name);
  s.DirFile->Close();
  con.WriteLn();
}

void RunDriver::Finish() {
  RunState& s = run_.state;
  Console& con = run_.console;
  con.TextBackground(color::kBlack);
  con.TextColor(color::kWhite);
  con.WriteLn();
  const std::string summary = RunSummary(s);
  WriteCentered(con, summary, con.WhereY());
  run_.log.WriteLogLine('~', summary);
  run_.log.WriteEmptyLine();
  s.FileBases->Close();
  run_.log.Close();
  RewriteRunConfig(run_.dos, s.Config);
  CursorOn(con);
  if (run_.runner != nullptr) run_.runner->ShutdownRunner();
}

}  // namespace mrl
