#include "import/run_log.h"

namespace mrl {
namespace {

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Columns 13 to 78 hold the text of an event line.
constexpr int kWrapLastColumn = 78;
constexpr int kTextColumn = 13;

}  // namespace

std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  if (text.size() == 1) text.insert(text.begin(), '0');
  return text;
}

std::string LogHeaderLine(const LocalDateTime& now) {
  std::string line = "---------- ";
  line += ' ';
  line += kDayNames[((now.day_of_week % 7) + 7) % 7];
  line += "  ";
  line += kMonthNames[((now.month - 1) % 12 + 12) % 12];
  line += ' ';
  line += TwoDigits(now.day);
  line += ' ';
  line += std::to_string(now.year);
  return line;
}

RunLog::RunLog(Dos& dos, Clock& clock) : clock_(clock), file_(dos, kRunLogName) {}

void RunLog::OpenRunLog() {
  file_.Append();
  file_.WriteLn();
  file_.Write(LogHeaderLine(clock_.Now()));
  file_.WriteLn();
}

void RunLog::StartLogLine(char mark) {
  const LocalDateTime now = clock_.Now();
  std::string stamp(1, mark);
  stamp += ' ';
  stamp += TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
  stamp += "  ";
  file_.Write(stamp);
}

void RunLog::Write(std::string_view text) { file_.Write(text); }

void RunLog::EndLine() { file_.WriteLn(); }

void RunLog::WriteWrappedLogText(std::string_view area_name, std::string_view text) {
  StartLogLine('X');
  file_.Write(area_name);
  file_.Write(" ");
  long room = kWrapLastColumn - (kTextColumn + static_cast<long>(area_name.size())) ;
  std::string_view rest = text;
  for (;;) {
    if (static_cast<long>(rest.size()) <= room) {
      file_.Write(rest);
      file_.WriteLn();
      return;
    }
    size_t cut = 0;
    if (room > 0) {
      const size_t space = rest.substr(0, static_cast<size_t>(room)).rfind(' ');
      // A word longer than the room is broken at the room's end.
      cut = space == std::string_view::npos ? static_cast<size_t>(room) : space + 1;
    }
    file_.Write(rest.substr(0, cut));
    file_.WriteLn();
    rest.remove_prefix(cut);
    StartLogLine('X');
    room = kWrapLastColumn - kTextColumn + 1;
  }
}

void RunLog::Close() { file_.Close(); }

}  // namespace mrl
