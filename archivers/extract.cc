#include "archivers/extract.h"

#include <unistd.h>

#include <memory>

#include "archivers/archive_scan.h"
#include "archivers/archive_source.h"
#include "archivers/arj_reader.h"
#include "archivers/lha_reader.h"
#include "archivers/output_file.h"
#include "archivers/zip_reader.h"

namespace mrl {

namespace {

std::unique_ptr<MemberReader> ReaderFor(ArchiveFormat format, ArchiveSource& source) {
  switch (format) {
    case ArchiveFormat::kZip: return std::make_unique<ZipReader>(source);
    case ArchiveFormat::kLha: return std::make_unique<LhaReader>(source);
    case ArchiveFormat::kArj: return std::make_unique<ArjReader>(source);
  }
  return nullptr;
}

// Closes a descriptor at the end of the scope.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

ExtractResult ExtractMembers(ArchiveFormat format, const std::string& archive_path,
                             const std::string& dest, const std::vector<std::string>& names,
                             const ExtractLimits& limits, bool overwrite) {
  ExtractResult result;
  std::string error;
  const Fd archive{ArchiveSource::OpenFile(archive_path, error)};
  if (archive.fd < 0) {
    result.failed = true;
    result.messages.push_back(error);
    return result;
  }
  const Fd dest_fd{OpenDestination(dest, error)};
  if (dest_fd.fd < 0) {
    result.failed = true;
    result.messages.push_back(error);
    return result;
  }
  ArchiveSource source(archive.fd, SteadyClock::now() + limits.time_limit);
  const std::unique_ptr<MemberReader> reader = ReaderFor(format, source);
  ArchiveScan(*reader, dest_fd.fd, names, limits, overwrite, result).Run();
  return result;
}

}  // namespace mrl
