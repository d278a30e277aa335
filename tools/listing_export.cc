/*
 * Writes the entries it is handed, area by area, as two kinds of text listing. FilesBbsWriter
 * produces lines meant to be read back by a program, so it leaves out what that form cannot carry;
 * AllFilesWriter produces a headed listing with totals. Both report a problem on err, clear whole_
 * and carry on with the next entry. The totals depend on BeginArea, the entries and EndArea coming
 * in that order, with Finish after the last area.
 */
#include "tools/listing_export.h"

#include <cstdio>

#include "config/config_file.h"
#include "report/report_json.h"
#include "screen/color_codes.h"

namespace mrl {
namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr size_t kNameColumn = 12;
// Continuation lines start after the name column and its blank.
constexpr size_t kContinuationIndent = kNameColumn + 1;

// A text on one line: the bytes that would end the line or the listing
// become blanks.
std::string OneLine(std::string text, bool blank_nul = false) {
  // 1Ah is the DOS end-of-file character, at which a reader may stop.
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\x1a' || (blank_nul && c == '\0')) c = ' ';
  }
  return text;
}

// For callers' eyes only: blanks at a line's end are left out.
std::string TrimEnd(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Empty text counts as blank too.
bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The extended lines up to the last that holds text.
size_t UsedLines(const std::vector<std::string>& lines) {
  // Only trailing empty lines go: "a", "", "b", "" counts as 3, and the gap in the middle stays.
  size_t used = lines.size();
  while (used > 0 && lines[used - 1].empty()) --used;
  return used;
}

// Where the reader looks for the next line's first character it passes
// over blanks, control characters and ">": a line cannot start with them.
bool CanStartLine(char c) {
  // Compared unsigned, so that characters from 80h up are not taken for negative values below the
  // blank.
  const auto ch = static_cast<uint8_t>(c);
  return ch > ' ' && c != '>';
}

std::string AreaTitle(int number, const FileAreaRecord& area) {
  return "area " + std::to_string(number) + " (" + area.AreaFileName() + ")";
}

}  // namespace

FilesBbsWriter::FilesBbsWriter(std::ostream& out, std::ostream& err, char marker)
    : out_(out), err_(err), marker_(marker) {}

void FilesBbsWriter::Fail(const std::string& what) {
  err_ << "mrllist: " << what << "\n";
  whole_ = false;
}

void FilesBbsWriter::BeginArea(int number, const FileAreaRecord& area, const std::string& note) {
  if (!note.empty()) Fail(AreaTitle(number, area) + ": " + note);
}

void FilesBbsWriter::Entry(const EntryRecord& entry, const std::string&,
                           const std::vector<std::string>& extended, const std::string& note) {
  const std::string name = DisplayEntryName(entry.FileName());
  // A name that begins with the marker would read as a continuation line, so it is refused along
  // with empty names and those the reader would skip into.
  bool name_fits = !name.empty() && CanStartLine(name[0]) && name[0] != marker_;
  for (char c : name) name_fits = name_fits && static_cast<uint8_t>(c) >= ' ';
  if (!name_fits) {
    Fail("\"" + name + "\": a name the listing's name column cannot hold; left out");
    return;
  }
  const std::string description = OneLine(entry.Description());
  if (Blank(description)) {
    out_ << name << kLineEnd;
  } else {
    // Relies on a name of at most 12 characters. OLD.ZIP has 7 and gets 6 blanks, so its
    // description starts in column 14, where the markers of continuation lines stand too.
    out_ << name << std::string(kNameColumn - name.size() + 1, ' ') << description << kLineEnd;
  }
  // The entry's own line is already out by now; only the extended lines are lost.
  if (!note.empty()) {
    Fail(name + ": written without its extended lines (" + note + ")");
    return;
  }
  const size_t used = UsedLines(extended);
  if (used == 0) return;
  // Tested after the line count, so an unusable marker is no failure for entries without extended
  // text.
  if (!CanStartLine(marker_)) {
    char code[8];
    std::snprintf(code, sizeof code, "%02Xh", static_cast<uint8_t>(marker_));
    Fail(name + ": written without its extended lines (the continuation marker " + code +
         " of MORLEND.CFG cannot start a line)");
    return;
  }
  // An empty line between others is written as a bare marker, which keeps the lines after it in
  // place.
  for (size_t i = 0; i < used; ++i) {
    out_ << std::string(kContinuationIndent, ' ') << marker_ << ' ' << OneLine(extended[i])
         << kLineEnd;
  }
}

void FilesBbsWriter::EndArea(const std::string& note) {
  if (!note.empty()) Fail(note);
}

AllFilesWriter::AllFilesWriter(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

void AllFilesWriter::BeginArea(int number, const FileAreaRecord& area, const std::string& note) {
  const std::string heading = "Area " + std::to_string(number) + ": " +
                              WithoutCodes(area.AreaName()) + (area.IsCdRom() ? "  [CD-ROM]" : "");
  out_ << heading << kLineEnd << std::string(heading.size(), '-') << kLineEnd;
  // The cause goes to err, while the listing itself just says that this area is incomplete.
  if (!note.empty()) {
    err_ << "mrllist: " << AreaTitle(number, area) << ": " << note << "\n";
    whole_ = false;
    out_ << "  (its list cannot be read)" << kLineEnd;
  }
  // Kept for the messages in Entry, which is not told the area.
  area_number_ = number;
  area_files_ = 0;
  area_bytes_ = 0;
  ++areas_;
}

void AllFilesWriter::Entry(const EntryRecord& entry, const std::string& date,
                           const std::vector<std::string>& extended, const std::string& note) {
  const std::string name = DisplayEntryName(entry.FileName());
  char head[80];
  // With a date of up to 10 characters the head is 37 wide (12 + 1 + 10 + 2 + 10 + 2). Extended
  // lines are indented by its actual length, so they line up with the description.
  std::snprintf(head, sizeof head, "%-12s %10u  %-10s  ", name.c_str(), entry.FileSize(),
                date.c_str());
  const std::string head_text = head;
  out_ << TrimEnd(head_text + OneLine(entry.Description(), true)) << kLineEnd;
  // The extended lines under the description, as the BBS shows them.
  for (const std::string& line : extended) {
    if (!line.empty()) {
      out_ << TrimEnd(std::string(head_text.size(), ' ') + OneLine(line, true)) << kLineEnd;
    }
  }
  if (!note.empty()) {
    err_ << "mrllist: area " << area_number_ << ": " << name
         << ": listed without its extended lines (" << note << ")\n";
    whole_ = false;
  }
  // An entry counts towards the totals even when its extended lines are missing.
  ++area_files_;
  area_bytes_ += entry.FileSize();
}

void AllFilesWriter::EndArea(const std::string& note) {
  if (!note.empty()) {
    err_ << "mrllist: " << note << "\n";
    whole_ = false;
  }
  if (area_files_ == 0) {
    out_ << "  no files" << kLineEnd;
  } else {
    out_ << "  " << area_files_ << (area_files_ == 1 ? " file, " : " files, ") << area_bytes_
         << " bytes" << kLineEnd;
  }
  out_ << kLineEnd;
  // The grand totals grow only here, so an area without its EndArea is missing from them.
  files_ += area_files_;
  bytes_ += area_bytes_;
}

void AllFilesWriter::Finish() {
  out_ << "Total: " << files_ << (files_ == 1 ? " file in " : " files in ") << areas_
       << (areas_ == 1 ? " area, " : " areas, ") << bytes_ << " bytes" << kLineEnd;
}

bool ReadListingMarker(Dos& dos, char* marker, std::ostream& err) {
  try {
    *marker = LoadRunConfig(dos).ExtDescChar();
  } catch (const RunError& e) {
    // Only a missing configuration falls back to the default marker. After any other failure the
    // caller gets false, and *marker has not been given a usable value.
    if (e.code() != dos::kFileNotFound) {
      err << "mrllist: " << kConfigFileName << ": " << ListErrorText(e.code()) << "\n";
      return false;
    }
    *marker = ConfigRecord::Default().ExtDescChar();
  }
  return true;
}

}  // namespace mrl
