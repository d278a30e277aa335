// libFuzzer target: any bytes as a ZIP, LHA and ARJ upload, extracted by the
// readers the front-ends use. Nothing may crash or hang, DEST may hold
// FILE_ID.DIZ alone, at most 64 KiB, as an ordinary file. 7-Zip is named by
// a path that does not exist, so the run stays in this process.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "archivers/extract.h"
#include "fuzz/fuzz_scratch.h"
#include "testing/files.h"

namespace {

namespace fs = std::filesystem;

const std::string& Root() {
  static const std::string root = [] {
    setenv("MORLEND_7ZZ", "/nonexistent/7zz", 1);
    return mrl::FuzzScratch();
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string root = Root();
  const std::string archive = root + "/UPLOAD";
  const std::string dest = root + "/work";
  mrl::WriteFileBytes(archive, std::string(reinterpret_cast<const char*>(data), size));
  mrl::ExtractLimits limits;
  limits.time_limit = std::chrono::milliseconds(2000);
  for (const mrl::ArchiveFormat format :
       {mrl::ArchiveFormat::kZip, mrl::ArchiveFormat::kLha, mrl::ArchiveFormat::kArj}) {
    mrl::ExtractMembers(format, archive, dest, {"FILE_ID.DIZ", ">", "nul"}, limits);
    for (const std::string& entry : mrl::TreeOf(dest)) {
      struct stat st;
      if (entry != "FILE_ID.DIZ" || lstat((dest + "/" + entry).c_str(), &st) != 0 ||
          !S_ISREG(st.st_mode) || st.st_size > 65536 || (st.st_mode & 06000) != 0) {
        abort();
      }
    }
    std::error_code ignored;
    fs::remove_all(dest, ignored);
  }
  return 0;
}
