// The fuzz targets' working tree: one directory under $TMPDIR (default
// /tmp) per process, made current, and removed again when the process
// exits normally (a crash leaves it for whoever started the run to clear).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace mrl {

inline const std::string& FuzzScratch() {
  // Never destroyed, so the removal at exit can still name it.
  static const std::string& root = *new std::string([] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/mrl-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::current_path("/", ignored);
      std::filesystem::remove_all(FuzzScratch(), ignored);
    });
    return pattern;
  }());
  return root;
}

}  // namespace mrl
