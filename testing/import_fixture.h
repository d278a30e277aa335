// A small BBS in a temporary directory for the import tests: the records,
// an area with its .DIR file, uploads, a listing, a fixed clock, and a
// RunContext over them. The directory is current while the fixture lives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bbsfiles/extended_record.h"
#include "bbsfiles/file_area_record.h"
#include "bbsfiles/file_entry_record.h"
#include "bbsfiles/general_record.h"
#include "bbsfiles/scheme_record.h"
#include "bbsfiles/user_record.h"
#include "config/config_record.h"
#include "import/run_context.h"
#include "runtime/clock.h"
#include "runtime/dos.h"
#include "runtime/file_system.h"
#include "screen/console.h"
#include "testing/files.h"
#include "testing/fixed_clock.h"
#include "testing/temp_dir.h"

namespace mrl {

// FOO.ZIP, BAR.ZIP with two continuation lines, OLD.ZIP (a duplicate where
// the area knows it) with one, GONE.ZIP (missing) with one.
extern const char kExampleListing[];

// Wednesday 15 June 1994, 09:05:03.
LocalDateTime TestNow();

struct TestArea {
  std::string name = "Utilities";
  std::string file_name = "UTIL";
  std::string download = "FILES\\";
  uint8_t flags = 0;
  std::vector<std::string> known;  // names already in the .DIR (EntryName form)
};

class ImportFixture {
 public:
  ImportFixture();
  ~ImportFixture();

  const std::string& root() const { return root_; }
  FixedClock& clock() { return clock_; }
  Dos& dos() { return *dos_; }
  Console& console() { return console_; }
  RunState& state() { return state_; }
  RunContext& run() { return run_; }

  // Whole-run setup: RENEGADE.DAT, DATA\SCHEME.DAT, DATA\FBASES.DAT,
  // DATA\USERS.DAT (users records; record 1 the SysOp), MORLEND.CFG.
  void WriteBbs(const std::vector<TestArea>& areas, int users = 3);
  // The whole run of kExampleListing: one area that knows OLD.ZIP, with
  // FOO.ZIP and BAR.ZIP uploaded (GONE.ZIP is not).
  void WriteExampleBbs(size_t foo_size, size_t bar_size);
  GeneralRecord general;
  SchemeRecord scheme;
  ConfigRecord config = ConfigRecord::Default();

  // Unit setup: the first area's state with its .DIR open and names known.
  void SetUpArea(const std::vector<std::string>& known, const TestArea& area = {});
  void AddUpload(const std::string& name, size_t size, const std::string& download = "FILES");
  void WriteListing(const std::string& text, const std::string& download = "FILES",
                    const std::string& name = "FILES.BBS");
  RunContext& OpenListing(const std::string& download = "FILES",
                          const std::string& name = "FILES.BBS");

  void CloseLog();
  // Event lines of MORLEND.LOG as "mark|text" (the time stamp taken out).
  std::vector<std::string> LogEventTexts() const;
  std::string LogText() const { return ReadFileIfExists(root_ + "/MORLEND.LOG").value_or(""); }

  // The screen as text rows (absolute, 1-based), trailing blanks cut.
  std::string Row(int row) const;

 private:
  TempDir dir_;
  CurrentDirectoryGuard cwd_;
  std::string root_;
  FixedClock clock_;
  std::unique_ptr<Dos> dos_;
  Console console_;
  RunState state_;
  std::unique_ptr<RunLog> log_;
  RunContext run_;
};

}  // namespace mrl
