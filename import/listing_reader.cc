#include "import/listing_reader.h"

#include <algorithm>
#include <memory>

#include "runtime/ascii.h"
#include "runtime/ctrl_break.h"

namespace mrl {
namespace {

constexpr uint8_t kCtrlZ = 0x1A;
constexpr size_t kNameFieldWidth = 12;
constexpr size_t kDescriptionMax = 255;
constexpr size_t kLineWidth = 50;

bool InBreakSet(char c) { return c == ' ' || c == '!' || c == ',' || c == ';' || c == '?'; }

// Passed over before a line's first significant character.
bool Leading(uint8_t c) { return c == '>' || c <= ' '; }

bool HasText(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<uint8_t>(c) > ' '; });
}

// The rest of the line (up to, not past, its end), keep characters of it;
// *cut tells that text (more than blanks) was dropped after them. The rest
// is read a piece at a time, so a long line costs no more memory.
std::string ReadKept(TextReader& listing, size_t keep, bool* cut) {
  constexpr size_t kPiece = 256;
  std::string text = listing.ReadString(keep);
  *cut = false;
  for (std::string rest = listing.ReadString(kPiece); !rest.empty();
       rest = listing.ReadString(kPiece)) {
    if (HasText(rest)) *cut = true;
  }
  return text;
}

EntryEvent Event(const RunState& s, EntryVerdict verdict) {
  EntryEvent e = EntryEvent::Skipped(verdict, s.NameField, s.EntryName);
  e.line = s.EntryLine;
  e.indented = s.EntryIndented;
  return e;
}

// The upload the entry names is the listing being read. Only a name that
// matches the listing's own, ignoring case, is looked up.
bool IsTheListing(Dos& dos, const std::string& on_disk, const std::string& upload,
                  const std::string& listing) {
  const std::string_view own = std::string_view(listing).substr(listing.find_last_of("\\/:") + 1);
  if (!EqualsIgnoringAsciiCase(own, on_disk)) return false;
  std::string host;
  FileStatus a;
  FileStatus b;
  if (dos.Resolve(upload, &host, &a) != 0 || dos.Resolve(listing, &host, &b) != 0) return false;
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

// Passes over blanks, control characters and ">" up to the next line's
// first significant character; a continuation marker there gives its text.
// Returns false when the character read is not a marker (it is carried).
bool NextContinuation(RunContext& run, std::string* text, bool* cut) {
  TextReader& listing = *run.state.Listing;
  const uint8_t marker = run.state.Config.ExtDescChar();
  uint8_t ch = listing.ReadChar();
  while ((ch == '>' || ch <= ' ') && !listing.Eof()) ch = listing.ReadChar();
  if (ch != marker || ch <= ' ' || ch == '>') {
    run.state.CarriedChar = ch;
    return false;
  }
  // The character after the marker is dropped, but never the line end:
  // a bare marker line must not swallow the next entry's line.
  if (!listing.Eof()) {
    const uint8_t next = listing.ReadChar();
    if (listing.IsLineEnd(next)) {
      text->clear();
      *cut = false;
      return true;
    }
  }
  *text = ReadKept(listing, kLineWidth, cut);
  return true;
}

}  // namespace

std::string NormaliseName(std::string_view name_field) {
  std::string name(kNameFieldWidth, ' ');
  const size_t own = std::min(name_field.size(), kNameFieldWidth);
  for (size_t i = 0; i < own; ++i) name[i] = AsciiUpper(name_field[i]);
  const size_t dot = name.substr(0, own).find('.');
  // A dot in positions 1 to 8 moves with the extension to position 9; a
  // name without a dot stays as it is, padded to 12.
  if (dot != std::string::npos && dot < 8) {
    const std::string extension = name.substr(dot, 4);
    for (size_t i = dot; i < 8; ++i) name[i] = ' ';
    name.replace(8, 4, extension);
  }
  return name;
}

SplitResult SplitDescription(std::string_view text, size_t line_count) {
  SplitResult out;
  out.ExtLine.resize(line_count);
  const size_t length = text.size();
  if (length <= kLineWidth) {
    out.Description = std::string(text);
    return out;
  }
  out.ExtendedMark = true;
  auto empty = [&](size_t p) { return p > length || text[p - 1] == '\0'; };
  size_t c = 0;
  for (size_t p = kLineWidth; p >= 1; --p) {
    if (InBreakSet(text[p - 1])) {
      c = p;
      break;
    }
  }
  // No break character among the first 50: cut at 50 and go on.
  if (c == 0) c = kLineWidth;
  out.Description = std::string(text.substr(0, c));
  for (auto& line : out.ExtLine) {
    size_t p = c + kLineWidth;
    if (empty(p)) {
      while (p > c && empty(p)) --p;
    } else {
      while (p > c && !InBreakSet(text[p - 1])) --p;
      // A run of more than 50 without a break character: cut at 50.
      if (p == c) p = c + kLineWidth;
    }
    line = std::string(text.substr(c, p - c));
    c = p;
  }
  return out;
}

std::string FileNameOnDisk(std::string_view name_field) {
  while (!name_field.empty() && name_field.back() == ' ') name_field.remove_suffix(1);
  char before = 0;
  for (const char c : name_field) {
    if (c == '\\' || c == '/' || c == ':' || c == '\0' || (c == '.' && before == '.')) return {};
    before = c;
  }
  return std::string(name_field);
}

bool UploadExists(Dos& dos, const std::string& dos_name, std::unique_ptr<RecordFile>* kept) {
  kept->reset();
  // The open is the lookup: a regular file that opens as written needs no
  // status of its name first. Nothing else (a link to a device, a pipe) is
  // opened at all.
  auto file = std::make_unique<RecordFile>(dos, dos_name, 1);
  if (file->TryOpenFileForReading() != 0) return false;
  // Kept open, so the size step may use this very file.
  *kept = std::move(file);
  return true;
}

ListingVerdict ReadListingEntry(RunContext& run) {
  RunState& s = run.state;
  TextReader& listing = *s.Listing;
  for (size_t i = 0; i < s.ExtLineCount(); ++i) s.ExtLineAt(i).clear();
  s.EntryLine = listing.Line();
  s.EntryStart = listing.LineStart();
  s.TextLost = 0;

  const bool carried =
      s.CarriedChar != 0 && s.CarriedChar != s.Config.ExtDescChar() && !s.LastWasMissing;
  if (carried) {
    // Anything before the carried character on its line was passed over.
    s.EntryIndented = listing.Offset() - 1 > s.EntryStart;
    s.NameField =
        std::string(1, static_cast<char>(s.CarriedChar)) + listing.ReadString(kNameFieldWidth - 1);
  } else {
    s.NameField = listing.ReadString(kNameFieldWidth);
  }
  s.EntryName = NormaliseName(s.NameField);

  const bool duplicate = s.KnownNames.count(s.EntryName) != 0;

  uint8_t ch = listing.ReadChar();
  while (ch == ' ' || ch == '\0') ch = listing.ReadChar();
  if (listing.IsLineEnd(ch)) {
    listing.SkipLineFeedAfter(ch);
    s.DescriptionText = " ";
  } else if (ch == kCtrlZ && listing.Eof()) {
    // The listing ends right after the name: no description, like a line end.
    s.DescriptionText = " ";
  } else {
    bool cut = false;
    s.DescriptionText =
        std::string(1, static_cast<char>(ch)) + ReadKept(listing, kDescriptionMax - 1, &cut);
    if (cut) s.TextLost |= kLineOver255;
    listing.ReadLn();
  }
  s.EntryEnd = listing.Offset();
  if (!carried) {
    // Read from its first column: indented when it starts with what a
    // continuation scan passes over and its text is no marker line.
    // (The line is the name field, a blank and the description.)
    const auto significant = [](char c) { return !Leading(static_cast<uint8_t>(c)); };
    const std::string& name = s.NameField;
    const std::string& text = s.DescriptionText;
    const auto in_name = std::find_if(name.begin(), name.end(), significant);
    const auto in_text = std::find_if(text.begin(), text.end(), significant);
    const bool at_start = in_name == name.begin() && !name.empty();
    const bool any = in_name != name.end() || in_text != text.end();
    const char first = in_name != name.end() ? *in_name : (in_text != text.end() ? *in_text : 0);
    s.EntryIndented = !at_start && any && static_cast<uint8_t>(first) != s.Config.ExtDescChar();
  }
  s.LastWasMissing = false;

  if (duplicate) {
    {
      // Counted, then logged: a break meanwhile waits for its "-" line.
      BreakHold hold;
      ++s.DuplicateCount;
      // Told with its count, so a report's entries always agree with it.
      if (run.observer) run.observer->EntryDone(Event(s, EntryVerdict::kDuplicate));
      SkipContinuationLines(run);
      run.log.WriteLogLine('-', "Failed  " + s.NameField + " is a duplicate.");
    }
    CheckBreak();
    return ListingVerdict::kDuplicate;
  }
  const std::string on_disk = FileNameOnDisk(s.NameField);
  const std::string upload = s.Area.DownloadPath() + on_disk;
  if (!on_disk.empty() && UploadExists(run.dos, upload, &s.Upload)) {
    if (!IsTheListing(run.dos, on_disk, upload, listing.name())) return ListingVerdict::kNew;
    // Imported, it would be deleted with the listing: the BBS would offer
    // a file that is gone.
    {
      BreakHold hold;
      if (run.observer) run.observer->EntryDone(Event(s, EntryVerdict::kItself));
      SkipContinuationLines(run);
      run.log.WriteLogLine('-', "Skipped  " + s.NameField + " is the listing itself.");
    }
    CheckBreak();
    return ListingVerdict::kItself;
  }
  run.log.WriteLogLine('-', "Failed   " + s.NameField + " does not exist.");
  s.LastWasMissing = true;
  if (!s.MissingLines.empty() && s.MissingLines.back().second == s.EntryStart) {
    s.MissingLines.back().second = s.EntryEnd;
  } else {
    s.MissingLines.push_back({s.EntryStart, s.EntryEnd});
  }
  if (run.observer) run.observer->EntryDone(Event(s, EntryVerdict::kMissing));
  return ListingVerdict::kMissing;
}

void SplitDescriptionInto(RunState& state) {
  SplitResult split = SplitDescription(state.DescriptionText, state.ExtLineCount());
  size_t kept = split.Description.size();
  for (const std::string& line : split.ExtLine) kept += line.size();
  if (HasText(std::string_view(state.DescriptionText)
                  .substr(std::min(kept, state.DescriptionText.size())))) {
    state.TextLost |= kSplitRest;
  }
  state.Description = std::move(split.Description);
  for (size_t i = 0; i < state.ExtLineCount(); ++i)
    state.ExtLineAt(i) = std::move(split.ExtLine[i]);
  state.ExtendedMark = split.ExtendedMark;
}

void ReadContinuationLines(RunContext& run) {
  RunState& s = run.state;
  size_t n = 0;
  std::string text;
  bool cut = false;
  while (NextContinuation(run, &text, &cut)) {
    if (cut) s.TextLost |= kContinuationOver50;
    // A line past the layout's last is read and dropped.
    if (n < s.ExtLineCount()) {
      if (HasText(s.ExtLineAt(n))) s.TextLost |= kContinuationOverSplit;
      s.ExtLineAt(n) = text;
    } else if (HasText(text)) {
      s.TextLost |= kContinuationExtra;
    }
    ++n;
    s.ExtendedMark = true;
  }
}

void SkipContinuationLines(RunContext& run) {
  std::string text;
  bool cut = false;
  while (NextContinuation(run, &text, &cut)) {
  }
}

}  // namespace mrl
