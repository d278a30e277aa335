/*
 * Turns the argument words of three DOS-style programs into one ExtractCommand or an error text.
 * Each parser handles its own command word or options, then passes the index of the archive word
 * to TakeArchiveDestNames, which takes the rest literally.
 */
#include "archivers/command_line.h"

#include <cctype>

namespace mrl {

namespace {

// tolower is undefined for negative values other than EOF, so the character is made unsigned
// first.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Only a single letter counts, so "extract" is refused. `letters` must be lowercase, as only the
// word is folded.
bool IsExtractWord(const std::string& word, const char* letters) {
  if (word.size() != 1) return false;
  for (const char* l = letters; *l; ++l) {
    if (Lower(word[0]) == *l) return true;
  }
  return false;
}

// ARCHIVE DEST FILES... starting at `first`.
ParsedCommand TakeArchiveDestNames(const std::vector<std::string>& args, size_t first,
                                   bool overwrite) {
  ParsedCommand parsed;
  // Three words are required from `first` on: {"e", "X.ARJ", "work"} with first = 1 has 3 where 4
  // are needed.
  if (args.size() < first + 3) {
    parsed.error = "expected ARCHIVE DEST FILE...";
    return parsed;
  }
  ExtractCommand command;
  command.archive = args[first];
  command.dest = args[first + 1];
  command.names.assign(args.begin() + static_cast<std::ptrdiff_t>(first + 2), args.end());
  command.overwrite = overwrite;
  parsed.command = command;
  return parsed;
}

}  // namespace

ParsedCommand ParsePkunzipCommand(const std::vector<std::string>& args) {
  bool overwrite = false;
  size_t i = 0;
  // A lone "-" ends the options and is taken as the archive name.
  for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
    for (size_t k = 1; k < args[i].size(); ++k) {
      const char option = Lower(args[i][k]);
      if (option == 'o') {
        overwrite = true;
      } else if (option != 'e') {
        ParsedCommand parsed;
        parsed.error = "unknown option " + args[i];
        return parsed;
      }
    }
  }
  return TakeArchiveDestNames(args, i, overwrite);
}

ParsedCommand ParseLhaCommand(const std::vector<std::string>& args) {
  if (args.empty() || !IsExtractWord(args[0], "e")) {
    ParsedCommand parsed;
    parsed.error = args.empty() ? "no command given" : "unknown command " + args[0];
    return parsed;
  }
  return TakeArchiveDestNames(args, 1, true);
}

ParsedCommand ParseArjCommand(const std::vector<std::string>& args) {
  if (args.empty() || !IsExtractWord(args[0], "ex")) {
    ParsedCommand parsed;
    parsed.error = args.empty() ? "no command given" : "unknown command " + args[0];
    return parsed;
  }
  // For {"e", "-y", "X.ARJ", "work", "A"} the loop stops at 2, leaving the three words needed.
  size_t i = 1;
  while (i < args.size() && args[i].size() > 1 && args[i][0] == '-') ++i;
  return TakeArchiveDestNames(args, i, true);
}

}  // namespace mrl
