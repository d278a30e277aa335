/*
 * Reads the system files of a BBS and delivers the selected file areas as text, as JSON or through
 * a caller's sink. WalkAreas does the shared work: it settles the record layout, takes the data
 * path from RENEGADE.DAT and the areas from FBASES.DAT, resolves the selection, then drives a
 * ListWriter through Begin, Area and End. The writers share the helpers for dates, file names and
 * extended lines, and one ExtendedFile serves the whole walk. An unopenable .DIR or a bad extended
 * pointer becomes a note, while a RunError ends the walk with status 1.
 */
#include "tools/file_list.h"

#include <cstdio>
#include <optional>

#include "bbsfiles/entry_record.h"
#include "bbsfiles/extended_record.h"
#include "bbsfiles/file_area_record.h"
#include "bbsfiles/file_entry_record.h"
#include "bbsfiles/general_record.h"
#include "bbsfiles/record_io.h"
#include "import/layout_decision.h"
#include "report/json_stream.h"
#include "report/report_json.h"
#include "runtime/ascii.h"
#include "runtime/error.h"
#include "runtime/record_file.h"
#include "screen/color_codes.h"
#include "screen/screen_helpers.h"

namespace mrl {

namespace {

// A code that DosErrorText has no words for still gives a message, made of its number.
std::string ErrorText(uint16_t code) {
  const std::string_view text = DosErrorText(code);
  return text.empty() ? "error " + std::to_string(code) : std::string(text);
}

// Bytes after the last whole record, for a note on a damaged file.
int64_t TrailingBytes(Dos& dos, const std::string& name, size_t record_size) {
  FileStatus status;
  // A file that cannot be examined counts as having no tail, so 0 means either whole records or no
  // answer.
  if (dos.Stat(name, &status) != 0) return 0;
  return status.exists ? status.size % static_cast<int64_t>(record_size) : 0;
}

// EXTENDED.DAT, opened when an entry first points into it.
class ExtendedFile {
 public:
  ExtendedFile(Dos& dos, std::string name, const Layout& layout)
      : file_(dos, std::move(name), ExtendedRecord::SizeIn(layout)), layout_(layout) {}

  // The record, or a note on why there is none.
  std::optional<ExtendedRecord> Get(int32_t number, std::string* note) {
    // The open is tried once and its outcome kept, so after a failure each later entry gets the
    // same note without another attempt.
    if (!tried_) {
      tried_ = true;
      const int rc = file_.TryOpen();
      if (rc != 0)
        open_error_ = rc;
      else
        count_ = file_.Size();
    }
    if (open_error_ != 0) {
      *note = file_.name() + ": " + ErrorText(static_cast<uint16_t>(open_error_));
      return std::nullopt;
    }
    // Records count from 0: with 1 record in the file, number 0 is valid and 1 is not. The sign is
    // tested first because the cast would turn a negative number into a large positive one.
    if (number < 0 || static_cast<uint32_t>(number) >= count_) {
      *note = "extended record " + std::to_string(number) + " is not in " + file_.name() + " (" +
              std::to_string(count_) + " records)";
      return std::nullopt;
    }
    ExtendedRecord rec(layout_);
    // Entries may point at records in any order, so each read seeks first.
    file_.Seek(static_cast<uint32_t>(number));
    ReadRecord(file_, rec);
    return rec;
  }

 private:
  RecordFile file_;
  // Kept by reference: the layout must outlive this object.
  const Layout& layout_;
  bool tried_ = false;
  int open_error_ = 0;
  uint32_t count_ = 0;
};

// The lines of an entry's extended description from the layout's store:
// every line of its EXTENDED.DAT record, or the lines of its stretch of the
// area's .EXT stream. Empty, with a note, when they cannot be read.
std::vector<std::string> ExtendedLines(Dos& dos, const EntryRecord& e, const std::string& ext_name,
                                       ExtendedFile& extended, std::string* note) {
  std::vector<std::string> lines;
  // A negative pointer marks an entry without extended text, which is no error and gets no note.
  if (e.ExtPointer() < 0) return lines;
  if (e.layout().extended.form == ExtendedForm::kRecords) {
    if (const auto rec = extended.Get(e.ExtPointer(), note)) {
      for (int n = 1; n <= rec->LineCount(); ++n) lines.push_back(rec->ExtLine(n));
    }
    return lines;
  }
  // With a record size of 1, Size and Seek count in bytes.
  RecordFile stream(dos, ext_name, 1);
  if (const int rc = stream.TryOpen(); rc != 0) {
    *note = ext_name + ": " + ErrorText(static_cast<uint16_t>(rc));
    return lines;
  }
  const uint32_t size = stream.Size();
  // Pointers into the .EXT stream count from 1, unlike record numbers in EXTENDED.DAT. Pointer 0
  // wraps to 4294967295 here and is refused by the range test below.
  const auto start = static_cast<uint32_t>(e.ExtPointer() - 1);
  // A negative size is taken as 0 and yields no lines.
  const auto length = static_cast<uint32_t>(std::max<int16_t>(e.ExtTextSize(), 0));
  // Testing start first keeps size - start from wrapping, and the subtraction avoids the overflow
  // that start + length could have. With 100 bytes, start 90 and length 20, 20 > 10 refuses the
  // stretch.
  if (e.ExtPointer() < 1 || start > size || length > size - start) {
    *note = "extended text at " + std::to_string(e.ExtPointer()) + " is not in " + ext_name + " (" +
            std::to_string(size) + " bytes)";
    stream.Close();
    return lines;
  }
  std::vector<uint8_t> bytes(length);
  stream.Seek(start);
  for (uint8_t& b : bytes) stream.Read(std::span<uint8_t>(&b, 1));
  stream.Close();
  // Each line is a length byte followed by that many characters: 3 a b c 0 gives "abc" and an
  // empty line. A length that runs past the stretch is cut to what is there, so 5 a b gives "ab".
  // Moving on by n + 1 makes progress even on an empty line.
  for (size_t p = 0; p < bytes.size();) {
    const size_t n = std::min<size_t>(bytes[p], bytes.size() - p - 1);
    lines.emplace_back(reinterpret_cast<const char*>(bytes.data() + p + 1), n);
    p += n + 1;
  }
  return lines;
}

// The date as the BBS shows it: the stored text, or MM-DD-YYYY of a date
// in seconds (each year divisible by 4 a leap year).
std::string EntryDate(const EntryRecord& e) {
  if (e.layout().entry.date_form != DateForm::kSeconds) return e.DateText();
  // 86400 seconds make a day; the time within the day is dropped, leaving whole days since
  // 01-01-1970.
  long days = e.FileDate() / 86400;
  // Whole years are taken off first, then whole months. Day 789 loses 365 for 1970 and 365 for
  // 1971, which leaves 59 in 1972; January takes 31, and the 28 left are fewer than February's 29,
  // so the result is 02-29-1972.
  int year = 1970;
  while (days >= (year % 4 == 0 ? 366 : 365)) days -= (year++ % 4 == 0 ? 366 : 365);
  static constexpr int kMonths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 1;
  // December needs no length test, as what remains of the year by then fits in it.
  while (month < 12) {
    const int length = (month == 2 && year % 4 == 0) ? 29 : kMonths[month - 1];
    if (days < length) break;
    days -= length;
    ++month;
  }
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, static_cast<int>(days) + 1, year);
  return text;
}

// Why an area's .DIR file could not be opened.
std::string DirOpenNote(int rc) {
  // A missing .DIR is the normal state of an area that has had no files yet, so it gets milder
  // words than other failures.
  return rc == dos::kFileNotFound ? "does not exist yet" : ErrorText(static_cast<uint16_t>(rc));
}

// Prints two lines for the entry, then either its extended lines or the note on why there are
// none.
void PrintEntry(Dos& dos, const EntryRecord& e, const std::string& ext_name, ExtendedFile& extended,
                std::ostream& out) {
  char line[160];
  std::snprintf(line, sizeof line, "  %-12s %9u  %-8s %6d pts  ",
                DisplayEntryName(e.FileName()).c_str(), e.FileSize(), EntryDate(e).c_str(),
                e.FilePoints());
  out << line << e.UploaderName() << " (#" << e.UploaderNum() << ")\n";
  out << "      " << e.Description() << "\n";
  std::string note;
  const std::vector<std::string> lines = ExtendedLines(dos, e, ext_name, extended, &note);
  // ExtendedLines returns no lines when it sets a note, so nothing is lost by returning here.
  if (!note.empty()) {
    out << "        (" << note << ")\n";
    return;
  }
  for (const std::string& text : lines) {
    // Empty lines are skipped in the text list only; the JSON and the sink receive them.
    if (!text.empty()) out << "        " << text << "\n";
  }
}

// Takes the common fields from EntryJson and adds those particular to a list. The note key is
// present either way, null when there is nothing to tell.
Json EntryListJson(Dos& dos, const EntryRecord& e, const std::string& ext_name,
                   ExtendedFile& extended) {
  EntryFields fields;
  fields.entry_name = e.FileName();
  fields.size = e.FileSize();
  fields.description = e.Description();
  std::string note;
  fields.extended = ExtendedLines(dos, e, ext_name, extended, &note);
  Json json = EntryJson(fields);
  json["date"] = TextJson(EntryDate(e));
  json["points"] = e.FilePoints();
  json["uploader"] = TextJson(e.UploaderName());
  json["uploader_number"] = e.UploaderNum();
  json["note"] = note.empty() ? Json(nullptr) : TextJson(note);
  return json;
}

// The area's .DIR file and its .EXT, in DataPath or (flag 04h) its download path.
std::string AreaFile(const FileAreaRecord& area, const std::string& data_path,
                     const char* extension) {
  return area.DirDirectory(data_path) + area.AreaFileName() + extension;
}

// The area's object, its entries written one by one.
void WriteAreaJson(JsonStream& json, Dos& dos, int number, const FileAreaRecord& area,
                   const std::string& data_path, ExtendedFile& extended) {
  const std::string dir_name = AreaFile(area, data_path, ".DIR");
  const std::string ext_name = AreaFile(area, data_path, ".EXT");
  // One record object is refilled for each entry, and its size in this layout is also the record
  // size of the .DIR file.
  EntryRecord entry(area.layout());
  RecordFile dir(dos, dir_name, entry.size());
  const int rc = dir.TryOpen();
  // The note comes before the entries, so it is known before they are read.
  Json note = nullptr;
  if (rc != 0) {
    note = DirOpenNote(rc);
  } else if (const int64_t tail = TrailingBytes(dos, dir_name, entry.size()); tail != 0) {
    note = std::to_string(tail) + " bytes after the last whole record";
  }
  json.BeginObject();
  json.Member("number", number);
  json.Member("name", TextJson(WithoutCodes(area.AreaName())));
  json.Member("dir_file", TextJson(dir_name));
  json.Member("download_path", TextJson(area.DownloadPath()));
  json.Member("cd_rom", area.IsCdRom());
  json.Member("note", note);
  json.Key("entries");
  json.BeginArray();
  // When the open failed the array is still written, empty, so an area's object has the same
  // members either way.
  if (rc == 0) {
    const uint32_t count = dir.Size();
    for (uint32_t i = 0; i < count; ++i) {
      // Each entry goes out before the next is read. A read that throws leaves the array and the
      // object open, and the document ends unfinished.
      ReadRecord(dir, entry);
      json.Value(EntryListJson(dos, entry, ext_name, extended));
    }
    dir.Close();
  }
  json.EndArray();
  json.EndObject();
}

void PrintArea(Dos& dos, int number, const FileAreaRecord& area, const std::string& data_path,
               ExtendedFile& extended, std::ostream& out) {
  const std::string dir_name = AreaFile(area, data_path, ".DIR");
  const std::string ext_name = AreaFile(area, data_path, ".EXT");
  out << "Area " << number << ": " << WithoutCodes(area.AreaName())
      << (area.IsCdRom() ? "  [CD-ROM]" : "") << "\n";
  // The line is left open on purpose: the reason for a failed open or the file count completes it.
  out << "  " << area.DownloadPath() << "  " << dir_name;

  EntryRecord entry(area.layout());
  RecordFile dir(dos, dir_name, entry.size());
  const int rc = dir.TryOpen();
  if (rc != 0) {
    out << ": " << DirOpenNote(rc) << "\n\n";
    return;
  }
  const uint32_t count = dir.Size();
  out << ", " << count << (count == 1 ? " file" : " files") << "\n";
  for (uint32_t i = 0; i < count; ++i) {
    ReadRecord(dir, entry);
    PrintEntry(dos, entry, ext_name, extended, out);
  }
  // The text list can tell of the tail after the entries, where the JSON object has to place its
  // note ahead of them.
  if (const int64_t tail = TrailingBytes(dos, dir_name, entry.size()); tail != 0) {
    out << "  (" << tail << " bytes after the last whole record)\n";
  }
  dir.Close();
  out << "\n";
}

// What a walk over the selected areas writes: the list, the JSON document
// or an export's entries.
class ListWriter {
 public:
  // WalkAreas calls Begin once, then Area for each selected area in file order, then End. After a
  // RunError, End is not called, so a writer cannot count on it for cleaning up.
  virtual ~ListWriter() = default;
  virtual void Begin(const Layout& layout, const LayoutDecision& decision) = 0;
  virtual void Area(Dos& dos, int number, const FileAreaRecord& area, const std::string& data_path,
                    ExtendedFile& extended) = 0;
  // bases_tail: bytes after FBASES.DAT's last whole record.
  virtual void End(const std::string& data_path, size_t area_count, int64_t bases_tail) = 0;
};

class PlainListWriter : public ListWriter {
 public:
  explicit PlainListWriter(std::ostream& out) : out_(out) {}
  void Begin(const Layout& layout, const LayoutDecision& decision) override {
    out_ << "Layout: " << LayoutTitle(layout) << "\n";
    // A refused layout can still be listed, since the decision carries a candidate to read with;
    // the refusal is shown as a warning.
    if (decision.refused()) out_ << "(" << decision.refusal << ": MORLEND would not run on it)\n";
    out_ << "\n";
  }
  void Area(Dos& dos, int number, const FileAreaRecord& area, const std::string& data_path,
            ExtendedFile& extended) override {
    PrintArea(dos, number, area, data_path, extended, out_);
  }
  void End(const std::string& data_path, size_t area_count, int64_t bases_tail) override {
    // area_count is the number of records in FBASES.DAT, not of areas selected, so this line
    // appears only for a file without records.
    if (area_count == 0) out_ << "No file areas in " << data_path << "FBASES.DAT\n";
    if (bases_tail != 0) {
      out_ << "(" << data_path << "FBASES.DAT has " << bases_tail
           << " bytes after its last whole record)\n";
    }
  }

 private:
  std::ostream& out_;
};

// One JSON document, written entry by entry.
class JsonListWriter : public ListWriter {
 public:
  explicit JsonListWriter(std::ostream& out) : json_(out) {}
  void Begin(const Layout& layout, const LayoutDecision& decision) override {
    json_.BeginObject();
    json_.Member("report_version", kReportVersion);
    json_.Member("program", "mrllist");
    json_.Member("layout", std::string(layout.name));
    json_.Member("layout_note", decision.refused() ? TextJson(decision.refusal) : Json(nullptr));
    // The array opened here stays open across the Area calls, each of which adds one object, until
    // End closes it.
    json_.Key("areas");
    json_.BeginArray();
  }
  void Area(Dos& dos, int number, const FileAreaRecord& area, const std::string& data_path,
            ExtendedFile& extended) override {
    WriteAreaJson(json_, dos, number, area, data_path, extended);
  }
  void End(const std::string&, size_t, int64_t bases_tail) override {
    json_.EndArray();
    json_.Member("note", bases_tail == 0
                             ? Json(nullptr)
                             : Json(std::to_string(bases_tail) +
                                    " bytes after the last whole record of FBASES.DAT"));
    json_.EndObject();
  }

 private:
  JsonStream json_;
};

// Each entry with its extended lines, to an export.
class ExportWriter : public ListWriter {
 public:
  explicit ExportWriter(EntrySink& sink) : sink_(sink) {}
  void Begin(const Layout&, const LayoutDecision&) override {}
  void Area(Dos& dos, int number, const FileAreaRecord& area, const std::string& data_path,
            ExtendedFile& extended) override {
    const std::string dir_name = AreaFile(area, data_path, ".DIR");
    const std::string ext_name = AreaFile(area, data_path, ".EXT");
    EntryRecord entry(area.layout());
    RecordFile dir(dos, dir_name, entry.size());
    const int rc = dir.TryOpen();
    // An area whose .DIR does not exist yet has no entries.
    sink_.BeginArea(
        number, area,
        rc == 0 || rc == dos::kFileNotFound ? std::string() : dir_name + ": " + DirOpenNote(rc));
    // EndArea follows BeginArea even when there is nothing to read, so a sink can do its per-area
    // closing there. Only an error thrown during the reads breaks the pair.
    if (rc != 0) {
      sink_.EndArea({});
      return;
    }
    const uint32_t count = dir.Size();
    for (uint32_t i = 0; i < count; ++i) {
      ReadRecord(dir, entry);
      std::string note;
      const std::vector<std::string> lines = ExtendedLines(dos, entry, ext_name, extended, &note);
      // The entry and its lines are replaced on the next round, so a sink must copy what it wants
      // to keep.
      sink_.Entry(entry, EntryDate(entry), lines, note);
    }
    const int64_t tail = TrailingBytes(dos, dir_name, entry.size());
    dir.Close();
    sink_.EndArea(tail == 0 ? std::string()
                            : dir_name + " has " + std::to_string(tail) +
                                  " bytes after its last whole record");
  }
  void End(const std::string&, size_t, int64_t) override {}

 private:
  EntrySink& sink_;
};

// Reads the tree and hands each selected area to the writer.
int WalkAreas(Dos& dos, const std::vector<std::string>& areas, ListWriter& writer,
              std::ostream& err, const Layout* named) {
  // Names the file being worked on, for the message in the catch below; it has to be updated
  // before each new file is touched.
  std::string current = "RENEGADE.DAT";
  // A tree of no known layout cannot be read; one that a run would refuse
  // is listed in its candidate layout, with the refusal as a note.
  const LayoutDecision decision = DecideLayout(dos, named);
  if (decision.layout == nullptr) {
    err << "mrllist: " << decision.refusal << "\n";
    return 1;
  }
  const Layout& layout = *decision.layout;
  try {
    GeneralRecord general(layout);
    {
      RecordFile file(dos, current, general.size());
      file.Open();
      ReadRecord(file, general);
      file.Close();
    }
    const std::string data_path = general.DataPath();
    current = data_path + "FBASES.DAT";
    RecordFile bases(dos, current, layout.area.size);
    bases.Open();
    // The area records are all read before any output, so a damaged FBASES.DAT or a wrong
    // selection is reported without a half-written list.
    std::vector<FileAreaRecord> records(bases.Size(), FileAreaRecord(layout));
    for (FileAreaRecord& rec : records) ReadRecord(bases, rec);
    const int64_t bases_tail = TrailingBytes(dos, current, layout.area.size);
    bases.Close();

    // An empty selection starts with every area chosen; otherwise the loop below switches them on.
    std::vector<bool> chosen(records.size(), areas.empty());
    for (const std::string& want : areas) {
      bool found = false;
      for (size_t i = 0; i < records.size(); ++i) {
        // The number is compared as text, so "3" picks the third record but "03" does not. The
        // search goes on after a match: areas sharing a name are all chosen, and one area asked
        // for twice is still listed once.
        if (want == std::to_string(i + 1) ||
            EqualsIgnoringAsciiCase(want, records[i].AreaFileName())) {
          chosen[i] = found = true;
        }
      }
      if (!found) {
        err << "mrllist: no area " << want << " in " << current << "\n";
        return 1;
      }
    }

    // Shared by the selected areas, so EXTENDED.DAT is opened at most once per walk, and not at
    // all when no entry needs it.
    ExtendedFile extended(dos, data_path + "EXTENDED.DAT", layout);
    writer.Begin(layout, decision);
    for (size_t i = 0; i < records.size(); ++i) {
      if (!chosen[i]) continue;
      current = AreaFile(records[i], data_path, ".DIR");
      // The number passed on is the record's place in FBASES.DAT, whatever the selection: choosing
      // only the third area still shows it as 3.
      writer.Area(dos, static_cast<int>(i + 1), records[i], data_path, extended);
    }
    writer.End(data_path, records.size(), bases_tail);
    return 0;
  } catch (const RunError& e) {
    // Output already written stays; the status tells the caller that it is incomplete.
    err << "mrllist: " << current << ": " << ErrorText(e.code()) << "\n";
    return 1;
  }
}

}  // namespace

int ListFiles(Dos& dos, const std::vector<std::string>& areas, std::ostream& out, std::ostream& err,
              ListFormat format, const Layout* named) {
  if (format == ListFormat::kJson) {
    JsonListWriter writer(out);
    return WalkAreas(dos, areas, writer, err, named);
  }
  PlainListWriter writer(out);
  return WalkAreas(dos, areas, writer, err, named);
}

// Gives the exports the same wording for failures as the list has.
std::string ListErrorText(uint16_t code) { return ErrorText(code); }

int VisitEntries(Dos& dos, const std::vector<std::string>& areas, EntrySink& sink,
                 std::ostream& err, const Layout* named) {
  ExportWriter writer(sink);
  return WalkAreas(dos, areas, writer, err, named);
}

}  // namespace mrl
