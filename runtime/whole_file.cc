#include "runtime/whole_file.h"

#include <string>

#include "runtime/ctrl_break.h"
#include "runtime/dos_checks.h"
#include "runtime/error.h"

namespace mrl {
namespace {

// Writes the bytes to a new file at temp and makes them durable.
int WriteTemporary(FileSystem& fs, const std::string& temp, std::span<const uint8_t> bytes) {
  std::unique_ptr<HostFile> file;
  if (const int err = fs.Open(temp, OpenMode::kCreate, &file); err != 0) {
    return DosErrorFromErrno(err);
  }
  int result = 0;
  if (!bytes.empty()) {
    size_t put = 0;
    const int err = file->Write(bytes.data(), bytes.size(), &put);
    if (err != 0) result = DosErrorFromErrno(err);
    else if (put != bytes.size()) result = dos::kDiskWriteIncomplete;
  }
  if (result == 0) {
    if (const int err = file->Sync(); err != 0) result = DosErrorFromErrno(err);
  }
  const int close_err = file->Close();
  if (result == 0 && close_err != 0) result = DosErrorFromErrno(close_err);
  return result;
}

// Rewrites an existing file over its own bytes, for a directory that takes
// no new entry (so nothing can be written beside the file) while the file
// itself may be written.
int RewriteInPlace(FileSystem& fs, const std::string& host, std::span<const uint8_t> bytes) {
  std::unique_ptr<HostFile> file;
  if (const int err = fs.Open(host, OpenMode::kReadWrite, &file); err != 0) {
    return DosErrorFromErrno(err);
  }
  int result = 0;
  size_t put = 0;
  if (const int err = file->Write(bytes.data(), bytes.size(), &put); err != 0) {
    result = DosErrorFromErrno(err);
  } else if (put != bytes.size()) {
    result = dos::kDiskWriteIncomplete;
  } else if (const int cut = file->Truncate(); cut != 0) {
    result = DosErrorFromErrno(cut);
  }
  const int close_err = file->Close();
  if (result == 0 && close_err != 0) result = DosErrorFromErrno(close_err);
  return result;
}

}  // namespace

int TryReplaceFile(Dos& dos, const std::string& dos_name, std::span<const uint8_t> bytes) {
  CheckBreak();
  std::string host;
  if (const int err = dos.Resolve(dos_name, &host); err != 0) return err;
  FileSystem& fs = dos.fs();
  FileStatus status;
  if (const int err = CheckWritable(fs, host, true, &status); err != 0) return err;
  if (status.exists && status.is_link) {
    // Replace what the link names, not the link.
    std::string real;
    if (fs.RealPath(host, &real) == 0) host = real;
  }
  // The rename needs a new entry in the directory, as a create would.
  const FileStatus parent = fs.Stat(HostParent(host));
  if (!parent.exists || !parent.is_directory) return dos::kPathNotFound;
  if (parent.read_only) {
    // No file can be made beside it; a writable file is still rewritten.
    return status.exists ? RewriteInPlace(fs, host, bytes) : dos::kAccessDenied;
  }

  // A copy left by a rewrite that was killed is stale: one program at a
  // time runs here, so nothing else can be writing it.
  const std::string temp = host + ".$$$";
  if (fs.Stat(temp).exists) {
    if (const int err = fs.Remove(temp); err != 0) return DosErrorFromErrno(err);
  }
  int result = WriteTemporary(fs, temp, bytes);
  if (result == 0 && status.exists) {
    // The new copy takes the old one's owner, group and mode. Where this
    // user may not give it that owner or group, the file is rewritten
    // where it stands, which keeps them.
    const FileStatus made = fs.Stat(temp);
    if (made.owner != status.owner || made.group != status.group) {
      if (fs.SetOwner(temp, status.owner, status.group) != 0) {
        fs.Remove(temp);
        return RewriteInPlace(fs, host, bytes);
      }
    }
    if (const int err = fs.SetPermissions(temp, status.permissions); err != 0) {
      result = DosErrorFromErrno(err);
    }
  }
  if (result == 0) {
    if (const int err = fs.Rename(temp, host); err != 0) result = DosErrorFromErrno(err);
  }
  if (result != 0) fs.Remove(temp);
  return result;
}

void ReplaceFile(Dos& dos, const std::string& dos_name, std::span<const uint8_t> bytes,
                 SourceLocation where) {
  if (const int err = TryReplaceFile(dos, dos_name, bytes); err != 0) {
    RaiseOn(dos_name, static_cast<uint16_t>(err), where);
  }
}

}  // namespace mrl
