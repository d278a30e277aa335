#include "import/trap_checks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <map>
#include <memory>
#include <span>

#include "bbsfiles/file_area_record.h"
#include "bbsfiles/general_record.h"
#include "config/config_file.h"
#include "config/config_record.h"
#include "import/listing_scan.h"
#include "import/run_log.h"
#include "import/run_state.h"
#include "screen/color_codes.h"
#include "screen/screen_helpers.h"

namespace mrl {
namespace {

constexpr size_t kListingReadMax = 64u << 20;
constexpr char kDataPathWhat[] = "DataPath";

struct Look {
  int error = 0;  // of the resolve; 0 when it resolved
  std::string host;
  FileStatus status;
};

Look LookUp(Dos& dos, const std::string& dos_name) {
  Look look;
  look.error = dos.Resolve(dos_name, &look.host);
  if (look.error == 0) look.status = dos.fs().Stat(look.host);
  return look;
}

// Opened for reading only, so a check never needs more than a run's reads.
bool ReadBytes(Dos& dos, const std::string& dos_name, size_t offset, size_t count, std::string* out) {
  std::string host;
  if (dos.Resolve(dos_name, &host) != 0) return false;
  std::unique_ptr<HostFile> file;
  if (dos.fs().Open(host, OpenMode::kRead, &file) != 0) return false;
  out->assign(count, '\0');
  size_t got = 0;
  const bool ok = file->Seek(static_cast<int64_t>(offset)) == 0 &&
                  file->Read(out->data(), count, &got) == 0;
  file->Close();
  out->resize(ok ? got : 0);
  return ok;
}

template <class R>
bool ReadRecordAt(Dos& dos, const std::string& dos_name, size_t index, R* record) {
  std::string bytes;
  const size_t size = record->bytes().size();
  if (!ReadBytes(dos, dos_name, index * size, size, &bytes) || bytes.size() != size) {
    return false;
  }
  std::copy(bytes.begin(), bytes.end(), record->bytes().begin());
  return true;
}

std::optional<char> DriveOf(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  }
  return std::nullopt;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Octal(uint32_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

class TrapFinder {
 public:
  TrapFinder(Dos& dos, const TrapScope& scope)
      : dos_(dos), scope_(scope), general_(*scope.layout) {}

  std::vector<Trap> Run() {
    if (!ReadRecordAt(dos_, "RENEGADE.DAT", 0, &general_)) return {};
    ReadRecordAt(dos_, kConfigFileName, 0, &config_);
    const std::string data_path = general_.DataPath();
    for (size_t i = 0;; ++i) {
      FileAreaRecord area(*scope_.layout);
      if (!ReadRecordAt(dos_, data_path + "FBASES.DAT", i, &area)) break;
      areas_.push_back(area);
    }
    search_ = config_.SearchFileId() != 0;
    work_directory_ = WorkDirectoryFrom(general_.TempPath());

    CheckDirectory(kDataPathWhat, data_path, "correct it in the BBS's system configuration");
    if (config_.NotifySysOp() != 0) {
      CheckDirectory("MsgPath", general_.MsgPath(),
                     "the failure mail goes there; correct it in the BBS's system configuration");
    }
    if (search_) {
      CheckDirectory("The work directory", work_directory_,
                     "FILE_ID.DIZ is extracted there (TempPath " + general_.TempPath() +
                         " with its last character replaced by 1\\); create it");
    }
    for (size_t i = 0; i < areas_.size(); ++i) {
      CheckDirectory(AreaWhat(i, "DownloadPath"), areas_[i].DownloadPath(),
                     "create the directory or correct the area's download path");
    }
    ReportUnmappedDrives();
    if (search_) CheckArchivers();
    for (size_t i = 0; i < areas_.size(); ++i) CheckArea(i);
    CheckWritable(kRunLogName, "a run ends at once with error 5");
    if (scope_.extended_needed) {
      CheckWritable(data_path + "EXTENDED.DAT", "a run ends with error 5 at the first extended description");
    }
    if (search_) CheckStaleFileId();
    if (scope_.uid == 0) CheckOwners();
    return std::move(traps_);
  }

 private:
  void Add(const char* kind, std::string text) { traps_.push_back({kind, std::move(text)}); }

  std::string AreaWhat(size_t i, const std::string& what) const {
    return what + " of area " + std::to_string(i + 1) + " " + Quoted(WithoutCodes(areas_[i].AreaName()));
  }

  // The path names a drive no --drive maps (its trap is the drive's own).
  bool OnUnmappedDrive(const std::string& path) const {
    const std::optional<char> drive = DriveOf(path);
    return drive && !dos_.drives().HostDirectory(*drive);
  }

  // False (and noted) when the path names a drive no --drive maps.
  bool DriveMapped(const std::string& what, const std::string& path) {
    if (!OnUnmappedDrive(path)) return true;
    unmapped_[*DriveOf(path)].push_back(what + " " + path);
    return false;
  }

  void CheckDirectory(const std::string& what, const std::string& path, const std::string& fix) {
    if (!DriveMapped(what, path)) return;
    const Look look = LookUp(dos_, path.empty() ? "." : path);
    if (look.error == 0 && look.status.exists && look.status.is_directory) return;
    Add("path-not-found", what + " " + path + " names no directory on this host: " + fix + ".");
  }

  void ReportUnmappedDrives() {
    for (const auto& [drive, users] : unmapped_) {
      const std::string letter(1, drive);
      std::string text = "Drive " + letter + ": is named by " + users.front();
      if (users.size() > 1) text += " and " + std::to_string(users.size() - 1) + " more path(s)";
      text += ", but no --drive maps it (a run ends with error 3): run with --drive " + letter +
              "=DIR, DIR the host directory that holds drive " + letter + ":'s files.";
      Add("unmapped-drive", text);
    }
  }

  bool RunMayWrite(const FileStatus& status) const {
    if (status.read_only) return false;  // refused even to root, as on DOS
    if (scope_.uid == 0) return true;
    if (status.owner == scope_.uid) return (status.permissions & 0200) != 0;
    if (std::find(scope_.groups.begin(), scope_.groups.end(), status.group) != scope_.groups.end()) {
      return (status.permissions & 0020) != 0;
    }
    return (status.permissions & 0002) != 0;
  }

  // A file the run writes: an existing one must take writes, a missing
  // one a new entry in its directory.
  void CheckWritable(const std::string& name, const std::string& consequence) {
    if (OnUnmappedDrive(name)) return;
    const Look look = LookUp(dos_, name);
    if (look.error != 0) return;  // its directory is missing: told above
    if (look.status.exists) {
      if (!RunMayWrite(look.status)) {
        Add("cannot-write", name + " cannot be written (" +
                                (look.status.read_only ? "read-only" : "no write permission") + "): " +
                                consequence + ". Make it writable (chmod u+w).");
      }
      return;
    }
    const std::string directory = look.host.substr(0, look.host.find_last_of('/') + 1);
    const FileStatus dir = dos_.fs().Stat(directory.empty() ? "." : directory);
    if (dir.exists && !RunMayWrite(dir)) {
      Add("cannot-write", name + " does not exist and its directory takes no new file: " + consequence +
                              ". Make the directory writable.");
    }
  }

  void CheckArchivers() {
    struct Kind {
      const char* field;
      const char* program;
      const char* uploads;
      char option;
      std::string path;
    };
    const Kind kinds[] = {{"ArjPath", "ARJ.EXE", "ARJ", 'B', config_.ArjPath()},
                          {"PkunzipPath", "PKUNZIP.EXE", "ZIP", 'C', config_.PkunzipPath()},
                          {"LhaPath", "LHA.EXE", "LHA", 'D', config_.LhaPath()}};
    for (const Kind& k : kinds) {
      std::string fault;
      if (k.path.empty()) {
        fault = "is empty";
      } else if (const auto drive = DriveOf(k.path); drive && !dos_.drives().HostDirectory(*drive)) {
        fault = "names drive " + std::string(1, *drive) + ":, which no --drive maps";
      } else {
        fault = ProgramFault(k.path);
      }
      if (fault.empty()) continue;
      std::string text = std::string(k.field) + " " + (k.path.empty() ? "" : k.path + " ") + fault +
                         ": FILE_ID.DIZ is never read from " + k.uploads + " uploads, which keep the listing's text. ";
      const std::string instead = FrontEnd(k.program);
      if (!instead.empty()) {
        text += "Set it to " + instead + " (mrlcfg, option " + k.option + ").";
      } else {
        text += "Build the installation's front-ends and set it to their " + std::string(k.program) +
                " (mrlcfg, option " + k.option + ").";
      }
      Add("archiver", text);
    }
  }

  // Empty when the program can start here.
  std::string ProgramFault(const std::string& path) {
    const Look look = LookUp(dos_, path);
    if (look.error != 0 || !look.status.exists) return "does not exist on this host";
    if (!look.status.is_regular || (look.status.permissions & 0111) == 0) {
      return "is not executable on this host";
    }
    std::string head;
    if (ReadBytes(dos_, path, 0, 2, &head) && head == "MZ") {
      return "is a DOS program (MZ), which this host cannot run";
    }
    return {};
  }

  std::string FrontEnd(const std::string& program) {
    for (const std::string& dir : scope_.front_end_dirs) {
      const std::string candidate = dir + (dir.empty() || dir.back() == '/' ? "" : "/") + program;
      if (ProgramFault(candidate).empty()) return candidate;
    }
    return {};
  }

  void CheckArea(size_t i) {
    const FileAreaRecord& area = areas_[i];
    const std::string download = area.DownloadPath();
    if (OnUnmappedDrive(download)) return;
    const std::string listing = download + scope_.listing_name;
    const std::string area_text =
        "area " + std::to_string(i + 1) + " " + Quoted(WithoutCodes(area.AreaName()));

    CheckWritable(area.DirDirectory(general_.DataPath()) + area.AreaFileName() + ".DIR",
                  "a run ends with error 5 at " + area_text);

    const Look dir = LookUp(dos_, download);
    if (dir.error != 0 || !dir.status.is_directory) return;
    const Look file = LookUp(dos_, listing);
    if (!area.IsCdRom()) {
      // The run tests a listing by opening it for writing, so a read-only
      // one counts as absent; a listing it can open it deletes after use.
      const bool listing_there = file.error == 0 && file.status.exists;
      if (listing_there && file.status.read_only) {
        Add("read-only-download",
            "Listing " + listing + " of " + area_text +
                " is read-only, but the area's CD-ROM flag is off: a run takes it for absent and imports "
                "none of its files. Set the area's CD-ROM flag, or make the listing writable.");
      } else if (!RunMayWrite(dir.status)) {
        Add("read-only-download",
            "Download directory " + download + " of " + area_text +
                " is read-only, but the area's CD-ROM flag is off: a run imports " +
                (listing_there ? "the listing" : "a listing put there") +
                ", then fails with error 5 deleting it (and imports it again next time). Set the area's "
                "CD-ROM flag, or make the directory writable.");
      }
    }

    if (file.error != 0 || !file.status.exists || !file.status.is_regular) return;
    std::string bytes;
    const size_t size = static_cast<size_t>(std::max<int64_t>(file.status.size, 0));
    if (!ReadBytes(dos_, listing, 0, std::min(size, kListingReadMax), &bytes)) return;
    const ListingScan scan = ScanListing(bytes, static_cast<uint8_t>(config_.ExtDescChar()));
    if (scan.utf8) {
      Add("utf8-listing",
          "Listing " + listing + " of " + area_text + " is written in UTF-8 (line " +
              std::to_string(scan.utf8_first_line) +
              "): the BBS shows code page 437, so each accented letter would show as two or three wrong "
              "characters. Convert it first: iconv -f UTF-8 -t CP437//TRANSLIT.");
    }
    if (scan.bare_line_feeds > 0) {
      Add("line-ends",
          "Listing " + listing + " of " + area_text + " has " + std::to_string(scan.bare_line_feeds) +
              " line(s) ending in a bare line feed (the first on line " +
              std::to_string(scan.bare_line_feed_first_line) +
              "): this host ends a line there, DOS reads on into the next line. Give it CR LF line ends "
              "(unix2dos) so every reader takes the same entries.");
    }
    for (const ListingScan::LongName& name : scan.long_names) {
      const Look on_disk = LookUp(dos_, download + name.word);
      if (on_disk.error != 0 || !on_disk.status.exists) continue;
      Add("long-name", "Listing " + listing + " line " + std::to_string(name.line) + " names " + name.word +
                           ", longer than 8.3: a run takes only " + Quoted(name.word.substr(0, 12)) +
                           " as its name and logs it as not existing. Rename the file to an 8.3 name and "
                           "list it by that name.");
    }
  }

  void CheckStaleFileId() {
    const std::string diz = work_directory_ + "FILE_ID.DIZ";
    if (OnUnmappedDrive(diz)) return;
    const Look look = LookUp(dos_, diz);
    if (look.error != 0 || !look.status.exists) return;
    Add("stale-file-id", "The work directory " + work_directory_ +
                             " holds a FILE_ID.DIZ left from earlier: a run takes it as the description of "
                             "the first new file. Delete it.");
  }

  // After a run as root, every file the run wrote must stay writable to
  // the BBS's own user, the owner of its main directory.
  void CheckOwners() {
    std::string main_dir;
    if (dos_.fs().GetCurrentDirectory(&main_dir) != 0) return;
    const FileStatus bbs = dos_.fs().Stat(main_dir);
    if (!bbs.exists || bbs.owner == 0) return;
    const std::string data_path = general_.DataPath();
    std::vector<std::pair<std::string, bool>> files;  // name, created when missing
    for (const FileAreaRecord& area : areas_)
      files.push_back({area.DirDirectory(data_path) + area.AreaFileName() + ".DIR", true});
    if (scope_.layout->extended.form == ExtendedForm::kRecords) {
      files.push_back({data_path + "EXTENDED.DAT", scope_.extended_needed});
    } else {
      for (const FileAreaRecord& area : areas_) {
        files.push_back(
            {area.DirDirectory(data_path) + area.AreaFileName() + ".EXT", scope_.extended_needed});
      }
    }
    files.push_back({data_path + "USERS.DAT", false});
    files.push_back({kRunLogName, true});
    files.push_back({kConfigFileName, false});
    if (config_.NotifySysOp() != 0) {
      files.push_back({general_.MsgPath() + "EMAIL.HDR", true});
      files.push_back({general_.MsgPath() + "EMAIL.DAT", true});
    }
    const std::string who = "the BBS's user (uid " + std::to_string(bbs.owner) + ", owner of " + main_dir + ")";
    const std::string chown = "chown " + std::to_string(bbs.owner) + ":" + std::to_string(bbs.group) + " ";
    for (const auto& [name, created] : files) {
      if (OnUnmappedDrive(name)) continue;
      const Look look = LookUp(dos_, name);
      if (look.error != 0) continue;
      if (look.status.exists) {
        if (!OwnerMayWrite(look.status, bbs)) {
          Add("owner-cannot-write", name + " belongs to uid " + std::to_string(look.status.owner) +
                                        " (mode " + Octal(look.status.permissions) + "): after a run as root " +
                                        who + " cannot write it. " + chown + look.host);
        }
        continue;
      }
      if (!created) continue;
      const std::string directory = look.host.substr(0, look.host.find_last_of('/') + 1);
      const FileStatus dir = dos_.fs().Stat(directory.empty() ? "." : directory);
      // A file a root run creates takes its directory's owner and group.
      if (dir.exists && dir.owner != bbs.owner && dir.group != bbs.group) {
        Add("owner-cannot-write", name + " would be created in " + directory + ", which belongs to uid " +
                                      std::to_string(dir.owner) + ": after a run as root " + who +
                                      " could not write it. " + chown + directory);
      }
    }
  }

  static bool OwnerMayWrite(const FileStatus& file, const FileStatus& bbs) {
    if (file.owner == bbs.owner) return (file.permissions & 0200) != 0;
    if (file.group == bbs.group) return (file.permissions & 0020) != 0;
    return (file.permissions & 0002) != 0;
  }

  Dos& dos_;
  const TrapScope& scope_;
  GeneralRecord general_;
  ConfigRecord config_ = ConfigRecord::Default();
  std::vector<FileAreaRecord> areas_;
  bool search_ = false;
  std::string work_directory_;
  std::map<char, std::vector<std::string>> unmapped_;
  std::vector<Trap> traps_;
};

}  // namespace

std::vector<Trap> FindTreeTraps(Dos& dos, const TrapScope& scope) { return TrapFinder(dos, scope).Run(); }

}  // namespace mrl
