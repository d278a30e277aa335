// MORLEND.LOG: a block per run (empty line, header), event lines stamped
// with mark and time, the summary. Each line is built whole and written
// with one call, so a kill, a break or a full disk never leaves part of a
// line; the run's header goes out whole with its empty line, or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/clock.h"
#include "runtime/dos.h"
#include "runtime/text_file.h"

namespace mrl {

inline constexpr char kRunLogName[] = "MORLEND.LOG";

// "---------- " " Wed" "  " "Jan" " " "05" " " "1994".
std::string LogHeaderLine(const LocalDateTime& now);
// People read the log in terminals: a control byte (below 20h, or 7Fh)
// becomes "?".
std::string WithoutControlBytes(std::string_view text);

class RunLog {
 public:
  // The check keeps its log in a private directory, under another name.
  RunLog(Dos& dos, Clock& clock, std::string name = kRunLogName);

  bool is_open() const { return file_.is_open(); }
  // The DOS name names the BBS's MORLEND.LOG (through a link, or a hard
  // link), the file a run appends to, wherever this log is kept.
  bool IsTheLog(const std::string& dos_name);

  // Opens for appending (creating it when missing), then writes an empty
  // line and the header; a break meanwhile is raised once they are out.
  void OpenRunLog();
  // One event line: the stamp, the text (control bytes as "?"), CR LF.
  void WriteLogLine(char mark, std::string_view text);
  void WriteEmptyLine();
  // An "X" line naming the area (colour codes kept), the text word-wrapped
  // to end by column 78; continuation lines get their own stamp.
  void WriteWrappedLogText(std::string_view area_name, std::string_view text);
  void Close();

 private:
  void WriteWhole(std::string line);  // CR LF added
  // mark, a space, HH:MM:SS (the clock read now), two spaces; with room
  // for that much text and the line end.
  std::string StartLogLine(char mark, size_t room = 0);
  Dos& dos_;
  Clock& clock_;
  TextWriter file_;
};

}  // namespace mrl
