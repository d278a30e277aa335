/*
 * Formats the event lines of the run log and appends them to a text file. An event line starts
 * with a stamp from StartLogLine, takes its text with control bytes replaced, and leaves through
 * WriteWhole, which adds the line end and makes a single write. OpenRunLog comes first, since it
 * opens the file and writes the header itself.
 */
#include "import/run_log.h"

#include "import/dates.h"
#include "runtime/ctrl_break.h"

namespace mrl {
namespace {

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Columns 13 to 78 hold the text of an event line.
constexpr int kWrapLastColumn = 78;
constexpr int kTextColumn = 13;

// Only the bytes appended here are examined. The cast keeps bytes from 80h up, negative where char
// is signed, from passing as control bytes. Replacement is one for one, so lengths stay valid for
// column arithmetic.
void AppendWithoutControlBytes(std::string_view text, std::string* out) {
  const size_t from = out->size();
  out->append(text);
  for (size_t i = from; i < out->size(); ++i) {
    const auto byte = static_cast<uint8_t>((*out)[i]);
    if (byte < 0x20 || byte == 0x7F) (*out)[i] = '?';
  }
}

}  // namespace

std::string LogHeaderLine(const LocalDateTime& now) {
  std::string line = "---------- ";
  line += ' ';
  // The double modulo keeps the index within the table even for a negative day; the month below is
  // 1-based, so 0 gives "Dec".
  line += kDayNames[((now.day_of_week % 7) + 7) % 7];
  line += "  ";
  line += kMonthNames[((now.month - 1) % 12 + 12) % 12];
  line += ' ';
  line += TwoDigits(now.day);
  line += ' ';
  line += std::to_string(now.year);
  return line;
}

std::string WithoutControlBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendWithoutControlBytes(text, &out);
  return out;
}

RunLog::RunLog(Dos& dos, Clock& clock, std::string name)
    : dos_(dos), clock_(clock), file_(dos, std::move(name)) {}

bool RunLog::IsTheLog(const std::string& dos_name) {
  std::string log_host, other_host;
  if (dos_.Resolve(kRunLogName, &log_host) != 0 || dos_.Resolve(dos_name, &other_host) != 0) {
    return false;
  }
  const FileStatus log = dos_.fs().Stat(log_host);
  const FileStatus other = dos_.fs().Stat(other_host);
  // Inode numbers are unique only within a device, so both must agree; an inode of 0 never counts
  // as a match.
  return log.exists && other.exists && log.inode != 0 && log.device == other.device &&
         log.inode == other.inode;
}

void RunLog::OpenRunLog() {
  {
    BreakHold hold;
    file_.Append();
    file_.Write("\r\n" + LogHeaderLine(clock_.Now()) + "\r\n");
  }
  CheckBreak();
}

std::string RunLog::StartLogLine(char mark, size_t room) {
  const LocalDateTime now = clock_.Now();
  std::string stamp;
  stamp.reserve(kTextColumn + room + 2);
  stamp += mark;
  stamp += ' ';
  AppendTwoDigits(now.hour, &stamp);
  stamp += ':';
  AppendTwoDigits(now.minute, &stamp);
  stamp += ':';
  AppendTwoDigits(now.second, &stamp);
  stamp += "  ";
  return stamp;
}

void RunLog::WriteWhole(std::string line) {
  line += "\r\n";
  file_.Write(line);
}

void RunLog::WriteLogLine(char mark, std::string_view text) {
  std::string line = StartLogLine(mark, text.size());
  AppendWithoutControlBytes(text, &line);
  WriteWhole(std::move(line));
}

void RunLog::WriteEmptyLine() { WriteWhole(std::string()); }

void RunLog::WriteWrappedLogText(std::string_view area_name, std::string_view text) {
  std::string line = StartLogLine('X') + WithoutControlBytes(area_name) + " ";
  // A five-character area name leaves 78 - 18 = 60 columns: the stamp, name and space fill 18, and
  // text runs from 19 to 78.
  long room = kWrapLastColumn - (kTextColumn + static_cast<long>(area_name.size()));
  const std::string clean = WithoutControlBytes(text);
  std::string_view rest = clean;
  for (;;) {
    if (static_cast<long>(rest.size()) <= room) {
      WriteWhole(line + std::string(rest));
      return;
    }
    // With no room left beside a long area name, nothing is cut, and the whole text moves to the
    // next line, whose 66 columns guarantee progress.
    size_t cut = 0;
    if (room > 0) {
      const size_t space = rest.substr(0, static_cast<size_t>(room)).rfind(' ');
      // A word longer than the room is broken at the room's end.
      cut = space == std::string_view::npos ? static_cast<size_t>(room) : space + 1;
    }
    WriteWhole(line + std::string(rest.substr(0, cut)));
    rest.remove_prefix(cut);
    line = StartLogLine('X');
    room = kWrapLastColumn - kTextColumn + 1;
  }
}

void RunLog::Close() { file_.Close(); }

}  // namespace mrl
