#include "tools/listing_fix.h"

#include <array>
#include <cstdio>
#include <map>
#include <utility>

#include "import/listing_reader.h"
#include "import/listing_scan.h"
#include "screen/cp437.h"

namespace mrl {
namespace {

constexpr size_t kNameColumn = 12;
constexpr size_t kTabStop = 8;
constexpr size_t kExtLines = 4;
constexpr size_t kLineWidth = 50;
constexpr char kCtrlZ = '\x1A';
// Where a new marker goes when its line gives no indentation: under the
// description, as the import's own examples set it.
const std::string kMarkerIndent(kNameColumn + 1, ' ');

// What the changes are, in the order they are shown.
enum Change {
  kUtf8,
  kTabs,
  kPadded,
  kIndented,
  kBlankAfterMarker,
  kLongContinuation,
  kLongDescription,
  kLineEnd,
  kChangeKinds
};

std::string ChangeText(Change change, char marker) {
  switch (change) {
    case kUtf8: return "UTF-8 converted to code page 437";
    case kTabs: return "TABs expanded";
    case kPadded: return "name padded to the 12-character column";
    case kIndented:
      return std::string("indented continuation line given the marker \"") + marker + "\"";
    case kBlankAfterMarker:
      return "blank put after the marker (the import drops the character there)";
    case kLongContinuation:
      return "continuation line over 50 characters carried on in further marker lines";
    case kLongDescription:
      return "description over 50 characters carried on in marker lines before the "
             "entry's own continuation lines";
    case kLineEnd: return "line end made CR LF";
    case kChangeKinds: break;
  }
  return "";
}

// The import passes these over before it looks for a name or a marker.
bool PassedOver(char c) { return static_cast<uint8_t>(c) <= ' ' || c == '>'; }

std::string CodePointText(char32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
  return text;
}

// A line holding a valid UTF-8 sequence and no other byte from 80h on.
bool IsUtf8Line(std::string_view text) {
  bool any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (static_cast<uint8_t>(text[i]) < 0x80) continue;
    const size_t length = Utf8SequenceAt(text, i);
    if (length == 0) return false;
    any = true;
    i += length - 1;
  }
  return any;
}

std::string ExpandTabs(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != '\t') {
      out += c;
      continue;
    }
    do {
      out += ' ';
    } while (out.size() % kTabStop != 0);
  }
  return out;
}

struct Line {
  int number = 0;
  std::string text;   // converted: code page 437, no TAB
  bool crlf = false;  // it ended in CR LF
};

// Lines as the host reads them: CR LF, a lone CR or a bare LF end one.
std::vector<Line> SplitLines(std::string_view body) {
  std::vector<Line> lines;
  size_t start = 0;
  int number = 1;
  while (start < body.size()) {
    size_t end = body.find_first_of("\r\n", start);
    Line line;
    line.number = number++;
    if (end == std::string_view::npos) {
      line.text = std::string(body.substr(start));
      lines.push_back(std::move(line));
      break;
    }
    line.text = std::string(body.substr(start, end - start));
    line.crlf = body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n';
    start = end + (line.crlf ? 2 : 1);
    lines.push_back(std::move(line));
  }
  return lines;
}

enum class Kind { kBlank, kEntry, kMarker, kIndented };

// `first` is where the line's first character past what the import passes
// over stands.
Kind KindOf(const std::string& text, char marker, size_t* first) {
  size_t i = 0;
  while (i < text.size() && PassedOver(text[i])) ++i;
  *first = i;
  if (i == text.size()) return Kind::kBlank;
  if (text[i] == marker) return Kind::kMarker;
  return i == 0 ? Kind::kEntry : Kind::kIndented;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The pieces of at most 50 characters the import's own split makes of a
// text: each as the split's first piece of what is left, ending after a
// break character where it has one, so that no text is dropped.
std::vector<std::string> Pieces(std::string_view text) {
  std::vector<std::string> pieces;
  while (text.size() > kLineWidth) {
    pieces.push_back(SplitDescription(text).Description);
    text.remove_prefix(pieces.back().size());
  }
  pieces.emplace_back(text);
  return pieces;
}

class Fixer {
 public:
  Fixer(std::vector<Line> lines, char marker, std::string_view own_name)
      : lines_(std::move(lines)), marker_(marker), own_name_(own_name) {}

  void Run(ListingFix& fix) {
    for (Line& line : lines_) Convert(line);
    for (size_t i = 0; i < lines_.size(); ++i) {
      const Line& line = lines_[i];
      current_line_ = line.number;
      size_t first = 0;
      switch (KindOf(line.text, marker_, &first)) {
        case Kind::kBlank: Put(line.text); break;
        case Kind::kEntry: Entry(i); break;
        case Kind::kMarker:
        case Kind::kIndented: Continuation(line, first); break;
      }
      if (!line.crlf) changed_[kLineEnd].push_back(line.number);
    }
    for (int c = 0; c < kChangeKinds; ++c) {
      const std::vector<int>& at = changed_[static_cast<size_t>(c)];
      if (at.empty()) continue;
      fix.changes.push_back(Summary(ChangeText(static_cast<Change>(c), marker_), at));
    }
    fix.to_do = Numbered();
    fix.bytes = std::move(out_);
  }

 private:
  void Put(const std::string& text) {
    out_ += text + "\r\n";
    ++out_lines_;
    first_out_line_.emplace(current_line_, out_lines_);
  }

  // A thing left for the SysOp on input line `line`.
  void Leave(int line, const std::string& text) { left_.push_back({line, text}); }

  // The things left, by their lines in the rewritten listing, with the old
  // number where it differs: the SysOp edits what was written.
  std::vector<std::string> Numbered() const {
    std::vector<std::string> lines;
    for (const auto& [line, text] : left_) {
      const auto out = first_out_line_.find(line);
      const int now = out == first_out_line_.end() ? line : out->second;
      lines.push_back("line " + std::to_string(now) +
                      (now != line ? " (was " + std::to_string(line) + ")" : "") + ": " + text);
    }
    return lines;
  }

  void Convert(Line& line) {
    if (IsUtf8Line(line.text)) {
      std::vector<char32_t> unmapped;
      line.text = Utf8ToCp437(line.text, &unmapped);
      changed_[kUtf8].push_back(line.number);
      for (const char32_t code : unmapped) {
        Leave(line.number, CodePointText(code) + " has no code page 437 form: written as \"?\"");
      }
    }
    if (line.text.find('\t') != std::string::npos) {
      line.text = ExpandTabs(line.text);
      changed_[kTabs].push_back(line.number);
    }
  }

  void Entry(size_t index) {
    const Line& line = lines_[index];
    const std::string& text = line.text;
    current_line_ = line.number;
    entry_seen_ = true;
    entry_name_.clear();
    ext_lines_ = 0;
    if (text[0] == '"') {
      const size_t close = text.find('"', 1);
      const std::string quoted =
          text.substr(0, close == std::string::npos ? text.size() : close + 1);
      entry_name_ = quoted;
      Leave(line.number, quoted +
                             " is a long name in quotes, which the import cannot read: rename the "
                             "file to an 8.3 name and put that name in its line");
      Put(text);
      return;
    }
    const size_t blank = text.find(' ');
    const std::string word = text.substr(0, blank);
    entry_name_ = word;
    if (!IsEightDotThree(word)) {
      std::string stored;
      if (word.size() <= kNameColumn) {
        std::string entry_name = NormaliseName(word);
        std::erase(entry_name, ' ');
        stored = " (a file of that name would be stored as \"" + entry_name + "\")";
      }
      Leave(line.number, word + " is no 8.3 name, which the import cannot read" + stored +
                             ": rename the file to an 8.3 name and put that name in its line");
      Put(text);
      return;
    }
    if (!own_name_.empty() && IsEightDotThree(own_name_) &&
        NormaliseName(word) == NormaliseName(own_name_)) {
      Leave(line.number, "the listing names itself (" + word +
                             "): the import skips that entry; remove the line");
    }
    const size_t start = text.find_first_not_of(' ', word.size());
    std::string description = start == std::string::npos ? "" : text.substr(start);
    // The import takes the first 12 columns as the name; a description that
    // starts within them loses its start to the name.
    const bool padded = start != std::string::npos && start < kNameColumn;
    if (padded) changed_[kPadded].push_back(line.number);
    std::vector<std::string> carried;
    if (description.size() > kLineWidth && HasContinuation(index)) {
      // The entry's continuation lines fill the extended lines from the
      // first, over what the split put there: the rest of the description
      // goes into marker lines of its own.
      std::vector<std::string> pieces = Pieces(description);
      description = pieces[0];
      carried.assign(pieces.begin() + 1, pieces.end());
      changed_[kLongDescription].push_back(line.number);
    }
    if (padded || !carried.empty()) {
      std::string name_column = word;
      name_column.resize(kNameColumn, ' ');
      Put(description.empty() ? word : name_column + " " + description);
    } else {
      Put(text);
    }
    const std::string indent = ContinuationIndent(index);
    for (const std::string& piece : carried) PutMarkerLine(indent, piece);
  }

  // Whether continuation lines follow the entry at `index` (blank lines,
  // which the import passes over, may come between).
  bool HasContinuation(size_t index) const {
    for (size_t j = index + 1; j < lines_.size(); ++j) {
      size_t first = 0;
      const Kind kind = KindOf(lines_[j].text, marker_, &first);
      if (kind == Kind::kBlank) continue;
      return kind == Kind::kMarker || kind == Kind::kIndented;
    }
    return false;
  }

  // The indentation of the entry's first continuation line, for marker
  // lines put before it.
  std::string ContinuationIndent(size_t index) const {
    for (size_t j = index + 1; j < lines_.size(); ++j) {
      size_t first = 0;
      const Kind kind = KindOf(lines_[j].text, marker_, &first);
      if (kind == Kind::kBlank) continue;
      if ((kind == Kind::kMarker || kind == Kind::kIndented) && first > 0) {
        return lines_[j].text.substr(0, first);
      }
      break;
    }
    return kMarkerIndent;
  }

  void PutMarkerLine(const std::string& indent, const std::string& text) {
    Put(indent + marker_ + (text.empty() ? "" : " " + text));
    CountExtLine();
  }

  void CountExtLine() {
    if (++ext_lines_ == kExtLines + 1) {
      Leave(current_line_,
            entry_name_ + " has more than 4 extended lines: the import keeps the first 4");
    }
  }

  void Continuation(const Line& line, size_t first) {
    const std::string& text = line.text;
    current_line_ = line.number;
    if (!entry_seen_) {
      Leave(line.number,
            "text before the first entry, which the import reads as a name: "
            "remove it or make it an entry");
      Put(text);
      return;
    }
    const bool marked = text[first] == marker_;
    std::string rest;
    if (marked) {
      // The import drops the character after the marker: a blank there is
      // the form; a letter there is put after a blank of its own.
      rest = text.substr(first + 1);
      if (!rest.empty() && rest[0] == ' ') {
        rest.erase(0, 1);
      } else if (!rest.empty()) {
        changed_[kBlankAfterMarker].push_back(line.number);
      }
    } else {
      rest = text.substr(first);
      changed_[kIndented].push_back(line.number);
    }
    rest = TrimRight(rest);
    const std::vector<std::string> pieces =
        rest.size() > kLineWidth ? Pieces(rest) : std::vector{rest};
    if (pieces.size() > 1) changed_[kLongContinuation].push_back(line.number);
    const std::string indent = first > 0 ? text.substr(0, first) : kMarkerIndent;
    if (marked && pieces.size() == 1 && (rest.empty() || text[first + 1] == ' ')) {
      // Already in the form the import reads: left as it stands.
      Put(text);
      CountExtLine();
      return;
    }
    for (const std::string& piece : pieces) PutMarkerLine(indent, piece);
  }

  static std::string Summary(const std::string& what, const std::vector<int>& at) {
    if (at.size() == 1) return what + ": line " + std::to_string(at[0]);
    constexpr size_t kShown = 10;
    std::string text = what + ": " + std::to_string(at.size()) + " lines: ";
    for (size_t i = 0; i < at.size() && i < kShown; ++i) {
      text += (i > 0 ? ", " : "") + std::to_string(at[i]);
    }
    if (at.size() > kShown) text += " and " + std::to_string(at.size() - kShown) + " more";
    return text;
  }

  std::vector<Line> lines_;
  const char marker_;
  const std::string own_name_;
  std::string out_;
  std::array<std::vector<int>, kChangeKinds> changed_;
  std::vector<std::pair<int, std::string>> left_;
  std::map<int, int> first_out_line_;  // input line -> its first line written
  int out_lines_ = 0;
  bool entry_seen_ = false;
  std::string entry_name_;
  size_t ext_lines_ = 0;
  int current_line_ = 0;
};

}  // namespace

bool IsUsableMarker(char marker) {
  return static_cast<uint8_t>(marker) > ' ' && marker != '>' && marker != '\x7F';
}

ListingFix FixListing(std::string_view listing, char marker, std::string_view own_name) {
  const size_t end = listing.find(kCtrlZ);
  const std::string_view body = listing.substr(0, end);
  ListingFix fix;
  Fixer(SplitLines(body), marker, own_name).Run(fix);
  if (end != std::string_view::npos) fix.bytes += listing.substr(end);
  return fix;
}

}  // namespace mrl
