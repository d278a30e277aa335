#include "import/entry_builder.h"

#include "bbsfiles/record_io.h"
#include "bbsfiles/user_record.h"
#include "import/archive_step.h"
#include "import/dates.h"
#include "import/listing_reader.h"
#include "import/morlend_arguments.h"
#include "import/users_file.h"
#include "runtime/ascii.h"
#include "runtime/ctrl_break.h"
#include "screen/color_codes.h"
#include "screen/colors.h"
#include "screen/screen_helpers.h"

namespace mrl {
namespace {

constexpr int kCountColumn = 41;

// A file held in the run state that is open under this name.
bool KeptOpen(const std::unique_ptr<RecordFile>& file, const std::string& name,
              size_t record_size) {
  return file != nullptr && file->is_open() && file->name() == name &&
         file->record_size() == record_size;
}

// The upload as its existence test opened it, while the name still names
// that very regular file: what opening it by name again would give, its
// size that of *named. Empty otherwise; the entry then
// opens it by name and fails as that open fails.
std::unique_ptr<RecordFile> UploadAsTested(RunContext& run, const std::string& name,
                                           FileStatus* named) {
  std::unique_ptr<RecordFile> kept = std::move(run.state.Upload);
  if (!KeptOpen(kept, name, 1)) return nullptr;
  if (run.dos.Stat(name, named) != 0 || !named->exists || !named->is_regular ||
      !kept->IsFile(*named)) {
    return nullptr;
  }
  return kept;
}

}  // namespace

void StripFormFeeds(std::string& text) {
  for (char& c : text) {
    if (c == '\x0C') c = '\0';
  }
}

std::string LookUpUserName(RunContext& run, int16_t n) {
  RunState& s = run.state;
  // Named the current file for every entry, opened for the first.
  const std::string name = NameUsersFile(run);
  if (!KeptOpen(s.Users, name, run.layout->user.size)) {
    s.Users = std::make_unique<RecordFile>(run.dos, name, run.layout->user.size);
    s.Users->Open();
  }
  RecordFile& users = *s.Users;
  // Each entry reads its record afresh, as the BBS may change it.
  users.ForgetReadAhead();
  UserRecord user(*run.layout);
  // Record n is below the count of whole records just when it is there
  // whole: read so, the count takes no host call of its own.
  if (n >= 0) {
    users.Seek(static_cast<uint32_t>(n));
    if (users.ReadIfWhole(user.bytes())) return user.UserName();
  }
  n = 1;
  users.Seek(static_cast<uint32_t>(n));
  ReadRecord(users, user);
  return user.UserName();
}

namespace {

// The lines as the archive step or the listing left them; a FILE_ID.DIZ's
// are cleaned of form feeds.
void CleanLines(RunState& s, ExtendedSource source) {
  if (source != ExtendedSource::kArchive) return;
  for (size_t i = 0; i < s.ExtLineCount(); ++i) StripFormFeeds(s.ExtLineAt(i));
}

// An empty line before the last text line would end the description where
// the BBS shows it; it becomes one blank.
void BlankInnerEmptyLines(RunState& s) {
  size_t last = 0;
  for (size_t i = 0; i < s.ExtLineCount(); ++i) {
    if (!s.ExtLineAt(i).empty()) last = i + 1;
  }
  for (size_t i = 0; i < last; ++i) {
    if (s.ExtLineAt(i).empty()) s.ExtLineAt(i) = " ";
  }
}

int32_t AppendToRecords(RunContext& run, ExtendedSource source) {
  RunState& s = run.state;
  const ExtendedLayout& layout = run.layout->extended;
  if (layout.blank_inner_empty_lines) BlankInnerEmptyLines(s);
  int32_t n = layout.copy_on_create ? 1 : 0;
  const std::string name = s.General.DataPath() + "EXTENDED.DAT";
  auto put_lines = [&s] {
    for (size_t i = 0; i < s.ExtLineCount(); ++i)
      s.Extended.SetExtLine(static_cast<int>(i) + 1, s.ExtLineAt(i));
  };
  put_lines();
  // Opened by the first append of the run; a later one finds it open.
  bool created = false;
  if (!KeptOpen(s.ExtendedStore, name, s.Extended.size())) {
    s.ExtendedStore = std::make_unique<RecordFile>(run.dos, name, s.Extended.size());
    created = s.ExtendedStore->OpenOrCreate();
  }
  RecordFile& extended = *s.ExtendedStore;
  if (created) {
    // A new EXTENDED.DAT starts with a copy in record 0, which nothing points to.
    if (layout.copy_on_create) WriteRecord(extended, s.Extended);
  } else {
    // Record numbers past 16 bits are kept whole in the 32-bit pointer.
    n = static_cast<int32_t>(extended.Size());
    extended.Seek(static_cast<uint32_t>(n));
  }
  CleanLines(s, source);
  put_lines();
  WriteRecord(extended, s.Extended);
  return n;
}

// Each non-empty line as its length byte and characters, at the end of the
// area's .EXT beside its .DIR file.
int32_t AppendToStream(RunContext& run, ExtendedSource source, int16_t* text_size) {
  RunState& s = run.state;
  CleanLines(s, source);
  const size_t capacity = run.layout->extended.line_capacity;
  std::string bytes;
  for (size_t i = 0; i < s.ExtLineCount(); ++i) {
    const std::string& line = s.ExtLineAt(i);
    if (line.empty()) continue;
    const size_t length = std::min(line.size(), capacity);
    bytes += static_cast<char>(length);
    bytes.append(line, 0, length);
  }
  const std::string name =
      s.Area.DirDirectory(s.General.DataPath()) + s.Area.AreaFileName() + ".EXT";
  // Opened by the area's first append; the run driver closes it with the area.
  if (!KeptOpen(s.ExtendedStore, name, 1)) {
    s.ExtendedStore = std::make_unique<RecordFile>(run.dos, name, 1);
    s.ExtendedStore->OpenOrCreate();
  }
  RecordFile& stream = *s.ExtendedStore;
  const uint32_t size = stream.Size();
  stream.Seek(size);
  stream.WriteBlock(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  if (text_size != nullptr) *text_size = static_cast<int16_t>(bytes.size());
  return static_cast<int32_t>(size) + 1;
}

// As the record or the stream holds them: each line cut to its field, and
// in a stream only the lines it stores.
std::vector<std::string> StoredLines(const RunContext& run) {
  const RunState& s = run.state;
  const ExtendedLayout& layout = run.layout->extended;
  std::vector<std::string> lines;
  for (size_t i = 0; i < s.ExtLineCount(); ++i) {
    const std::string& line = s.ExtLineAt(i);
    if (layout.drop_empty_lines && line.empty()) continue;
    lines.push_back(line.substr(0, layout.line_capacity));
  }
  return lines;
}

}  // namespace

int32_t AppendExtendedRecord(RunContext& run, ExtendedSource source, int16_t* text_size) {
  if (text_size != nullptr) *text_size = 0;
  return run.layout->extended.form == ExtendedForm::kStream ? AppendToStream(run, source, text_size)
                                                            : AppendToRecords(run, source);
}

int16_t FilePointsFor(const GeneralRecord& general, uint32_t size) {
  const uint8_t divisor = general.PointDivisor();
  uint32_t points = 0;
  // A divisor of 0 gives no points rather than a division by zero.
  if (divisor != 0) {
    switch (general.layout().points) {
      case PointsRule::kAlways: points = (size / divisor) / 1024; break;
      case PointsRule::kBlocksWhenCredited:
        if (general.FileCreditRatio()) points = (((size / 128) & 0xFFFF) / 8) / divisor;
        break;
      case PointsRule::kKilobytesWhenCredited:
        if (general.FileCreditRatio()) points = (size / 1024) / divisor;
        break;
    }
  }
  return static_cast<int16_t>(static_cast<uint16_t>(points & 0xFFFF));
}

void BuildEntry(RunContext& run) {
  const ArchiveStepResult archive = RunArchiveDescriptionStep(run);
  {
    // From its first write to its "+" line an entry is done whole; a break
    // meanwhile takes effect after it, before the next entry is read.
    BreakHold hold;
    WriteEntry(run, archive.outcome);
  }
  CheckBreak();
}

void WriteEntry(RunContext& run, const std::optional<ArchiverOutcome>& archiver) {
  RunState& s = run.state;
  Console& con = run.console;
  int32_t n = -1;
  int16_t text_size = 0;
  const bool from_file_id = s.Config.SearchFileId() != 0 && s.DizFound;
  // Where the layout stores nothing without a first line, the entry then
  // points nowhere.
  const bool storable = !run.layout->extended.needs_first_line || !s.ExtLine[0].empty();
  if (!storable) s.ExtendedMark = false;
  if (run.read_only) {
    // What the record would hold, without writing it.
    if (from_file_id) CleanLines(s, ExtendedSource::kArchive);
  } else if (storable && from_file_id) {
    n = AppendExtendedRecord(run, ExtendedSource::kArchive, &text_size);
  } else if (storable && s.ExtendedMark) {
    n = AppendExtendedRecord(run, ExtendedSource::kListing, &text_size);
  }

  const std::string upload_name = s.Area.DownloadPath() + FileNameOnDisk(s.NameField);
  FileStatus tested;
  std::unique_ptr<RecordFile> upload = UploadAsTested(run, upload_name, &tested);
  uint32_t size = static_cast<uint32_t>(tested.size);
  if (upload == nullptr) {
    upload = std::make_unique<RecordFile>(run.dos, upload_name, 1);
    // Read only: uploads on a read-only medium are measured too.
    upload->OpenForReading();
    size = upload->Size();
  }

  s.Entry.SetFilePoints(FilePointsFor(s.General, size));
  s.Entry.SetDownloaded(0);
  s.Entry.SetFileSize(size);

  const int16_t uploader = UploaderNumberFrom(s.UploaderArgument);
  s.Entry.SetUploaderNum(uploader);
  const std::string owner = LookUpUserName(run, uploader);
  s.Entry.SetUploaderName(run.layout->upper_case_names ? AsciiUpper(owner) : owner);

  StampEntryDate(s.Entry, run.dos.clock().Now());
  s.Entry.SetExtPointer(s.ExtendedMark ? n : -1);
  s.Entry.SetExtTextSize(s.ExtendedMark ? text_size : 0);
  // Validated: the SysOp imports the files.
  s.Entry.SetReserved135(0);

  con.GotoXY(kCountColumn, s.AreaRow);
  StripFormFeeds(s.Description);
  s.Entry.SetFileName(s.EntryName);
  s.Entry.SetDescription(s.Description);
  if (!run.read_only) WriteRecord(*s.DirFile, s.Entry);

  ++s.UploadedCount;
  ++s.AreaCount;
  // Told with its count, so a report's entries always agree with it.
  if (run.observer) {
    EntryEvent event = EntryEvent::Skipped(EntryVerdict::kNew, s.NameField, s.EntryName);
    event.line = s.EntryLine;
    event.indented = s.EntryIndented;
    event.text_lost = s.TextLost;
    event.size = size;
    event.description = s.Entry.Description();
    if (s.ExtendedMark) event.extended = StoredLines(run);
    event.source = from_file_id ? TextSource::kFileId : TextSource::kListing;
    event.archiver = archiver;
    run.observer->EntryDone(event);
  }
  CursorOn(con);
  con.TextColor(color::kLightCyan);
  con.WriteNumber(s.AreaCount);

  std::string line = "Processed ";
  line.reserve(96);
  line += s.NameField;
  line += "  ";
  line += std::to_string(size);
  line += " bytes in   ";
  line += WithoutCodes(s.Area.AreaName());
  run.log.WriteLogLine('+', line);
  upload->Close();
}

}  // namespace mrl
