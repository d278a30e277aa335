/*
 * Picks a record layout and tests the tree's files against it, only reading. DecideLayout takes
 * the named layout or finds one by the size of RENEGADE.DAT, then has Decider go through that
 * file, the other record files and each area's .DIR. The general record is read first because its
 * paths lead to the rest. A check returns an empty string for a pass or the text of a fault, and
 * the first fault ends the search and becomes the refusal.
 */
#include "import/layout_decision.h"

#include <memory>
#include <set>
#include <vector>

#include "bbsfiles/entry_record.h"
#include "bbsfiles/extended_record.h"
#include "bbsfiles/file_area_record.h"
#include "bbsfiles/general_record.h"

namespace mrl {
namespace {

constexpr char kSystemFile[] = "RENEGADE.DAT";

// The file's absolute host path, for the SysOp; the name as given where
// it has none.
std::string HostName(Dos& dos, const std::string& name) {
  std::string host;
  if (dos.Resolve(name, &host) != 0) return name;
  std::string cwd;
  if (!host.empty() && host[0] != '/' && dos.fs().GetCurrentDirectory(&cwd) == 0) {
    host = cwd + (cwd.ends_with('/') ? "" : "/") + host;
  }
  return host;
}

// The record size a family gives a kind of file.
using SizeOf = size_t (*)(const Layout&);
size_t AreaSize(const Layout& l) { return l.area.size; }
size_t UserSize(const Layout& l) { return l.user.size; }
size_t EntrySize(const Layout& l) { return l.entry.size; }
// The 0 stands for a family that keeps no such records; RecordSizeFault skips it when it compares
// families, which also avoids a division by zero.
size_t ExtendedSize(const Layout& l) {
  return l.extended.form == ExtendedForm::kRecords ? ExtendedRecord::SizeIn(l) : 0;
}

class Decider {
 public:
  Decider(Dos& dos, const Layout& layout) : dos_(dos), layout_(layout) {}

  std::string Check() {
    GeneralRecord general(layout_);
    // A RENEGADE.DAT that can't be read in full is a pass here; the run meets that failure itself.
    if (!Read(kSystemFile, 0, general.bytes())) return {};
    // A text is a length byte followed by at most `capacity` characters, so a larger length byte
    // means these bytes are no text of this family.
    if (layout_.strict_texts) {
      const SystemLayout& s = layout_.system;
      for (const TextField& f : {s.data_path, s.msg_path, s.temp_path}) {
        if (general.U8(f.offset) > f.capacity) {
          return Fault(kSystemFile, "the path at offset " + std::to_string(f.offset) +
                                        " has a length byte above " + std::to_string(f.capacity));
        }
      }
    }
    const std::string data_path = general.DataPath();
    if (std::string f = RecordSizeFault(data_path + "FBASES.DAT", AreaSize, true); !f.empty())
      return f;
    if (std::string f = RecordSizeFault(data_path + "USERS.DAT", UserSize, true); !f.empty())
      return f;
    if (std::string f = FixedSizeFault(data_path + "SCHEME.DAT", kSchemeRecordSize); !f.empty())
      return f;
    if (std::string f = FixedSizeFault(general.MsgPath() + "EMAIL.HDR", kMailHeaderRecordSize);
        !f.empty()) {
      return f;
    }
    // The condition also keeps the divisor in RecordSizeFault above zero, since ExtendedSize is 0
    // for the other forms.
    if (layout_.extended.form == ExtendedForm::kRecords) {
      if (std::string f = RecordSizeFault(data_path + "EXTENDED.DAT", ExtendedSize, false);
          !f.empty()) {
        return f;
      }
    }
    return AreasFault(data_path);
  }

 private:
  // The file's size, or -1 when it is not there (or its path is bad).
  int64_t SizeOfFile(const std::string& name) {
    // Missing (-1) and empty (0) are kept apart because DirFault treats them differently; the
    // other callers pass both.
    FileStatus status;
    if (dos_.Stat(name, &status) != 0 || !status.exists || !status.is_regular) return -1;
    return status.size;
  }

  bool Read(const std::string& name, int64_t offset, std::span<uint8_t> out) {
    std::string host;
    if (dos_.Resolve(name, &host) != 0) return false;
    std::unique_ptr<HostFile> file;
    if (dos_.fs().Open(host, OpenMode::kRead, &file) != 0) return false;
    size_t got = 0;
    // A short read counts as a failure, so no caller judges a record that is only partly filled.
    const bool ok = file->Seek(offset) == 0 && file->Read(out.data(), out.size(), &got) == 0 &&
                    got == out.size();
    file->Close();
    return ok;
  }

  std::string Fault(const std::string& name, const std::string& check) {
    return HostName(dos_, name) + ": " + check + " (layout " + std::string(layout_.name) +
           "); nothing written";
  }

  std::string Bytes(int64_t size) { return std::to_string(size) + " bytes"; }

  // A size that is a whole number of another family's records and not of
  // this one's shows another family: refused. Otherwise a partial record
  // is refused unless `damage_passes` (the run then fails on it as ever),
  // and a file shorter than one record always passes.
  std::string RecordSizeFault(const std::string& name, SizeOf size_of, bool damage_passes) {
    const int64_t size = SizeOfFile(name);
    const auto record = static_cast<int64_t>(size_of(layout_));
    if (size <= 0 || size % record == 0) return {};
    // For example, a USERS.DAT of 3134 bytes read with 512-byte users leaves 62 over, but is
    // exactly two 1567-byte users of layout pre, so it is refused. This runs before the pass for
    // short files: 512 bytes read with 1567-byte users is refused too.
    for (const Layout& other : AllLayouts()) {
      const auto r = static_cast<int64_t>(size_of(other));
      if (r > 0 && r != record && size % r == 0) {
        return Fault(name, Bytes(size) + ", whole " + std::to_string(r) +
                               "-byte records of layout " + std::string(other.name) + ", not " +
                               std::to_string(record) + "-byte ones");
      }
    }
    // Reached when no family fits. An FBASES.DAT of 287 bytes with 237-byte areas has 50 left over
    // and passes only through `damage_passes`.
    if (size < record || damage_passes) return {};
    return Fault(
        name, Bytes(size) + ", not a whole number of " + std::to_string(record) + "-byte records");
  }

  std::string FixedSizeFault(const std::string& name, size_t record) {
    const int64_t size = SizeOfFile(name);
    const auto r = static_cast<int64_t>(record);
    // This record size is the same in every family, so there is no other layout to name. Missing,
    // empty and short files pass, as does exactly one record.
    if (size <= r || size % r == 0) return {};
    return Fault(
        name, Bytes(size) + ", not a whole number of " + std::to_string(record) + "-byte records");
  }

  std::string AreasFault(const std::string& data_path) {
    const std::string bases = data_path + "FBASES.DAT";
    const int64_t size = SizeOfFile(bases);
    if (size <= 0) return {};
    // The division drops a partial last record, so 287 bytes of 237-byte areas still get their one
    // whole area checked.
    const int64_t count = size / static_cast<int64_t>(layout_.area.size);
    std::set<std::string> seen;
    for (int64_t k = 0; k < count; ++k) {
      FileAreaRecord area(layout_);
      if (!Read(bases, k * static_cast<int64_t>(layout_.area.size), area.bytes())) return {};
      // Must come before the .DIR name is built, which is made from these same texts.
      if (std::string f = AreaContentFault(area); !f.empty()) {
        return Fault(bases, "area " + std::to_string(k + 1) + " " + f);
      }
      const std::string dir = area.DirDirectory(data_path) + area.AreaFileName() + ".DIR";
      // Areas may share a .DIR, which is then checked once. Names are compared as spelled, so two
      // spellings of one file are checked twice.
      if (!seen.insert(dir).second) continue;
      if (std::string f = DirFault(area, data_path, dir); !f.empty()) return f;
    }
    return {};
  }

  std::string AreaContentFault(const FileAreaRecord& area) {
    const AreaLayout& a = layout_.area;
    for (const TextField& f : {a.name, a.file_name, a.download_path}) {
      if (area.U8(f.offset) > f.capacity) {
        return "has a length byte above " + std::to_string(f.capacity) + " at offset " +
               std::to_string(f.offset);
      }
    }
    if (layout_.strict_texts) {
      const std::string path = area.DownloadPath();
      // File names are appended to this path directly: "FILES" and "AREA" would give
      // FILESAREA.DIR. An empty path passes.
      if (!path.empty() && path.back() != '\\' && path.back() != '/') {
        return "has a download path not ending in a separator";
      }
    }
    return {};
  }

  std::string DirFault(const FileAreaRecord& area, const std::string& data_path,
                       const std::string& dir) {
    const int64_t size = SizeOfFile(dir);
    if (size < 0) {
      // The BBS would make a new one there; a same-named file in the other
      // place says the flag and the files disagree.
      const std::string other_dir = (area.DirInDownloadPath() ? data_path : area.DownloadPath()) +
                                    area.AreaFileName() + ".DIR";
      // When both places are the same directory the names are equal and the file is simply
      // missing. An empty file in the other place still counts, as its size is 0 and not -1.
      if (other_dir != dir && SizeOfFile(other_dir) >= 0) {
        return Fault(dir, std::string("missing, while ") + HostName(dos_, other_dir) +
                              " exists: the area's flag 04h says " +
                              (area.DirInDownloadPath() ? "the download path" : "DataPath"));
      }
      return {};
    }
    // Unlike FBASES.DAT and USERS.DAT, a .DIR with a partial last entry is refused.
    if (std::string f = RecordSizeFault(dir, EntrySize, false); !f.empty()) return f;
    const auto record = static_cast<int64_t>(layout_.entry.size);
    const int64_t count = size / record;
    // Only the first and last entries are read, so the cost does not grow with the file; a bad
    // entry between them goes unnoticed. With no whole entry, the read of entry 0 comes up short
    // and the .DIR passes.
    for (const int64_t k : {int64_t{0}, count - 1}) {
      if (k < 0) break;
      EntryRecord entry(layout_);
      if (!Read(dir, k * record, entry.bytes())) return {};
      if (std::string f = EntryContentFault(entry); !f.empty()) {
        return Fault(dir, "entry " + std::to_string(k + 1) + " " + f);
      }
    }
    return {};
  }

  std::string EntryContentFault(const EntryRecord& entry) {
    const EntryLayout& e = layout_.entry;
    std::vector<TextField> texts{e.file_name, e.description, e.owner_name};
    if (e.date_text.offset != kNoField) texts.push_back(e.date_text);
    for (const TextField& f : texts) {
      if (entry.U8(f.offset) > f.capacity) {
        return "has a length byte of " + std::to_string(entry.U8(f.offset)) + " at offset " +
               std::to_string(f.offset) + ", above its " + std::to_string(f.capacity);
      }
    }
    if (!layout_.strict_texts) return {};
    // Asks for equality where the loop above only set a limit: in a strict layout a file name
    // shorter than its field is refused as well.
    if (entry.U8(e.file_name.offset) != e.file_name.capacity) {
      return "has a file name that is not " + std::to_string(e.file_name.capacity) +
             " characters long";
    }
    if (e.date_text.offset != kNoField) {
      const std::string date = entry.DateText();
      const char sep = e.date_form == DateForm::kLongText ? '-' : '/';
      // The length is compared first, so an empty or short date is never indexed. Both forms have
      // their separators at 2 and 5, as in 11-05-1999 and 11/05/99; the digits are not checked.
      if (date.size() != e.date_text.capacity || date[2] != sep || date[5] != sep) {
        return "has a date that is not of the form " +
               std::string(e.date_form == DateForm::kLongText ? "MM-DD-YYYY" : "MM/DD/YY");
      }
    }
    return {};
  }

  Dos& dos_;
  const Layout& layout_;
};

std::string KnownSizes() {
  std::string text;
  for (const Layout& l : AllLayouts()) {
    text += (text.empty() ? "" : ", ") + std::string(l.name) + " " + std::to_string(l.system.size);
  }
  return text;
}

}  // namespace

LayoutDecision DecideLayout(Dos& dos, const Layout* named) {
  LayoutDecision decision;
  FileStatus status;
  const bool present = dos.Stat(kSystemFile, &status) == 0 && status.exists && status.is_regular;
  const Layout* layout = named;
  if (layout == nullptr) {
    // Missing or shorter than the oldest record: the run reports it as it
    // always has.
    if (!present || status.size < static_cast<int64_t>(PreLayout().system.size)) {
      // No record file is checked on this path; the run goes on with the pre layout.
      decision.layout = &PreLayout();
      return decision;
    }
    layout = LayoutOfSystemSize(static_cast<uint64_t>(status.size));
    if (layout == nullptr) {
      // The layout stays null in this refusal, while a refusal from Check below still carries one,
      // so callers must ask refused() and not test the pointer.
      decision.refusal = HostName(dos, kSystemFile) + ": " + std::to_string(status.size) +
                         " bytes, the size of no known layout (" + KnownSizes() +
                         "); name the layout with --layout if you know it; nothing written";
      return decision;
    }
  }
  decision.layout = layout;
  // Matters for a named layout, which may meet a missing or short RENEGADE.DAT; there is then no
  // whole record to take paths from. A file longer than the record goes on, and only its first
  // record is read.
  if (!present || status.size < static_cast<int64_t>(layout->system.size)) return decision;
  decision.refusal = Decider(dos, *layout).Check();
  return decision;
}

}  // namespace mrl
