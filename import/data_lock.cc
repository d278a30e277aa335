/*
 * Finds the data and mail directories that RENEGADE.DAT names and takes a run lock on each.
 * LockDataDirectories walks the list from DataDirectories, which gets both paths through
 * ReadGeneral; a record that cannot be read gives an empty list and so no lock. RENEGADE.DAT is
 * opened by its bare name, so the current directory must already be the main one.
 */
#include "import/data_lock.h"

#include "bbsfiles/general_record.h"
#include "runtime/record_file.h"

namespace mrl {
namespace {

// RENEGADE.DAT read in the layout its size (or --layout) names; false
// where it cannot be read or names no layout, which the run then refuses.
bool ReadGeneral(Dos& dos, const Layout* named, GeneralRecord* general) {
  try {
    const Layout* layout = named;
    if (layout == nullptr) {
      FileStatus status;
      if (dos.Stat("RENEGADE.DAT", &status) != 0 || !status.exists) return false;
      layout = LayoutOfSystemSize(static_cast<uint64_t>(status.size));
      if (layout == nullptr) return false;
    }
    *general = GeneralRecord(*layout);
    RecordFile file(dos, "RENEGADE.DAT", layout->system.size);
    if (file.TryOpenForReading() != 0) return false;
    file.Read(general->bytes());
    return file.TryClose() == 0;
  } catch (const RunError&) {
    return false;
  }
}

}  // namespace

std::vector<std::string> DataDirectories(Dos& dos, const Layout* named) {
  GeneralRecord general;
  if (!ReadGeneral(dos, named, &general)) return {};
  FileSystem& fs = dos.fs();
  // Directories are compared by device and inode, so two spellings of a path or a link to it count
  // as one. Starting the list with "." is what keeps the main directory out.
  std::vector<FileStatus> seen = {fs.Stat(".")};
  std::vector<std::string> directories;
  for (const std::string& dos_path : {general.DataPath(), general.MsgPath()}) {
    std::string host;
    if (dos.Resolve(dos_path.empty() ? "." : dos_path, &host) != 0) continue;
    if (host.empty()) host = ".";
    const FileStatus status = fs.Stat(host);
    if (!status.exists || !status.is_directory) continue;
    bool again = false;
    for (const FileStatus& other : seen) {
      again = again || (other.device == status.device && other.inode == status.inode);
    }
    if (again) continue;
    seen.push_back(status);
    directories.push_back(host);
  }
  return directories;
}

bool LockDataDirectories(Dos& dos, const char* program, const Layout* named,
                         std::vector<std::unique_ptr<RunLock>>* locks) {
  for (const std::string& host : DataDirectories(dos, named)) {
    std::string shown = host;
    dos.fs().RealPath(host, &shown);
    bool missing = false;
    std::unique_ptr<RunLock> lock = LockBbsDirectory(program, host, shown, &missing);
    if (lock) {
      // Locks taken before a refusal stay in *locks, and the caller releases them by clearing it.
      locks->push_back(std::move(lock));
    } else if (!missing) {
      return false;
    }
  }
  return true;
}

}  // namespace mrl
