// MORLEND.LOG: a block per run (empty line, header), event lines stamped
// with mark and time, the summary. Every write goes through at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/clock.h"
#include "runtime/dos.h"
#include "runtime/text_file.h"

namespace mrl {

inline constexpr char kRunLogName[] = "MORLEND.LOG";

// Decimal, with a leading "0" for one digit; longer forms are not cut.
std::string TwoDigits(int value);
// "---------- " " Wed" "  " "Jan" " " "05" " " "1994".
std::string LogHeaderLine(const LocalDateTime& now);

class RunLog {
 public:
  RunLog(Dos& dos, Clock& clock);

  bool is_open() const { return file_.is_open(); }

  // Opens for appending (creating it when missing), then writes an empty
  // line and the header.
  void OpenRunLog();
  // mark, a space, HH:MM:SS, two spaces.
  void StartLogLine(char mark);
  void Write(std::string_view text);
  void EndLine();
  // An "X" line naming the area (colour codes kept), the text word-wrapped
  // to end by column 78; continuation lines get their own stamp.
  void WriteWrappedLogText(std::string_view area_name, std::string_view text);
  void Close();

 private:
  Clock& clock_;
  TextWriter file_;
};

}  // namespace mrl
