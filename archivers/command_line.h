// The DOS command lines the three archiver programs accept. Every word
// after the archive's name is a plain argument: a name that begins with "-"
// there is a file name, never an option.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mrl {

struct ExtractCommand {
  std::string archive;
  std::string dest;
  std::vector<std::string> names;
  bool overwrite = false;
};

struct ParsedCommand {
  std::optional<ExtractCommand> command;
  std::string error;  // set when `command` is empty
};

// PKUNZIP.EXE: [-e] [-o] ARCHIVE DEST FILES... Options are the words before
// the archive that begin with "-"; letters may be combined ("-eo") and are
// read without case. -e (extract) is the default, -o overwrites.
ParsedCommand ParsePkunzipCommand(const std::vector<std::string>& args);

// LHA.EXE: e ARCHIVE DEST FILES... The command word is read without case.
// Trailing words such as "> nul" are names that match nothing. Existing
// files are overwritten.
ParsedCommand ParseLhaCommand(const std::vector<std::string>& args);

// ARJ.EXE: e|x [-SWITCH...] ARCHIVE DEST FILES... The command word is read
// without case; words beginning with "-" before the archive are switches
// (accepted, and meaningless here: paths are never used and every existing
// file is replaced). Trailing words such as "> nul" are names that match
// nothing.
ParsedCommand ParseArjCommand(const std::vector<std::string>& args);

}  // namespace mrl
