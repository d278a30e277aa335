// Reads MORLEND.LOG back as its blocks, for tests that interrupt runs: the
// file must hold whole CR LF lines only, each an empty line, a header or
// an event line, and a block ends with its summary and an empty line.
#pragma once

#include <string>
#include <vector>

namespace mrl {

struct LogBlock {
  std::vector<std::string> events;  // "mark|text", the time stamp taken out
  bool closed = false;              // ended by its summary and an empty line
  int Count(char mark) const;
  bool Has(const std::string& event) const;
};

// False with the reason when the text is not whole lines of the log's form.
bool ParseRunLog(const std::string& text, std::vector<LogBlock>* blocks, std::string* why);

}  // namespace mrl
