/*
 * Opens the archive, then DEST, and runs one scan over the members with a reader chosen by format.
 * A failure to open either one ends the call early and is reported in the same result the scan
 * would fill, so the caller handles one status and one list of messages whichever stage stopped.
 */
#include "archivers/extract.h"

#include <unistd.h>

#include <memory>

#include "archivers/archive_scan.h"
#include "archivers/archive_source.h"
#include "archivers/arj_reader.h"
#include "archivers/lha_reader.h"
#include "archivers/output_file.h"
#include "archivers/unique_fd.h"
#include "archivers/zip_reader.h"

namespace mrl {

namespace {

std::unique_ptr<MemberReader> ReaderFor(ArchiveFormat format, ArchiveSource& source) {
  switch (format) {
    case ArchiveFormat::kZip: return std::make_unique<ZipReader>(source);
    case ArchiveFormat::kLha: return std::make_unique<LhaReader>(source);
    case ArchiveFormat::kArj: return std::make_unique<ArjReader>(source);
  }
  // The caller dereferences the reader without a check, so a new format needs its own case above.
  return nullptr;
}

}  // namespace

ExtractResult ExtractMembers(ArchiveFormat format, const std::string& archive_path,
                             const std::string& dest, const std::vector<std::string>& names,
                             const ExtractLimits& limits, bool overwrite) {
  ExtractResult result;
  std::string error;
  // The archive is opened before DEST, so one that cannot be opened leaves no new directory
  // behind.
  const UniqueFd archive(ArchiveSource::OpenFile(archive_path, &error));
  if (!archive.valid()) {
    result.failed = true;
    result.messages.push_back(error);
    return result;
  }
  const UniqueFd dest_fd(OpenDestination(dest, &error));
  if (!dest_fd.valid()) {
    result.failed = true;
    result.messages.push_back(error);
    return result;
  }
  // The deadline is set once for the whole scan, not per member.
  ArchiveSource source(archive.get(), SteadyClock::now() + limits.time_limit);
  const std::unique_ptr<MemberReader> reader = ReaderFor(format, source);
  ArchiveScan(*reader, dest_fd.get(), names, limits, overwrite, result).Run();
  return result;
}

}  // namespace mrl
