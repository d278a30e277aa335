#include "import/listing_reader.h"

#include <algorithm>

#include "runtime/ctrl_break.h"
#include "screen/screen_helpers.h"

namespace mrl {
namespace {

constexpr uint8_t kCtrlZ = 0x1A;
constexpr size_t kNameFieldWidth = 12;
constexpr size_t kDescriptionMax = 255;
constexpr size_t kLineWidth = 50;

bool InBreakSet(char c) { return c == ' ' || c == '!' || c == ',' || c == ';' || c == '?'; }

uint8_t ToUpper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }

// Passes over blanks, control characters and ">" up to the next line's
// first significant character; a continuation marker there gives its text.
// Returns false when the character read is not a marker (it is carried).
bool NextContinuation(RunContext& run, std::string* text) {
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
      return true;
    }
  }
  *text = listing.ReadRestOfLine(kLineWidth);
  return true;
}

}  // namespace

std::string NormaliseName(std::string_view name_field) {
  std::string name(kNameFieldWidth, ' ');
  const size_t own = std::min(name_field.size(), kNameFieldWidth);
  for (size_t i = 0; i < own; ++i) name[i] = static_cast<char>(ToUpper(static_cast<uint8_t>(name_field[i])));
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
    }
    line = std::string(text.substr(c, p - c));
    c = p;
  }
  return out;
}

std::string FileNameOnDisk(std::string_view name_field) {
  std::string name(name_field);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.find_first_of(std::string_view("\\/:\0", 4)) != std::string::npos ||
      name.find("..") != std::string::npos) {
    return {};
  }
  return name;
}

ListingVerdict ReadListingEntry(RunContext& run) {
  RunState& s = run.state;
  TextReader& listing = *s.Listing;
  for (size_t i = 0; i < s.ExtLineCount(); ++i) s.ExtLineAt(i).clear();

  if (s.CarriedChar != 0 && s.CarriedChar != s.Config.ExtDescChar() && !s.LastWasMissing) {
    s.NameField = std::string(1, static_cast<char>(s.CarriedChar)) +
                  listing.ReadString(kNameFieldWidth - 1);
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
    s.DescriptionText = std::string(1, static_cast<char>(ch)) + listing.ReadRestOfLine(kDescriptionMax - 1);
    listing.ReadLn();
  }
  s.LastWasMissing = false;

  if (duplicate) {
    {
      // Counted, then logged: a break meanwhile waits for its "-" line.
      BreakHold hold;
      ++s.DuplicateCount;
      // Told with its count, so a report's entries always agree with it.
      if (run.observer) run.observer->EntryDone(EntryEvent::Skipped(EntryVerdict::kDuplicate, s.NameField, s.EntryName));
      SkipContinuationLines(run);
      run.log.WriteLogLine('-', "Failed  " + s.NameField + " is a duplicate.");
    }
    CheckBreak();
    return ListingVerdict::kDuplicate;
  }
  const std::string on_disk = FileNameOnDisk(s.NameField);
  if (!on_disk.empty() && FileExists(run.dos, s.Area.DownloadPath() + on_disk)) {
    return ListingVerdict::kNew;
  }
  run.log.WriteLogLine('-', "Failed   " + s.NameField + " does not exist.");
  s.LastWasMissing = true;
  if (run.observer) run.observer->EntryDone(EntryEvent::Skipped(EntryVerdict::kMissing, s.NameField, s.EntryName));
  return ListingVerdict::kMissing;
}

void SplitDescriptionInto(RunState& state) {
  SplitResult split = SplitDescription(state.DescriptionText, state.ExtLineCount());
  state.Description = std::move(split.Description);
  for (size_t i = 0; i < state.ExtLineCount(); ++i)
    state.ExtLineAt(i) = std::move(split.ExtLine[i]);
  state.ExtendedMark = split.ExtendedMark;
}

void ReadContinuationLines(RunContext& run) {
  size_t n = 0;
  std::string text;
  while (NextContinuation(run, &text)) {
    // A line past the layout's last is read and dropped.
    if (n < run.state.ExtLineCount()) run.state.ExtLineAt(n) = text;
    ++n;
    run.state.ExtendedMark = true;
  }
}

void SkipContinuationLines(RunContext& run) {
  std::string text;
  while (NextContinuation(run, &text)) {
  }
}

}  // namespace mrl
