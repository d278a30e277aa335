/*
 * Runs the configuration editor from start-up to exit: the record is loaded or defaulted, the menu
 * is drawn from it, and keys change the copy in memory. The record is saved only after the key
 * loop returns, so an error or break in the loop loses the session's changes. Errors raised in the
 * body pass through the exit chain to the handler, which reports just the short-file error and
 * sets the status to 0. Single-key edits write their new value at fixed screen places, while the
 * archiver search gets a callback that redraws the whole menu.
 */
#include "config/mrlcfg_app.h"

#include <span>

#include "config/archiver_locator.h"
#include "runtime/ascii.h"
#include "runtime/error.h"
#include "runtime/record_file.h"
#include "runtime/whole_file.h"
#include "screen/colors.h"
#include "screen/line_editor.h"
#include "screen/screen_helpers.h"

namespace mrl {

namespace {

// The high digit of an attribute is the background and the low digit the foreground: 1Eh is yellow
// on blue.
constexpr uint8_t kLetterAttr = 0x1E;
constexpr uint8_t kLabelAttr = 0x13;
constexpr uint8_t kValueAttr = 0x1F;
constexpr uint8_t kNoticeHeadingAttr = 0x0E;
constexpr uint8_t kNoticeLinesAttr = 0x0A;
constexpr uint8_t kReportAttr = 0x0F;

// The switches' places stay fixed even when a long path pushes the menu down.
constexpr int kSearchFileIdColumn = 31, kSearchFileIdRow = 2;
// Labels start at column 5, after the three-character letter; this one has 34 characters, so its
// value stands at 5 + 34 = 39.
constexpr int kNotifyColumn = 39, kNotifyRow = 6;
constexpr int kExtCharColumn = 39, kExtCharRow = 7;

// Leaves the cursor where the value ended, which DrawConfigMenu relies on when it asks WhereY for
// the next row.
void MenuLine(Console& console, int row, const char* letter, const char* label,
              const std::string& value) {
  console.GotoXY(2, row);
  console.SetTextAttr(kLetterAttr);
  console.Write(letter);
  console.SetTextAttr(kLabelAttr);
  console.Write(label);
  console.SetTextAttr(kValueAttr);
  console.Write(value);
}

}  // namespace

const char* const kUpdateSources[6] = {
    "   Harbour Light BBS, the Morlend support board, file area \"Utilities\"",
    "   The MORLEND_NEWS message echo, where every new release is announced",
    "   The MORLEND file echo, which carries each release to member boards",
    "   A file request for the magic name MORLEND at the support board",
    "   The support board's bulletin of release notes, MRLNEWS.TXT",
    "   Questions and reports are welcome in the MORLEND_NEWS echo.",
};

void DrawConfigMenu(Console& console, const ConfigRecord& record) {
  console.ClearWindow();
  MenuLine(console, 2, "A. ",
           "Search for FILE_ID.DIZ  : ", record.SearchFileId() == 1 ? "Yes" : "No");
  MenuLine(console, console.WhereY() + 1, "B. ", "Location of ARJ.EXE     : ", record.ArjPath());
  MenuLine(console, console.WhereY() + 1, "C. ",
           "Location of PKUNZIP.EXE : ", record.PkunzipPath());
  MenuLine(console, console.WhereY() + 1, "D. ", "Location of LHA.EXE     : ", record.LhaPath());
  MenuLine(console, console.WhereY() + 1, "E. ",
           "Note to SysOp if problem occurs : ", record.NotifySysOp() != 0 ? "Yes" : "No");
  MenuLine(console, console.WhereY() + 1, "F. ",
           "Extended description character  : ", std::string(1, record.ExtDescChar()));
  MenuLine(console, console.WhereY() + 2, "Q. ", "Quit", "");
}

// Only references are kept, so dos and console must outlive the program.
ConfigProgram::ConfigProgram(Dos& dos, Console& console)
    : dos_(dos), console_(console), record_(ConfigRecord::Default()) {}

void ConfigProgram::DrawConfigMenu() { mrl::DrawConfigMenu(console_, record_); }

int ConfigProgram::Main(ExitChain& chain) {
  chain.Install([this](ExitState& state) { ExitHandler(state); });
  // The body runs to its end or failure before the chain starts, as its result is the chain's
  // argument.
  return chain.Run(RunGuarded([this] { Body(); }));
}

void ConfigProgram::Body() {
  // Taken first, because the closing step returns here after any archiver search has moved
  // elsewhere.
  start_directory_ = dos_.CurrentDirectory();
  CursorOff(console_);
  console_.SetWindow(1, 1, kScreenColumns, kScreenRows);
  console_.TextBackground(color::kBlue);
  console_.ClearWindow();
  ShowBanner(console_, kConfigTitle);
  // Expanded now, before the locator moves the current directory.
  config_path_ = dos_.FullPath(kConfigFileName);
  Load();
  console_.TextBackground(color::kBlue);
  DrawConfigMenu();
  KeyLoop();
  SaveAndSayGoodbye();
}

// A file longer than one record is accepted: only its first 1115 bytes are read, and the save
// later cuts it to that size.
void ConfigProgram::Load() {
  RecordFile file(dos_, config_path_, ConfigRecord::kSize);
  if (file.TryOpen() != 0) {
    // Missing, read-only or unreachable: start from the defaults, silently.
    record_ = ConfigRecord::Default();
    return;
  }
  // A file too short for a whole record raises 100 here.
  file.Read(record_.bytes());
  file.Close();
}

void ConfigProgram::KeyLoop() {
  for (;;) {
    uint8_t key = console_.ReadKey();
    key = static_cast<uint8_t>(AsciiUpper(static_cast<char>(key)));
    // An extended key arrives as 0 and then its scan code, each matched on
    // its own: PgDn (51h) quits as Q does, F7 (41h) acts as A.
    switch (key) {
      case 'A': {
        // Every value but 1 becomes 1, so a loaded 2, shown as No, turns into Yes.
        record_.SetSearchFileId(record_.SearchFileId() == 1 ? 0 : 1);
        console_.GotoXY(kSearchFileIdColumn, kSearchFileIdRow);
        console_.SetTextAttr(kValueAttr);
        // The blank after No wipes the last letter of an earlier Yes.
        console_.Write(record_.SearchFileId() == 1 ? "Yes" : "No ");
        break;
      }
      case 'B':
      case 'C':
      case 'D': {
        ArchiverLocator locator(dos_, console_, record_, [this] { DrawConfigMenu(); });
        locator.SetInstalledDirectories(installed_front_ends_);
        // B, C and D become 1, 2 and 3; the key is already in upper case, so small letters give
        // the same numbers.
        locator.Run(key - 'A');
        break;
      }
      case 'E': {
        record_.SetNotifySysOp(record_.NotifySysOp() == 0 ? 1 : 0);
        console_.GotoXY(kNotifyColumn, kNotifyRow);
        console_.SetTextAttr(kValueAttr);
        console_.Write(record_.NotifySysOp() != 0 ? "Yes" : "No ");
        break;
      }
      case 'F': EditExtDescChar(); break;
      case 'Q': return;
      // The 0 that leads an extended key ends up here, and the next ReadKey brings its scan code.
      default: break;
    }
  }
}

void ConfigProgram::EditExtDescChar() {
  console_.GotoXY(kExtCharColumn, kExtCharRow);
  console_.SetTextAttr(kValueAttr);
  std::string buffer(1, record_.ExtDescChar());
  EditLine(console_, 1, buffer, 0);
  // An emptied field keeps the old character.
  if (!buffer.empty()) record_.SetExtDescChar(buffer[0]);
  // The character is drawn again because an emptied field must show the one that was kept.
  console_.GotoXY(kExtCharColumn, kExtCharRow);
  console_.WriteChar(static_cast<uint8_t>(record_.ExtDescChar()));
}

// If the replacement fails, the error skips the notice and the return to the starting directory;
// the exit handler still shows the cursor.
void ConfigProgram::SaveAndSayGoodbye() {
  record_.SetConfigVersion(kConfigVersionText);
  // Written beside the old file and renamed over it; a read-only file fails
  // with 5 and stays as it was.
  ReplaceFile(dos_, config_path_, record_.bytes());

  CursorOn(console_);
  console_.SetWindow(1, kWorkTop, kScreenColumns, kScreenRows);
  console_.SetTextAttr(kNoticeHeadingAttr);
  console_.ClearWindow();
  console_.GotoXY(1, 3);
  console_.WriteLn("Look for the latest update of Morlend at : ");
  console_.WriteLn();
  console_.SetTextAttr(kNoticeLinesAttr);
  for (const char* line : kUpdateSources) console_.WriteLn(line);
  // The heading is on row 3 and the six lines on rows 5 to 10, so the cursor rests below one blank
  // row.
  console_.GotoXY(1, 12);
  dos_.ChangeDirectory(start_directory_);
}

// Clearing the code here also hides the failure from exit procedures installed earlier, since they
// run after this one.
void ConfigProgram::ExitHandler(ExitState& state) {
  if (state.code != 0) {
    if (state.code == dos::kReadPastEnd) {
      console_.SetWindow(1, kWorkTop, kScreenColumns, kScreenRows);
      console_.SetTextAttr(kReportAttr);
      console_.ClearWindow();
      console_.GotoXY(1, 2);
      console_.Write("MrlCfg detected run-time error ");
      console_.WriteNumber(state.code);
      console_.Write(" at ");
      console_.Write(FormatLocation(state.where));
      console_.WriteLn(".");
      console_.Write("MORLEND.CFG is not a Morlend ");
      console_.Write(kConfigVersionText);
      console_.WriteLn(" configuration file.  Please delete it.");
      console_.WriteLn();
    }
    // Every failure, Ctrl-Break included, ends quietly with status 0.
    state.code = 0;
    state.where = ErrorLocation{};
  }
  CursorOn(console_);
}

}  // namespace mrl
