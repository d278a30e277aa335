#include "archivers/command_line.h"

#include <cctype>

namespace mrl {

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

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

std::optional<std::string> ArjDestination(const std::vector<std::string>& args) {
  if (args.empty() || !IsExtractWord(args[0], "ex")) return std::nullopt;
  std::vector<const std::string*> words;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i].empty() || args[i][0] != '-') words.push_back(&args[i]);
  }
  if (words.size() < 2) return std::nullopt;
  const std::string& dest = *words[1];
  if (dest.empty()) return std::nullopt;
  const bool ends_in_separator = dest.back() == '/' || dest.back() == '\\';
  const bool holds_separator = dest.find_first_of("/\\") != std::string::npos;
  if (ends_in_separator || (holds_separator && words.size() > 2)) return dest;
  return std::nullopt;
}

}  // namespace mrl
