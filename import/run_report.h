// The JSON report of a run or a check (its fields: report/SCHEMA.md), made
// from what the run recorded and how it ended, and written whole.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "import/run_recorder.h"
#include "import/run_state.h"
#include "import/trap_checks.h"
#include "report/report_json.h"
#include "runtime/clock.h"
#include "runtime/dos.h"
#include "runtime/error.h"

namespace mrl {

struct ReportStart {
  bool check = false;
  std::vector<std::string> command_line;  // the program's name first
  std::string directory;                  // the BBS main directory
  std::string layout;                     // the record layout's name
  LocalDateTime started;
};

// The start as it stands now: the current directory and the clock's time.
ReportStart ReportStartNow(Dos& dos, bool check, std::vector<std::string> command_line);

struct ReportEnd {
  uint16_t code = 0;  // 0 completed, 255 Ctrl-Break, else the failure
  ErrorLocation where;
  LocalDateTime ended;
  std::string current_file;  // the file the failed operation was on
};

Json RunReportJson(const ReportStart& start, const RunRecorder& recorder, const RunState& state,
                   const ReportEnd& end, const std::vector<Trap>& traps);

// Writes the report where its name says ("-" to out); a failure is told in
// one line on err.
// `stream`: the report's pipe or device, opened before the run (or null).
void WriteRunReport(FileSystem& fs, const std::string& host_path, const Json& report,
                    std::ostream& out, std::ostream& err, HostFile* stream = nullptr);

}  // namespace mrl
