#include "import/exit_report.h"

#include "import/sysop_notice.h"
#include "screen/screen_helpers.h"

namespace mrl {
namespace {

constexpr char kErrorLinePrefix[] = "Morlend detected run-time error ";
// Text attributes (background black): the error line, the summary, and
// the DOS default the program leaves behind.
constexpr uint8_t kErrorLineAttr = 0x02;
constexpr uint8_t kSummaryAttr = 0x0F;
constexpr uint8_t kLeftBehindAttr = 0x07;

}  // namespace

std::string ErrorLine(uint16_t code, const ErrorLocation& where) {
  return kErrorLinePrefix + std::to_string(code) + " at " + FormatLocation(where) + ".";
}

void ExitReport(RunContext& run, ExitState& state) {
  Console& con = run.console;
  RunState& s = run.state;
  con.SetTextAttr(kErrorLineAttr);
  if (state.code != 0) {
    const std::string error_line = ErrorLine(state.code, state.where);
    con.Write(error_line);
    con.WriteLn();
    const std::string summary = RunSummary(s);
    con.SetTextAttr(kSummaryAttr);
    WriteCentered(con, summary, con.WhereY() + 1);

    if (state.code == dos::kCtrlBreak) {
      run.log.WriteLogLine('X', "Ctrl-Break Abort");
    } else {
      run.log.WriteLogLine('X', error_line);
      if (state.code == dos::kFileNotFound) {
        run.log.WriteLogLine('X', s.CurrentFileName + " could not be found.");
      } else if (state.code == dos::kAccessDenied) {
        run.log.WriteWrappedLogText(s.Area.AreaName(), kCdRomMessage);
      }
    }
    run.log.WriteLogLine('~', summary);
    run.log.WriteEmptyLine();

    // A failed close of FBASES.DAT (it fails when the file was never
    // opened) clears the code, so the notice then goes out even after a
    // Ctrl-Break.
    if (!s.FileBases || s.FileBases->TryClose() != 0) state.code = 0;
    run.log.Close();
    if (state.code != dos::kCtrlBreak && s.Config.NotifySysOp() != 0) SendSysOpNotice(run);
    state.code = 0;
    state.where = ErrorLocation{};
  }
  CursorOn(con);
  con.WriteLn();
  con.WriteLn();
  con.WriteLn();
  con.GotoXY(1, con.WhereY() - 2);
  con.SetTextAttr(kLeftBehindAttr);
}

}  // namespace mrl
