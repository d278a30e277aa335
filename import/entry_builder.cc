#include "import/entry_builder.h"

#include "bbsfiles/record_io.h"
#include "bbsfiles/user_record.h"
#include "import/archive_step.h"
#include "import/dates.h"
#include "import/listing_reader.h"
#include "import/morlend_arguments.h"
#include "import/users_file.h"
#include "runtime/ctrl_break.h"
#include "screen/colors.h"
#include "screen/color_codes.h"
#include "screen/screen_helpers.h"

namespace mrl {
namespace {

constexpr int kCountColumn = 41;

}  // namespace

void StripFormFeeds(std::string& text) {
  for (char& c : text) {
    if (c == '\x0C') c = '\0';
  }
}

std::string LookUpUserName(RunContext& run, int16_t n) {
  RecordFile users = UsersFile(run);
  users.Open();
  if (n < 0 || static_cast<uint32_t>(n) >= users.Size()) n = 1;
  users.Seek(static_cast<uint32_t>(n));
  UserRecord user;
  ReadRecord(users, user);
  users.Close();
  return user.UserName();
}

int32_t AppendExtendedRecord(RunContext& run, ExtendedSource source) {
  RunState& s = run.state;
  int32_t n = 1;
  RecordFile extended(run.dos, s.General.DataPath() + "EXTENDED.DAT", ExtendedRecord::kSize);
  auto put_lines = [&s] {
    for (size_t i = 0; i < s.ExtLine.size(); ++i) s.Extended.SetExtLine(static_cast<int>(i) + 1, s.ExtLine[i]);
  };
  put_lines();
  if (extended.OpenOrCreate()) {
    // A new EXTENDED.DAT starts with a copy in record 0, which nothing points to.
    WriteRecord(extended, s.Extended);
  } else {
    // Record numbers past 16 bits are kept whole in the 32-bit pointer.
    n = static_cast<int32_t>(extended.Size());
    extended.Seek(static_cast<uint32_t>(n));
  }
  if (source == ExtendedSource::kArchive) {
    for (std::string& line : s.ExtLine) StripFormFeeds(line);
    put_lines();
  }
  WriteRecord(extended, s.Extended);
  extended.Close();
  return n;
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
  const bool from_file_id = s.Config.SearchFileId() != 0 && s.DizFound;
  if (run.read_only) {
    // What the record would hold, without writing it.
    if (from_file_id) {
      for (std::string& line : s.ExtLine) StripFormFeeds(line);
    }
  } else if (from_file_id) {
    n = AppendExtendedRecord(run, ExtendedSource::kArchive);
  } else if (s.ExtendedMark) {
    n = AppendExtendedRecord(run, ExtendedSource::kListing);
  }

  RecordFile upload(run.dos, s.Area.DownloadPath() + FileNameOnDisk(s.NameField), 1);
  // Read only: uploads on a read-only medium are measured too.
  upload.OpenForReading();
  const uint32_t size = upload.Size();

  const uint8_t divisor = s.General.PointDivisor();
  // A divisor of 0 gives no points rather than a division by zero.
  const uint32_t points = divisor == 0 ? 0 : (size / divisor) / 1024;
  s.Entry.SetFilePoints(static_cast<int16_t>(static_cast<uint16_t>(points & 0xFFFF)));
  s.Entry.SetReserved76(0);
  s.Entry.SetTailBytes(static_cast<uint8_t>(size % 128));
  s.Entry.SetBlocks(static_cast<uint16_t>((size / 128) & 0xFFFF));

  const int16_t uploader = UploaderNumberFrom(s.UploaderArgument);
  s.Entry.SetUploaderNum(uploader);
  s.Entry.SetUploaderName(LookUpUserName(run, uploader));

  const std::string date = DateText(run.dos.clock().Now());
  s.Entry.SetDateText(date);
  s.Entry.SetDayNumber(DateToDayNumber(date));
  s.Entry.SetExtPointer(s.ExtendedMark ? n : -1);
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
    if (s.ExtendedMark) {
      // As the record holds them: each line cut to its field.
      ExtendedRecord stored;
      for (int i = 1; i <= ExtendedRecord::kLineCount; ++i) {
        stored.SetExtLine(i, s.ExtLine[static_cast<size_t>(i) - 1]);
        event.extended.push_back(stored.ExtLine(i));
      }
    }
    event.source = from_file_id ? TextSource::kFileId : TextSource::kListing;
    event.archiver = archiver;
    run.observer->EntryDone(event);
  }
  CursorOn(con);
  con.TextColor(color::kLightCyan);
  con.WriteNumber(s.AreaCount);

  run.log.WriteLogLine('+', "Processed " + s.NameField + "  " + std::to_string(size) +
                               " bytes in   " + WithoutCodes(s.Area.AreaName()));
  upload.Close();
}

}  // namespace mrl
