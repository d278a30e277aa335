// libFuzzer target: one of the BBS's record files of any bytes in an
// otherwise sound tree, read by a whole MORLEND run (start, the area loop,
// the entries, the exit report and its notice) and then by the lister.
// The first byte picks the file: .DIR, FBASES.DAT, USERS.DAT or
// MORLEND.CFG; the rest is its content. Nothing may crash or hang, and a
// run may end only through the run-time failure. No program is started,
// and paths read from the records reach nothing outside the scratch tree.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_run.h"
#include "fuzz/fuzz_scratch.h"
#include "import/run_driver.h"
#include "runtime/error.h"
#include "runtime/exit_chain.h"
#include "testing/files.h"
#include "tools/bbs_tree.h"
#include "tools/file_list.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFuzzedFiles[] = {"DATA/UTIL.DIR", "DATA/FBASES.DAT", "DATA/USERS.DAT",
                                        "MORLEND.CFG"};

// Every file of a small BBS (two areas, entries known and new, an upload
// with a long description), by its path below the tree.
const std::map<std::string, std::string>& SoundTree() {
  static const std::map<std::string, std::string> files = [] {
    const fs::path base = fs::path(mrl::FuzzScratch()) / "base";
    mrl::BbsTree bbs(base);
    bbs.WriteGeneral("DATA\\", "MSGS\\", "TEMP\\");
    bbs.WriteScheme();
    bbs.WriteAreas({{"^3Utilities|07", "UTIL", "FILES\\"}, {"CD-ROM", "CDROM", "CD\\", 0}});
    bbs.WriteUsers({{"Sam Sysop", "Sam"}, {"Una User", ""}});
    mrl::ConfigRecord config = mrl::ConfigRecord::Default();
    config.SetNotifySysOp(1);
    config.SetSearchFileId(1);
    bbs.WriteConfig(config);
    bbs.WriteDir("UTIL", {mrl::MakeEntry("OLD.ZIP", "Known", 10)});
    bbs.WriteUpload("FILES\\FOO.ZIP", 1234);
    bbs.WriteUpload("FILES\\BAR.ZIP", 99);
    bbs.WriteFile("FILES\\FILES.BBS",
                  "FOO.ZIP      First file\r\n             + more text\r\n"
                  "BAR.ZIP      Second file\r\nOLD.ZIP      Known\r\nGONE.ZIP     Missing\r\n");
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(base)) {
      if (e.is_regular_file()) {
        out[e.path().lexically_relative(base).string()] = mrl::ReadFileBytes(e.path());
      } else if (e.is_directory()) {
        out[e.path().lexically_relative(base).string() + "/"] = "";
      }
    }
    fs::remove_all(base);
    return out;
  }();
  return files;
}

void WriteTree(const fs::path& root, const std::string& fuzzed_file, const std::string& bytes) {
  std::error_code ignored;
  fs::remove_all(root, ignored);
  fs::create_directories(root);
  for (const auto& [path, content] : SoundTree()) {
    if (!path.empty() && path.back() == '/') {
      fs::create_directories(root / path);
    } else {
      mrl::WriteFileBytes(root / path, content);
    }
  }
  mrl::WriteFileBytes(root / fuzzed_file, bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const fs::path root = fs::path(mrl::FuzzScratch()) / "bbs";
  WriteTree(root, kFuzzedFiles[data[0] % 4],
            std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  fs::current_path(root);

  mrl::FuzzRun fuzz(root.string());
  {
    mrl::ExitChain chain;
    mrl::RunDriver driver(fuzz.run, chain);
    chain.Run(mrl::RunGuarded([&] { driver.Run({}); }));
  }
  std::ostringstream out;
  std::ostringstream err;
  mrl::ListFiles(fuzz.dos, {}, out, err);
  fs::current_path(mrl::FuzzScratch());
  return 0;
}
