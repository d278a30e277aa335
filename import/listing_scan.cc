/*
 * Checks a whole listing held in memory for names that don't fit 8.3, bare line feeds and UTF-8
 * text. One pass over the bytes finds line ends and multi-byte sequences; at each line end,
 * end_line judges the line's first word and resets the per-line UTF-8 state.
 */
#include "import/listing_scan.h"

#include "screen/cp437.h"

namespace mrl {
namespace {

constexpr char kCr = '\x0D';
constexpr char kLf = '\x0A';
constexpr char kCtrlZ = '\x1A';

}  // namespace

// Judges lengths and dots only, not characters: "A." passes, ".ZIP" and "A.B.C" do not.
bool IsEightDotThree(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return !name.empty() && name.size() <= 8;
  if (name.find('.', dot + 1) != std::string_view::npos) return false;
  return dot >= 1 && dot <= 8 && name.size() - dot - 1 <= 3;
}

ListingScan ScanListing(std::string_view bytes, uint8_t ext_desc_char) {
  ListingScan scan;
  if (const size_t end = bytes.find(kCtrlZ); end != std::string_view::npos)
    bytes = bytes.substr(0, end);
  int line = 1;
  size_t line_start = 0;
  size_t valid = 0;
  bool invalid = false;
  int first_valid_line = 0;
  int line_valid = 0;
  bool line_invalid = false;

  auto end_line = [&](size_t end) {
    const std::string_view text = bytes.substr(line_start, end - line_start);
    const uint8_t first = text.empty() ? 0 : static_cast<uint8_t>(text[0]);
    // An empty line gives 0 and so is passed over like an indented, quoted or continuation line.
    if (first > ' ' && first != '>' && first != ext_desc_char) {
      // A quoted name may hold blanks; without a closing quote the word ends at the first blank or
      // TAB.
      const size_t close = first == '"' ? text.find('"', 1) : std::string_view::npos;
      if (close != std::string_view::npos) {
        const std::string_view word = text.substr(0, close + 1);
        scan.long_names.push_back(
            {line, std::string(word), std::string(word.substr(1, close - 1))});
      } else {
        const size_t blank = text.find_first_of(" \t");
        const std::string_view word = text.substr(0, blank);
        if (!IsEightDotThree(word))
          scan.long_names.push_back({line, std::string(word), std::string(word)});
      }
    }
    if (line_valid > 0 && !line_invalid) scan.utf8_lines.push_back(line);
    line_valid = 0;
    line_invalid = false;
  };

  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == kCr || c == kLf) {
      end_line(i);
      if (c == kLf && (i == 0 || bytes[i - 1] != kCr)) {
        if (scan.bare_line_feeds++ == 0) scan.bare_line_feed_first_line = line;
      }
      // CR LF is one line end; line_start must be set after this step.
      if (c == kCr && i + 1 < bytes.size() && bytes[i + 1] == kLf) ++i;
      ++line;
      line_start = i + 1;
      continue;
    }
    if (static_cast<uint8_t>(c) < 0x80) continue;
    if (const size_t length = Utf8SequenceAt(bytes, i); length != 0) {
      if (valid++ == 0) first_valid_line = line;
      ++line_valid;
      // The loop's own ++i adds the last byte: a 3-byte sequence at 10 resumes at 13.
      i += length - 1;
    } else {
      invalid = true;
      line_invalid = true;
    }
  }
  if (line_start < bytes.size()) end_line(bytes.size());
  // Plain ASCII does not count as UTF-8, and one invalid byte rules out the whole listing, though
  // utf8_lines keeps its valid lines.
  scan.utf8 = valid > 0 && !invalid;
  if (scan.utf8) scan.utf8_first_line = first_valid_line;
  return scan;
}

}  // namespace mrl
