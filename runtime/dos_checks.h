// Checks the DOS layer makes before a host call, so a read-only file or
// directory is refused as DOS would refuse it, even where the host would
// let root through. Internal to runtime/.
#pragma once

#include <memory>
#include <string>

#include "runtime/file_system.h"

namespace mrl {

struct WhoRuns;

// May host_path, whose status the lookup gave, be opened for writing? An
// existing file must be a non-directory without the read-only attribute; a
// missing one (when may_create) needs an existing, writable directory.
// Read-only here is the owner-write bit: a read-only mount refuses the open
// or create itself (EROFS, which is 5 as well). Returns 0 or the DOS number.
// With who, also that user's write permission on the file (or directory).
int CheckWritable(FileSystem& fs, const std::string& host_path, const FileStatus& status,
                  bool may_create, const WhoRuns* who = nullptr);

// May a file be made in (or deleted from) the directory of that status?
// 3 when it is no directory, 5 read-only (or, with who, not permitted).
int CheckTakesEntries(const FileStatus& directory, const WhoRuns* who = nullptr);

// The same for a path not yet looked at; the file's read-only mount counts
// too, for callers that decide on it before any host call refuses.
// *status receives the file's status.
int CheckWritable(FileSystem& fs, const std::string& host_path, bool may_create, FileStatus* status,
                  const WhoRuns* who = nullptr);

class Dos;

// Resolves a DOS name, makes the read-only checks and opens it in mode
// (kCreate may make the file). *status (when given) receives the opened
// file's own status; exists stays false where the host cannot tell it.
// Returns 0 or the DOS number.
int OpenForWriting(Dos& dos, const std::string& dos_name, OpenMode mode,
                   std::unique_ptr<HostFile>* file, FileStatus* status = nullptr);

}  // namespace mrl
