#include "runtime/dos_checks.h"

#include <algorithm>

#include "runtime/dos.h"
#include "runtime/error.h"

namespace mrl {

namespace {

// The host's own permission bits for who; root passes them all.
bool Permits(const WhoRuns* who, const FileStatus& status) {
  if (who == nullptr || who->uid == 0) return true;
  if (status.owner == who->uid) return (status.permissions & 0200) != 0;
  if (std::find(who->groups.begin(), who->groups.end(), status.group) != who->groups.end()) {
    return (status.permissions & 0020) != 0;
  }
  return (status.permissions & 0002) != 0;
}

}  // namespace

int CheckWritable(FileSystem& fs, const std::string& host_path, const FileStatus& status,
                  bool may_create, const WhoRuns* who) {
  if (status.exists && (status.is_regular || status.is_directory)) {
    if (status.is_directory || status.read_only || !Permits(who, status)) return dos::kAccessDenied;
    return 0;
  }
  // A pipe or device could block the program; DOS files are neither.
  if (status.exists && !status.is_link) return dos::kAccessDenied;
  // Missing (or a link to nothing, which a create would make).
  if (!may_create) return dos::kFileNotFound;
  return CheckTakesEntries(fs.Stat(HostParent(host_path)), who);
}

int CheckTakesEntries(const FileStatus& directory, const WhoRuns* who) {
  if (!directory.exists || !directory.is_directory) return dos::kPathNotFound;
  if (directory.read_only || !Permits(who, directory)) return dos::kAccessDenied;
  return 0;
}

int CheckWritable(FileSystem& fs, const std::string& host_path, bool may_create, FileStatus* status,
                  const WhoRuns* who) {
  *status = fs.Stat(host_path);
  if (status->exists && !status->read_only && fs.OnReadOnlyMount(host_path)) {
    status->read_only = true;
  }
  if (const int err = CheckWritable(fs, host_path, *status, may_create, who); err != 0) return err;
  const bool creates = !status->exists || !(status->is_regular || status->is_directory);
  if (creates && fs.OnReadOnlyMount(HostParent(host_path))) return dos::kAccessDenied;
  return 0;
}

namespace {

// An existing file opened read-write under its name as written: the open is
// the lookup, and the opened file's own status the read-only test. Anything
// but a writable regular file found so is left to the full lookup.
bool OpenedAsWritten(Dos& dos, const std::string& dos_name, std::unique_ptr<HostFile>* file,
                     FileStatus* status) {
  std::string host;
  if (!dos.AsWritten(dos_name, &host)) return false;
  std::unique_ptr<HostFile> opened;
  if (dos.fs().Open(host, OpenMode::kReadWrite, &opened) != 0) return false;
  if (opened->Status(status) != 0 || !status->is_regular || status->read_only) {
    opened->Close();
    return false;
  }
  *file = std::move(opened);
  return true;
}

}  // namespace

int OpenForWriting(Dos& dos, const std::string& dos_name, OpenMode mode,
                   std::unique_ptr<HostFile>* file, FileStatus* status) {
  FileStatus own;
  if (mode == OpenMode::kReadWrite &&
      OpenedAsWritten(dos, dos_name, file, status ? status : &own)) {
    return 0;
  }
  std::string host;
  FileStatus* checked = status ? status : &own;
  if (const int err = dos.Resolve(dos_name, &host, checked); err != 0) return err;
  if (const int err = CheckWritable(dos.fs(), host, *checked, mode != OpenMode::kReadWrite);
      err != 0) {
    return err;
  }
  if (mode == OpenMode::kAppend && !checked->exists) {
    // Missing: create it empty, then append like to any other.
    std::unique_ptr<HostFile> created;
    int err = dos.fs().Open(host, OpenMode::kCreate, &created);
    if (err == 0) err = created->Close();
    if (err != 0) return DosErrorFromErrno(err);
  }
  if (const int err = dos.fs().Open(host, mode, file); err != 0) return DosErrorFromErrno(err);
  if (status != nullptr) {
    // What was opened, which the lookup's status may no longer describe.
    *status = FileStatus{};
    (*file)->Status(status);
  }
  return 0;
}

}  // namespace mrl
