// DOS services on the host: DOS names to host paths (drive map, case-
// insensitive components), attributes, delete, directory search, current
// directory, full-path expansion. Every operation first checks Ctrl-Break.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/clock.h"
#include "runtime/error.h"
#include "runtime/file_system.h"
#include "runtime/name_resolver.h"

namespace mrl {

// The drive a DOS name starts with ("c:\\X" gives 'C'), upper case; none
// without a letter and a colon in front.
std::optional<char> DosDriveOf(std::string_view name);

// --drive L=DIR: drive letter L names host directory DIR.
class DriveMap {
 public:
  void Map(char letter, std::string host_dir);
  // Parses "L=DIR"; false when malformed.
  bool MapOption(const std::string& option);
  std::optional<std::string> HostDirectory(char letter) const;
  std::vector<char> Letters() const;  // mapped letters, upper case, A to Z
  bool empty() const { return drives_.empty(); }

 private:
  std::map<char, std::string> drives_;
};

namespace attr {
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;
}  // namespace attr

// Who a run is, for a check made ahead of it: root (uid 0) is stopped only
// by the read-only rule; anyone else needs the host's write permission too.
struct WhoRuns {
  uint32_t uid = 0;
  std::vector<uint32_t> groups;
};

struct DirEntry {
  std::string name;        // host name as stored
  uint8_t attributes = 0;  // attr:: bits
  bool is_link = false;    // a link (a tree search never descends through one)
};

class Dos {
 public:
  Dos(FileSystem& fs, Clock& clock, DriveMap drives = {});

  FileSystem& fs() { return fs_; }
  Clock& clock() { return clock_; }
  const DriveMap& drives() const { return drives_; }

  // DOS name to host path. Separators "\" and "/"; "L:" names a mapped
  // drive (unmapped: 3); each existing component matches exactly, else
  // ignoring ASCII case; trailing blanks and dots of a component are
  // ignored; a missing last component keeps the name as given. A missing
  // directory on the way gives 3. *status (when given) receives the host
  // entry's status (exists false for a missing one) from the lookup itself.
  // Returns 0 or the DOS number.
  int Resolve(const std::string& dos_name, std::string* host_path, FileStatus* status = nullptr);

  // The host path of the name's last component as written, in its
  // directory as Resolve finds it; false when that directory is not found.
  // Only for an operation that makes the lookup itself and, should it
  // fail, asks Resolve.
  bool AsWritten(const std::string& dos_name, std::string* host_path);

  // Resolve for callers that only test a name: 0 (then status->exists
  // tells whether it is there) or the DOS number of a bad path.
  int Stat(const std::string& dos_name, FileStatus* status);

  // Whether the name may be opened for writing (may_create: or made), as
  // the record and text files' opens decide it: 0, or 2 missing, 3 bad
  // path, 5 read-only (the file, or the directory of a missing one; a
  // directory, pipe or device is 5 too). *status receives the file's
  // status. With who, that user's write permission must allow it too.
  int CheckWrite(const std::string& dos_name, bool may_create, FileStatus* status,
                 const WhoRuns* who = nullptr);

  // Whether files may be made in and deleted from the directory: 0, 3 no
  // directory (or a bad path), 5 read-only or, with who, not permitted.
  int CheckTakesEntries(const std::string& dos_dir, const WhoRuns* who = nullptr);

  // Deletes a file: 2 missing, 5 read-only or its directory read-only.
  int TryDelete(const std::string& dos_name);
  void Delete(const std::string& dos_name, SourceLocation where = SourceLocation::current());

  // Whether a directory search gives the read-only attribute. Telling it
  // costs a status and a mount test of the directory (and of each entry on
  // another mount); a search that only walks names leaves it out.
  enum class ReadOnlyBit { kLeftOut, kTested };

  // Find-first/next over a host directory: the entries whose attributes
  // pass the mask as on DOS (attribute 10h yields files and directories
  // that are neither hidden nor system), sorted by name for a stable order.
  // attr::kReadOnly is set only with ReadOnlyBit::kTested. 3 when host_dir
  // is no directory.
  int FindEntriesIn(const std::string& host_dir, uint8_t attribute_mask, ReadOnlyBit read_only,
                    std::vector<DirEntry>* entries);

  // Current directory: in DOS form (C:\ARJ) when under a mapped drive,
  // else the host path.
  std::string CurrentDirectory();
  int TryChangeDirectory(const std::string& dos_name);
  void ChangeDirectory(const std::string& dos_name,
                       SourceLocation where = SourceLocation::current());

  // A name made absolute against the current directory, in the same form
  // (DOS when the current directory is on a mapped drive).
  std::string FullPath(const std::string& dos_name);

 private:
  // The host prefix and the trimmed components of a DOS name, into split_.
  int Split(const std::string& dos_name);

  struct SplitName {
    std::string base;                // host prefix; empty: the host cwd
    std::vector<std::string> parts;  // trimmed components
    // While reusable, names starting with dir_text have these first
    // dir_parts components.
    bool reusable = false;
    std::string dir_text;
    size_t dir_parts = 0;
  };

  FileSystem& fs_;
  Clock& clock_;
  DriveMap drives_;
  NameResolver resolver_;
  SplitName split_;
};

}  // namespace mrl
