// libFuzzer target: any bytes as an area's listing, imported end to end.
// The .DIR file and EXTENDED.DAT must stay whole records, and nothing may
// crash or hang.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bbsfiles/file_entry_record.h"
#include "bbsfiles/record_io.h"
#include "bbsfiles/user_record.h"
#include "fuzz/fuzz_run.h"
#include "fuzz/fuzz_scratch.h"
#include "import/entry_builder.h"
#include "import/listing_reader.h"
#include "import/run_context.h"
#include "testing/files.h"

namespace {

namespace fs = std::filesystem;

// Built on the first call and kept for the whole process, so what is written here is shared by
// every input; the listing, AREA.DIR and EXTENDED.DAT are reset per input instead.
const std::string& Root() {
  static const std::string root = [] {
    const std::string dir = mrl::FuzzScratch();
    fs::create_directories(dir + "/DATA");
    fs::create_directories(dir + "/FILES");
    mrl::WriteFileBytes(dir + "/FILES/FOO.ZIP", std::string(1000, 'f'));
    mrl::WriteFileBytes(dir + "/FILES/A", "a");
    mrl::UserRecord user;
    user.SetUserName("Sysop");
    std::string users;
    for (int i = 0; i < 2; ++i)
      users.append(reinterpret_cast<const char*>(user.bytes().data()), user.kSize);
    mrl::WriteFileBytes(dir + "/DATA/USERS.DAT", users);
    return dir;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& root = Root();
  mrl::WriteFileBytes(root + "/FILES/FILES.BBS",
                      std::string(reinterpret_cast<const char*>(data), size));
  // Starting from an empty .DIR and no EXTENDED.DAT keeps one input's records out of the next
  // one's size checks.
  mrl::WriteFileBytes(root + "/DATA/AREA.DIR", "");
  fs::remove(root + "/DATA/EXTENDED.DAT");

  mrl::FuzzRun fuzz(root);
  mrl::Dos& dos = fuzz.dos;
  mrl::RunState& state = fuzz.state;
  mrl::RunLog& log = fuzz.log;
  mrl::RunContext& run = fuzz.run;
  state.Config = mrl::ConfigRecord::Default();
  // The first byte picks the character and still stays in the listing: a listing starting with 'A'
  // (65, odd) gets '+', one with 'F' (70, even) gets '|'. An empty input keeps the default.
  if (size > 0) state.Config.SetExtDescChar(data[0] % 2 ? '+' : '|');
  state.General.SetDataPath("DATA\\");
  state.General.SetPointDivisor(1);
  state.Area.SetAreaName("^3Fuzz|07");
  state.Area.SetAreaFileName("AREA");
  state.Area.SetDownloadPath("FILES\\");
  // A is on disk and already known, FOO.ZIP is on disk only, so a listing can name either sort.
  state.KnownNames = {"A           "};
  try {
    log.OpenRunLog();
    state.DirFile =
        std::make_unique<mrl::RecordFile>(dos, "DATA\\AREA.DIR", mrl::FileEntryRecord::kSize);
    state.DirFile->Open();
    state.Listing =
        std::make_unique<mrl::TextReader>(dos, "FILES\\FILES.BBS", mrl::LineEnds::kHost);
    state.Listing->Open();
    while (!state.Listing->Eof()) {
      // Entries that are not new go straight back to the Eof test, so the loop ends only if each
      // call moves the reader on.
      if (mrl::ReadListingEntry(run) != mrl::ListingVerdict::kNew) continue;
      mrl::SplitDescriptionInto(state);
      mrl::ReadContinuationLines(run);
      mrl::BuildEntry(run);
    }
    state.Listing->Close();
    state.DirFile->Close();
    log.Close();
  } catch (const mrl::RunError&) {
    // The abort turns a run-time failure into a crash that libFuzzer reports with its input.
    abort();  // a listing alone never ends a run
  }
  // A size of 0 passes, as when no entry was new.
  if (fs::file_size(root + "/DATA/AREA.DIR") % mrl::FileEntryRecord::kSize != 0) abort();
  // The file may be absent, and file_size would throw then, so existence is tested first.
  if (fs::exists(root + "/DATA/EXTENDED.DAT") &&
      fs::file_size(root + "/DATA/EXTENDED.DAT") % mrl::ExtendedRecord::kSize != 0) {
    abort();
  }
  // The log would grow without end over a long campaign.
  fs::remove(root + "/MORLEND.LOG");
  return 0;
}
