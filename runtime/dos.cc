/*
 * Turns DOS names into host paths and carries out file and directory operations on them, answering
 * with DOS error numbers. Split breaks a name into a host prefix and cleaned parts, kept in
 * split_, and the resolver makes the host path from these. split_ outlives the call so that the
 * next name in the same directory is split faster. Operations check for a pending break before
 * they touch the file system, and a delete or a change of directory also makes the resolver drop
 * what it remembers. CurrentDirectory and FullPath go the other way, giving DOS text when the
 * current directory lies under a mapped drive.
 */
#include "runtime/dos.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "runtime/ascii.h"
#include "runtime/ctrl_break.h"
#include "runtime/dos_checks.h"
#include "runtime/error.h"

namespace mrl {

// Looks at the first two characters alone: "c:x" gives 'C', while "1:x" and "c" give nothing.
std::optional<char> DosDriveOf(std::string_view name) {
  if (name.size() < 2 || name[1] != ':' || !IsAsciiLetter(name[0])) return std::nullopt;
  return AsciiUpper(name[0]);
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDrivePrefix(const std::string& name) { return DosDriveOf(name).has_value(); }

// Runs of separators, and those at either end, yield no empty parts: "\A\\B/" gives A and B.
std::vector<std::string> SplitComponents(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : text) {
    if (IsSeparator(c)) {
      if (!part.empty()) parts.push_back(std::move(part));
      // A string that was moved from has an unspecified value, so it is emptied before it is used
      // again.
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

// DOS ignores trailing blanks and dots of a name; "." and ".." keep theirs.
std::string TrimComponent(std::string part) {
  while (!part.empty() && part.back() == ' ') part.pop_back();
  // Tested between the two loops: ".. " has lost its blank by now and stays "..", while "..." goes
  // on to lose its dots and ends up empty.
  if (part == "." || part == "..") return part;
  while (!part.empty() && (part.back() == ' ' || part.back() == '.')) part.pop_back();
  return part;
}

// A component as a name's parts hold it: trimmed, unless nothing or "." is left.
void AddComponent(std::string part, std::vector<std::string>* parts) {
  std::string trimmed = TrimComponent(std::move(part));
  if (!trimmed.empty() && trimmed != ".") parts->push_back(std::move(trimmed));
}

bool IsUnder(const std::string& path, const std::string& root) {
  if (path == root) return true;
  if (root == "/") return !path.empty() && path[0] == '/';
  // The separator after the root has to match too, or "/srv/bbs2" would count as lying under
  // "/srv/bbs".
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
         path[root.size()] == '/';
}

// Joins components under a root, dropping "." and folding "..", never above
// the root. Keeps a trailing separator when the text had one.
std::string Normalize(const std::string& root, char separator, const std::string& text,
                      bool trailing) {
  std::vector<std::string> kept;
  for (const std::string& part : SplitComponents(text)) {
    if (part == ".") continue;
    if (part == "..") {
      // With nothing kept, ".." has no effect: "..\A\.\B" under "C:\" gives "C:\A\B".
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::string result = root;
  for (size_t i = 0; i < kept.size(); ++i) {
    // None goes before the first part, so root must bring its own separator at the end.
    if (i > 0) result += separator;
    result += kept[i];
  }
  if (trailing && !kept.empty()) result += separator;
  return result;
}

std::string ToHostSeparators(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// Host names that start with a dot are listed as hidden entries.
bool IsDotName(const std::string& name) {
  return !name.empty() && name[0] == '.' && name != "." && name != "..";
}

}  // namespace

// Anything but a letter is ignored without a word, and mapping a letter again replaces its
// directory.
void DriveMap::Map(char letter, std::string host_dir) {
  if (!IsAsciiLetter(letter)) return;
  drives_[AsciiUpper(letter)] = std::move(host_dir);
}

// Takes "C=/srv/bbs"; "C=" is refused as too short. Whether the directory exists is not tested
// here.
bool DriveMap::MapOption(const std::string& option) {
  if (option.size() < 3 || !IsAsciiLetter(option[0]) || option[1] != '=') return false;
  Map(option[0], option.substr(2));
  return true;
}

std::optional<std::string> DriveMap::HostDirectory(char letter) const {
  const auto it = drives_.find(AsciiUpper(letter));
  if (it == drives_.end()) return std::nullopt;
  return it->second;
}

std::vector<char> DriveMap::Letters() const {
  std::vector<char> letters;
  for (const auto& [letter, dir] : drives_) letters.push_back(letter);
  return letters;
}

Dos::Dos(FileSystem& fs, Clock& clock, DriveMap drives)
    : fs_(fs), clock_(clock), drives_(std::move(drives)), resolver_(fs, clock) {}

namespace {

struct DriveHere {
  char letter = 0;
  std::string root;  // canonical host directory of the drive
  // Lies under root or equals it, which CurrentDirectory relies on when it cuts root off.
  std::string cwd;   // canonical host current directory
};

// The mapped drive the host current directory lies under (the deepest one).
std::optional<DriveHere> CurrentDrive(FileSystem& fs, const DriveMap& drives) {
  std::string cwd;
  if (fs.GetCurrentDirectory(&cwd) != 0) return std::nullopt;
  std::optional<DriveHere> best;
  for (const char letter : drives.Letters()) {
    std::string root;
    // The letter comes from the map itself, so the lookup has a value. A drive whose directory
    // cannot be resolved is passed over and the others still count.
    if (fs.RealPath(*drives.HostDirectory(letter), &root) != 0) continue;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (!IsUnder(cwd, root)) continue;
    // With C on /srv, D on /srv/bbs and the current directory /srv/bbs/files, D wins. Of two
    // drives on the same directory the one met first stays.
    if (!best || root.size() > best->root.size()) best = DriveHere{letter, root, cwd};
  }
  return best;
}

}  // namespace

int Dos::Resolve(const std::string& dos_name, std::string* host_path, FileStatus* status) {
  CheckBreak();
  if (const int err = Split(dos_name); err != 0) return err;
  return resolver_.Resolve(split_.base, split_.parts, host_path, status);
}

// False for a name that cannot be split as well, such as an empty one or one on an unmapped drive.
bool Dos::AsWritten(const std::string& dos_name, std::string* host_path) {
  CheckBreak();
  return Split(dos_name) == 0 && resolver_.AsWritten(split_.base, split_.parts, host_path);
}

int Dos::Split(const std::string& dos_name) {
  if (dos_name.empty()) return dos::kFileNotFound;
  // Finds where the last part starts: "C:\FILES\A.ZIP" has the directory text "C:\FILES\",
  // separator included, and the last part "A.ZIP".
  size_t dir_size = dos_name.size();
  while (dir_size > 0 && !IsSeparator(dos_name[dir_size - 1])) --dir_size;
  const std::string_view dir_text = std::string_view(dos_name).substr(0, dir_size);
  // A name in the directory of the one before (the uploads of an area, one
  // after another) splits only its last part.
  // (With no directory text the drive would be in the last part.)
  if (split_.reusable && !dir_text.empty() && dir_text == split_.dir_text) {
    // Cuts off the last part of the name before and keeps its directory parts and base. The
    // directory text must match to the letter; "c:\files\" after "C:\FILES\" is split anew.
    split_.parts.resize(split_.dir_parts);
    AddComponent(dos_name.substr(dir_text.size()), &split_.parts);
    return 0;
  }
  // Cleared before base and parts change, so that an early return below cannot leave the old
  // directory text paired with a half-made split.
  split_.reusable = false;
  std::string rest = dos_name;
  std::string& path = split_.base;  // host prefix; empty means relative to the host cwd
  path.clear();
  // Only a name whose start does not hang on the current directory splits
  // the same way next time.
  bool reusable = true;
  if (HasDrivePrefix(rest)) {
    const std::optional<std::string> dir = drives_.HostDirectory(rest[0]);
    if (!dir) return dos::kPathNotFound;
    const char letter = AsciiUpper(rest[0]);
    rest.erase(0, 2);
    path = *dir;
    if (rest.empty() || !IsSeparator(rest[0])) {
      // Drive-relative: the current directory when it is on that drive.
      reusable = false;
      const std::optional<DriveHere> here = CurrentDrive(fs_, drives_);
      // When the current directory is elsewhere, the name starts from the mapped directory:
      // "C:A.TXT" then means A.TXT in the root of C.
      if (here && here->letter == letter) path = here->cwd;
    }
    if (path.empty()) path.assign(1, '.');
  } else if (rest[0] == '/') {
    path = "/";
  } else if (rest[0] == '\\') {
    // The root of the current drive, or of the host when not on one.
    reusable = false;
    const std::optional<DriveHere> here = CurrentDrive(fs_, drives_);
    // Takes the directory as it was mapped, not the canonical root that was compared with the
    // current directory.
    path = here ? *drives_.HostDirectory(here->letter) : "/";
  }

  // rest's directory text (a drive letter may have gone from its start),
  // then its last part, which holds no separator.
  const size_t dir_rest = dir_text.empty() ? 0 : rest.size() - (dos_name.size() - dir_text.size());
  // For "C:\FILES\A.ZIP" rest is "\FILES\A.ZIP", 12 characters, and the last part has 14 - 9 = 5,
  // so dir_rest is 7 and the directory text is "\FILES\".
  split_.parts.clear();
  for (std::string& part : SplitComponents(rest.substr(0, dir_rest)))
    AddComponent(std::move(part), &split_.parts);
  // Counted before the last part is added, since this is the length the next name in the directory
  // cuts back to.
  const size_t dir_parts = split_.parts.size();
  AddComponent(rest.substr(dir_rest), &split_.parts);
  if (reusable && !dir_text.empty()) {
    split_.dir_text.assign(dir_text);
    split_.dir_parts = dir_parts;
    split_.reusable = true;
  }
  return 0;
}

int Dos::Stat(const std::string& dos_name, FileStatus* status) {
  std::string host;
  *status = FileStatus{};
  return Resolve(dos_name, &host, status);
}

int Dos::CheckWrite(const std::string& dos_name, bool may_create, FileStatus* status,
                    const WhoRuns* who) {
  std::string host;
  *status = FileStatus{};
  // No status is asked for here; CheckWritable fills it in, and after a failed resolve it stays at
  // its defaults.
  if (const int err = Resolve(dos_name, &host); err != 0) return err;
  return CheckWritable(fs_, host, may_create, status, who);
}

int Dos::CheckTakesEntries(const std::string& dos_dir, const WhoRuns* who) {
  std::string host;
  FileStatus status;
  // An empty directory name means the current directory, although Split refuses an empty name.
  if (const int err = Resolve(dos_dir.empty() ? "." : dos_dir, &host, &status); err != 0)
    return err;
  // A read-only mount counts as a read-only directory, so the shared check needs to know one flag.
  // The mount is asked about just when that can change the answer.
  if (status.exists && !status.read_only && fs_.OnReadOnlyMount(host)) status.read_only = true;
  // The prefix is needed because the method of the same name hides the free function.
  return mrl::CheckTakesEntries(status, who);
}

int Dos::TryDelete(const std::string& dos_name) {
  CheckBreak();
  std::string host;
  FileStatus status;
  if (const int err = Resolve(dos_name, &host, &status); err != 0) return err;
  if (!status.exists) return dos::kFileNotFound;
  if (status.is_directory || status.read_only || fs_.OnReadOnlyMount(host)) {
    return dos::kAccessDenied;
  }
  // On the host, removing a name is a change to its directory, so the directory's read-only state
  // counts as well as the file's.
  const FileStatus parent = fs_.Stat(HostParent(host));
  if (parent.read_only) return dos::kAccessDenied;
  const int err = fs_.Remove(host);
  // What was kept of the directory's names no longer holds.
  if (err == 0) resolver_.ForgetIndexOf(HostParent(host));
  return DosErrorFromErrno(err);
}

void Dos::Delete(const std::string& dos_name, SourceLocation where) {
  RaiseIf(dos_name, TryDelete(dos_name), where);
}

int Dos::FindEntriesIn(const std::string& host_dir, uint8_t attribute_mask, ReadOnlyBit read_only,
                       std::vector<DirEntry>* entries) {
  CheckBreak();
  // Emptied first, so a failed listing leaves no entries from an earlier call.
  entries->clear();
  std::vector<std::string> names;
  if (const int err = fs_.ListDirectory(host_dir, &names); err != 0) {
    return err == ENOENT || err == ENOTDIR ? dos::kPathNotFound : DosErrorFromErrno(err);
  }
  // The host lists names in no fixed order; sorting by bytes makes the result repeatable.
  std::sort(names.begin(), names.end());
  // Read-only also on a read-only mount: tested once for the directory's
  // own file system, again only for an entry on another (a mount point).
  const bool test_read_only = read_only == ReadOnlyBit::kTested;
  const FileStatus dir_status = test_read_only ? fs_.Stat(host_dir) : FileStatus{};
  const bool dir_mount_read_only = test_read_only && fs_.OnReadOnlyMount(host_dir);
  // host_dir must not be empty, as its last character is read. The root "/" gets no second slash.
  const std::string prefix = host_dir.back() == '/' ? host_dir : host_dir + "/";
  // Hidden, system and directory entries appear only when the mask asks.
  const auto wanted = [attribute_mask](uint8_t bit) { return (attribute_mask & bit) != 0; };
  for (std::string& name : names) {
    const bool dot_name = IsDotName(name);
    // Passed over before Stat, which saves a call for an entry that would be dropped anyway.
    if (dot_name && !wanted(attr::kHidden)) continue;
    const std::string path = prefix + name;
    const FileStatus status = fs_.Stat(path);
    if (!status.exists) continue;  // gone meanwhile
    uint8_t bits = 0;
    if (status.is_directory) {
      bits |= attr::kDirectory;
    } else if (status.is_regular) {
      bits |= attr::kArchive;
    } else {
      bits |= attr::kSystem;
    }
    // Drops a directory or system entry whose bit is missing from the mask. The archive bit is
    // left out of the test, so plain files pass whatever the mask says.
    if ((bits & (attr::kDirectory | attr::kSystem) & ~attribute_mask) != 0) continue;
    if (dot_name || fs_.HasHiddenAttribute(path)) bits |= attr::kHidden;
    if ((bits & attr::kHidden) != 0 && !wanted(attr::kHidden)) continue;
    // Read-only is reported in the bits but does not keep an entry out.
    if (test_read_only) {
      const bool mount_read_only =
          status.device == dir_status.device ? dir_mount_read_only : fs_.OnReadOnlyMount(path);
      if (status.read_only || mount_read_only) bits |= attr::kReadOnly;
    }
    // The name is moved out of the list, so nothing after this may use it; path holds its own
    // copy.
    entries->push_back(DirEntry{std::move(name), bits, status.is_link});
  }
  return 0;
}

std::string Dos::CurrentDirectory() {
  CheckBreak();
  const std::optional<DriveHere> here = CurrentDrive(fs_, drives_);
  if (here) {
    std::string text = std::string(1, here->letter) + ":\\";
    if (here->cwd.size() > here->root.size()) {
      // Skips the root and the slash after it; "/" is its own slash, so one character goes. With
      // root /srv/bbs and the current directory /srv/bbs/files/new the result is "C:\files\new".
      std::string below = here->cwd.substr(here->root == "/" ? 1 : here->root.size() + 1);
      std::replace(below.begin(), below.end(), '/', '\\');
      text += below;
    }
    return text;
  }
  // Under no mapped drive the answer is the host path, with its forward slashes.
  std::string cwd;
  if (fs_.GetCurrentDirectory(&cwd) != 0) return ".";
  return cwd;
}

int Dos::TryChangeDirectory(const std::string& dos_name) {
  CheckBreak();
  std::string host;
  FileStatus status;
  if (const int err = Resolve(dos_name, &host, &status); err != 0) return err;
  if (!status.exists || !status.is_directory) return dos::kPathNotFound;
  // Relative host prefixes kept by the resolver name other entries now.
  resolver_.Forget();
  const int err = fs_.SetCurrentDirectory(host);
  // The directory was there when it was resolved but can be gone by now, which is reported like
  // one that was missing from the start.
  if (err == ENOENT) return dos::kPathNotFound;
  return DosErrorFromErrno(err);
}

void Dos::ChangeDirectory(const std::string& dos_name, SourceLocation where) {
  if (const int err = TryChangeDirectory(dos_name); err != 0) {
    RaiseOn(dos_name, static_cast<uint16_t>(err), where);
  }
}

std::string Dos::FullPath(const std::string& dos_name) {
  CheckBreak();
  if (dos_name.empty()) return CurrentDirectory();
  // Remembered here because splitting into components loses a separator at the end.
  const bool trailing = IsSeparator(dos_name.back());
  if (HasDrivePrefix(dos_name)) {
    const char letter = AsciiUpper(dos_name[0]);
    const std::string rest = dos_name.substr(2);
    const std::string root = std::string(1, letter) + ":\\";
    if (!rest.empty() && IsSeparator(rest[0])) return Normalize(root, '\\', rest, trailing);
    const std::optional<DriveHere> here = CurrentDrive(fs_, drives_);
    std::string base;
    // Cuts "C:\" off the current directory. From "C:\FILES" the name "C:..\A" becomes "FILES\..\A"
    // and then "C:\A". On another drive base stays empty, and the name counts from the root.
    if (here && here->letter == letter) base = CurrentDirectory().substr(3);
    return Normalize(root, '\\', base + "\\" + rest, trailing);
  }
  if (dos_name[0] == '/') return Normalize("/", '/', dos_name, trailing);
  const std::string current = CurrentDirectory();
  // Tells the two forms CurrentDirectory can give apart; the first three characters of a DOS one,
  // such as "C:\", are the root used below.
  const bool dos_form = HasDrivePrefix(current);
  if (dos_name[0] == '\\') {
    if (dos_form) return Normalize(current.substr(0, 3), '\\', dos_name, trailing);
    return Normalize("/", '/', ToHostSeparators(dos_name), trailing);
  }
  if (dos_form)
    return Normalize(current.substr(0, 3), '\\', current.substr(3) + "\\" + dos_name, trailing);
  if (!current.empty() && current[0] == '/') {
    return Normalize("/", '/', current + "/" + ToHostSeparators(dos_name), trailing);
  }
  // Reached when the current directory is given as ".", for example: with no root to start from,
  // the name is appended as it is and its ".." parts stay.
  return current + "/" + ToHostSeparators(dos_name);
}

}  // namespace mrl
