#include "tools/file_list.h"

#include <cctype>
#include <cstdio>
#include <optional>

#include "bbsfiles/extended_record.h"
#include "bbsfiles/file_area_record.h"
#include "bbsfiles/file_entry_record.h"
#include "bbsfiles/general_record.h"
#include "bbsfiles/record_io.h"
#include "runtime/error.h"
#include "report/report_json.h"
#include "runtime/record_file.h"
#include "screen/color_codes.h"
#include "screen/screen_helpers.h"

namespace mrl {

namespace {

std::string ErrorText(uint16_t code) {
  switch (code) {
    case dos::kFileNotFound: return "file not found";
    case dos::kPathNotFound: return "path not found";
    case dos::kTooManyOpenFiles: return "too many open files";
    case dos::kAccessDenied: return "access denied";
    case dos::kReadPastEnd: return "read past the end of the file";
    default: return "error " + std::to_string(code);
  }
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Bytes after the last whole record, for a note on a damaged file.
int64_t TrailingBytes(Dos& dos, const std::string& name, size_t record_size) {
  FileStatus status;
  if (dos.Stat(name, &status) != 0) return 0;
  return status.exists ? status.size % static_cast<int64_t>(record_size) : 0;
}

// EXTENDED.DAT, opened when an entry first points into it.
class ExtendedFile {
 public:
  ExtendedFile(Dos& dos, std::string name) : file_(dos, std::move(name), ExtendedRecord::kSize) {}

  // The record, or a note on why there is none.
  std::optional<ExtendedRecord> Get(int32_t number, std::string* note) {
    if (!tried_) {
      tried_ = true;
      const int rc = file_.TryOpen();
      if (rc != 0) open_error_ = rc;
      else count_ = file_.Size();
    }
    if (open_error_ != 0) {
      *note = file_.name() + ": " + ErrorText(static_cast<uint16_t>(open_error_));
      return std::nullopt;
    }
    if (number < 0 || static_cast<uint32_t>(number) >= count_) {
      *note = "extended record " + std::to_string(number) + " is not in " + file_.name() + " (" +
              std::to_string(count_) + " records)";
      return std::nullopt;
    }
    ExtendedRecord rec;
    file_.Seek(static_cast<uint32_t>(number));
    ReadRecord(file_, rec);
    return rec;
  }

 private:
  RecordFile file_;
  bool tried_ = false;
  int open_error_ = 0;
  uint32_t count_ = 0;
};

// The file's size in bytes: whole 128-byte blocks and the last one's bytes.
uint32_t EntrySize(const FileEntryRecord& e) {
  return static_cast<uint32_t>(e.Blocks()) * 128 + e.TailBytes();
}

// Why an area's .DIR file could not be opened.
std::string DirOpenNote(int rc) {
  return rc == dos::kFileNotFound ? "does not exist yet" : ErrorText(static_cast<uint16_t>(rc));
}

void PrintEntry(const FileEntryRecord& e, ExtendedFile& extended, std::ostream& out) {
  char line[160];
  std::snprintf(line, sizeof line, "  %-12s %9u  %-8s %6d pts  ",
                DisplayEntryName(e.FileName()).c_str(), EntrySize(e), e.DateText().c_str(),
                e.FilePoints());
  out << line << e.UploaderName() << " (#" << e.UploaderNum() << ")\n";
  out << "      " << e.Description() << "\n";
  if (e.ExtPointer() < 0) return;
  std::string note;
  const auto rec = extended.Get(e.ExtPointer(), &note);
  if (!rec) {
    out << "        (" << note << ")\n";
    return;
  }
  for (int n = 1; n <= ExtendedRecord::kLineCount; ++n) {
    const std::string text = rec->ExtLine(n);
    if (!text.empty()) out << "        " << text << "\n";
  }
}

Json EntryListJson(const FileEntryRecord& e, ExtendedFile& extended) {
  EntryFields fields;
  fields.entry_name = e.FileName();
  fields.size = EntrySize(e);
  fields.description = e.Description();
  std::string note;
  if (e.ExtPointer() >= 0) {
    if (const auto rec = extended.Get(e.ExtPointer(), &note)) {
      for (int n = 1; n <= ExtendedRecord::kLineCount; ++n) fields.extended.push_back(rec->ExtLine(n));
    }
  }
  Json json = EntryJson(fields);
  json["date"] = TextJson(e.DateText());
  json["points"] = e.FilePoints();
  json["uploader"] = TextJson(e.UploaderName());
  json["uploader_number"] = e.UploaderNum();
  json["note"] = note.empty() ? Json(nullptr) : TextJson(note);
  return json;
}

Json AreaListJson(Dos& dos, int number, const FileAreaRecord& area, const std::string& data_path,
                  ExtendedFile& extended) {
  const std::string dir_name = data_path + area.AreaFileName() + ".DIR";
  Json json;
  json["number"] = number;
  json["name"] = TextJson(WithoutCodes(area.AreaName()));
  json["dir_file"] = TextJson(dir_name);
  json["download_path"] = TextJson(area.DownloadPath());
  json["cd_rom"] = area.IsCdRom();
  json["note"] = nullptr;
  Json entries = Json::array();
  RecordFile dir(dos, dir_name, FileEntryRecord::kSize);
  const int rc = dir.TryOpen();
  if (rc != 0) {
    json["note"] = DirOpenNote(rc);
  } else {
    const uint32_t count = dir.Size();
    FileEntryRecord entry;
    for (uint32_t i = 0; i < count; ++i) {
      ReadRecord(dir, entry);
      entries.push_back(EntryListJson(entry, extended));
    }
    if (const int64_t tail = TrailingBytes(dos, dir_name, FileEntryRecord::kSize); tail != 0) {
      json["note"] = std::to_string(tail) + " bytes after the last whole record";
    }
    dir.Close();
  }
  json["entries"] = std::move(entries);
  return json;
}

void PrintArea(Dos& dos, int number, const FileAreaRecord& area, const std::string& data_path,
               ExtendedFile& extended, std::ostream& out) {
  const std::string dir_name = data_path + area.AreaFileName() + ".DIR";
  out << "Area " << number << ": " << WithoutCodes(area.AreaName())
      << (area.IsCdRom() ? "  [CD-ROM]" : "") << "\n";
  out << "  " << area.DownloadPath() << "  " << dir_name;

  RecordFile dir(dos, dir_name, FileEntryRecord::kSize);
  const int rc = dir.TryOpen();
  if (rc != 0) {
    out << ": " << DirOpenNote(rc) << "\n\n";
    return;
  }
  const uint32_t count = dir.Size();
  out << ", " << count << (count == 1 ? " file" : " files") << "\n";
  FileEntryRecord entry;
  for (uint32_t i = 0; i < count; ++i) {
    ReadRecord(dir, entry);
    PrintEntry(entry, extended, out);
  }
  if (const int64_t tail = TrailingBytes(dos, dir_name, FileEntryRecord::kSize); tail != 0) {
    out << "  (" << tail << " bytes after the last whole record)\n";
  }
  dir.Close();
  out << "\n";
}

}  // namespace

int ListFiles(Dos& dos, const std::vector<std::string>& areas, std::ostream& out,
              std::ostream& err, ListFormat format) {
  std::string current = "RENEGADE.DAT";
  try {
    GeneralRecord general;
    {
      RecordFile file(dos, current, GeneralRecord::kSize);
      file.Open();
      ReadRecord(file, general);
      file.Close();
    }
    const std::string data_path = general.DataPath();
    current = data_path + "FBASES.DAT";
    RecordFile bases(dos, current, FileAreaRecord::kSize);
    bases.Open();
    std::vector<FileAreaRecord> records(bases.Size());
    for (FileAreaRecord& rec : records) ReadRecord(bases, rec);
    const int64_t bases_tail = TrailingBytes(dos, current, FileAreaRecord::kSize);
    bases.Close();

    std::vector<bool> chosen(records.size(), areas.empty());
    for (const std::string& want : areas) {
      bool found = false;
      for (size_t i = 0; i < records.size(); ++i) {
        if (want == std::to_string(i + 1) || SameIgnoringCase(want, records[i].AreaFileName())) {
          chosen[i] = found = true;
        }
      }
      if (!found) {
        err << "mrllist: no area " << want << " in " << current << "\n";
        return 1;
      }
    }

    ExtendedFile extended(dos, data_path + "EXTENDED.DAT");
    if (format == ListFormat::kJson) {
      Json document;
      document["report_version"] = kReportVersion;
      document["program"] = "mrllist";
      Json list = Json::array();
      for (size_t i = 0; i < records.size(); ++i) {
        if (!chosen[i]) continue;
        current = data_path + records[i].AreaFileName() + ".DIR";
        list.push_back(AreaListJson(dos, static_cast<int>(i + 1), records[i], data_path, extended));
      }
      document["areas"] = std::move(list);
      document["note"] = bases_tail == 0 ? Json(nullptr)
                                         : Json(std::to_string(bases_tail) +
                                                " bytes after the last whole record of FBASES.DAT");
      out << JsonText(document);
      return 0;
    }
    for (size_t i = 0; i < records.size(); ++i) {
      if (!chosen[i]) continue;
      current = data_path + records[i].AreaFileName() + ".DIR";
      PrintArea(dos, static_cast<int>(i + 1), records[i], data_path, extended, out);
    }
    if (records.empty()) out << "No file areas in " << data_path << "FBASES.DAT\n";
    if (bases_tail != 0) {
      out << "(" << data_path << "FBASES.DAT has " << bases_tail
          << " bytes after its last whole record)\n";
    }
    return 0;
  } catch (const RunError& e) {
    err << "mrllist: " << current << ": " << ErrorText(e.code()) << "\n";
    return 1;
  }
}

}  // namespace mrl
