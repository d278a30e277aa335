#include "runtime/whole_file.h"

#include <cerrno>
#include <string>

#include "runtime/ctrl_break.h"
#include "runtime/dos_checks.h"
#include "runtime/error.h"

namespace mrl {
namespace {

// Returned by the step before the rename: the copy cannot take the old
// file's owner, so the file is rewritten where it stands instead.
constexpr int kRewriteInPlace = -1;

// Writes the bytes to a new file at temp and makes them durable: 0 or errno.
int WriteTemporary(FileSystem& fs, const std::string& temp, std::string_view bytes) {
  std::unique_ptr<HostFile> file;
  if (const int err = fs.Open(temp, OpenMode::kCreate, &file); err != 0) return err;
  int result = 0;
  if (!bytes.empty()) {
    size_t put = 0;
    result = file->Write(bytes.data(), bytes.size(), &put);
    if (result == 0 && put != bytes.size()) result = ENOSPC;
  }
  if (result == 0) result = file->Sync();
  const int close_err = file->Close();
  return result != 0 ? result : close_err;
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

int WriteFileAtomically(FileSystem& fs, const std::string& host, const std::string& temp,
                        std::string_view bytes,
                        const std::function<int(const std::string& temp)>& before_rename) {
  int result = WriteTemporary(fs, temp, bytes);
  if (result == 0 && before_rename) result = before_rename(temp);
  if (result == 0) result = fs.Rename(temp, host);
  if (result != 0) fs.Remove(temp);
  return result;
}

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
  // The new copy takes the old one's owner, group and mode. Where this
  // user may not give it that owner or group, the file is rewritten where
  // it stands, which keeps them.
  auto keep_owner = [&](const std::string& made_at) {
    if (!status.exists) return 0;
    const FileStatus made = fs.Stat(made_at);
    if (made.owner != status.owner || made.group != status.group) {
      if (fs.SetOwner(made_at, status.owner, status.group) != 0) return kRewriteInPlace;
    }
    return fs.SetPermissions(made_at, status.permissions);
  };
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const int result = WriteFileAtomically(fs, host, temp, text, keep_owner);
  if (result == kRewriteInPlace) return RewriteInPlace(fs, host, bytes);
  return result == 0 ? 0 : DosErrorFromErrno(result);
}

void ReplaceFile(Dos& dos, const std::string& dos_name, std::span<const uint8_t> bytes,
                 SourceLocation where) {
  if (const int err = TryReplaceFile(dos, dos_name, bytes); err != 0) {
    RaiseOn(dos_name, static_cast<uint16_t>(err), where);
  }
}

}  // namespace mrl
