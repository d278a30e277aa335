/*
 * Checks the layout of a run log strictly and splits it into blocks that tests can query.
 * ParseRunLog first cuts the text at each CR LF, then walks the lines with two flags that say what
 * may come next. It stops at the first line out of place and explains it in *why; the blocks read
 * up to there stay in *blocks.
 */
#include "testing/run_log_check.h"

#include <algorithm>

namespace mrl {
namespace {

// Only the length, dashes and blanks are checked, not the day, month or digits.
bool IsHeader(const std::string& line) {
  // "----------  Wed  Jun 15 1994"
  return line.size() >= 28 && line.compare(0, 12, "----------  ") == 0 && line[15] == ' ' &&
         line[16] == ' ' && line[20] == ' ' && line[23] == ' ';
}

bool IsEvent(const std::string& line) {
  return line.size() >= 12 && std::string("+-~X").find(line[0]) != std::string::npos &&
         line[1] == ' ' && line[4] == ':' && line[7] == ':' && line[10] == ' ' && line[11] == ' ';
}

}  // namespace

int LogBlock::Count(char mark) const {
  return static_cast<int>(std::count_if(events.begin(), events.end(),
                                        [mark](const std::string& e) { return e[0] == mark; }));
}

// The whole stored form must match, mark included, as in "+|Done".
bool LogBlock::Has(const std::string& event) const {
  return std::find(events.begin(), events.end(), event) != events.end();
}

bool ParseRunLog(const std::string& text, std::vector<LogBlock>* blocks, std::string* why) {
  blocks->clear();
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      *why = "a last line without its CR LF: \"" + text.substr(start) + "\"";
      return false;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  // An empty line sets awaiting_header and a header clears it, so even the first block needs an
  // empty line before it. A "~" event sets after_summary, and then only an empty line may follow.
  bool awaiting_header = false;
  bool after_summary = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string where = "line " + std::to_string(i + 1) + " \"" + line + "\": ";
    if (line.find_first_of("\r\n") != std::string::npos) {
      *why = where + "a stray CR or LF";
      return false;
    }
    if (line.empty()) {
      if (after_summary) {
        // This empty line is used up by closing the block; the next header needs another one.
        blocks->back().closed = true;
        after_summary = false;
        continue;
      }
      if (awaiting_header) {
        *why = where + "two empty lines";
        return false;
      }
      awaiting_header = true;
      continue;
    }
    if (IsHeader(line)) {
      if (!awaiting_header) {
        *why = where + "a header without its empty line";
        return false;
      }
      awaiting_header = false;
      blocks->emplace_back();
      continue;
    }
    if (!IsEvent(line)) {
      *why = where + "neither header nor event";
      return false;
    }
    if (awaiting_header || after_summary || blocks->empty() || blocks->back().closed) {
      *why = where + "an event outside a block";
      return false;
    }
    blocks->back().events.push_back(line.substr(0, 1) + "|" + line.substr(12));
    after_summary = line[0] == '~';
  }
  // A last block without its summary also passes, so callers who need a finished run must look at
  // closed.
  return true;
}

}  // namespace mrl
