// Checks the DOS layer makes before a host call, so a read-only file or
// directory is refused as DOS would refuse it, even where the host would
// let root through. Internal to runtime/.
#pragma once

#include <memory>
#include <string>

#include "runtime/file_system.h"

namespace mrl {

// The directory holding a host path ("." for a bare name).
std::string HostParent(const std::string& host_path);

// May host_path be opened for writing? An existing file must be a
// non-directory without the read-only attribute; a missing one (when
// may_create) needs an existing, writable directory. Returns 0 or the DOS
// number; *status receives the file's status.
int CheckWritable(FileSystem& fs, const std::string& host_path, bool may_create,
                  FileStatus* status);

class Dos;

// Resolves a DOS name, makes the read-only checks and opens it in mode
// (kCreate may make the file). Returns 0 or the DOS number.
int OpenForWriting(Dos& dos, const std::string& dos_name, OpenMode mode,
                   std::unique_ptr<HostFile>* file, FileStatus* status = nullptr);

}  // namespace mrl
