// One pass over an archive: every member's base name is compared with the
// requested names, and each match that is a regular file is written flat
// into DEST under the requested name. The whole archive is scanned so that
// damage is reported even after a match.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "archivers/extract.h"
#include "archivers/member_reader.h"

namespace mrl {

class ArchiveScan {
 public:
  ArchiveScan(MemberReader& reader, int dest_fd, const std::vector<std::string>& names,
              const ExtractLimits& limits, bool overwrite, ExtractResult& result);

  // Nothing is read when no requested name is left to look for.
  void Run();

 private:
  struct Wanted {
    std::string name;
    bool done = false;
  };

  void Add(const std::string& text);
  void Fail(const std::string& text);
  void TakeNames(const std::vector<std::string>& names);
  // The next member that could be extracted; false at the end or on giving up.
  bool NextHeader();
  std::vector<Wanted*> TargetsFor(std::string_view base);
  void ExtractTo(const std::vector<Wanted*>& targets);

  MemberReader& reader_;
  const int dest_fd_;
  const ExtractLimits limits_;
  const bool overwrite_;
  ExtractResult& result_;
  std::vector<Wanted> wanted_;
  MemberHeader header_;
  int64_t headers_ = 0;
  bool stop_ = false;
};

}  // namespace mrl
