// Names inside untrusted archives and the names asked for on the command
// line. A member is matched by its base name only, so its directory part
// (with "..", a root or a drive) never reaches the file system.
#pragma once

#include <string>
#include <string_view>

namespace mrl {

// The last component of a stored name: after the last "/" or "\", and after
// a leading drive ("C:"). "" for a name that ends in a separator.
std::string_view MemberBaseName(std::string_view stored);

// A base name that may be matched at all: not empty, not "." or "..".
bool IsMatchableBaseName(std::string_view base);

// ASCII letters compare without case; every other byte must be equal.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// A DOS device (NUL, CON, AUX, PRN, COM1-COM4, LPT1-LPT3, CLOCK$), in any
// case, with or without an extension: DOS never opens such a name as a file.
bool IsDosDeviceName(std::string_view name);

// A requested name as it will be created inside DEST: a leading "./" (the
// form a caller uses for names that start with "-") is dropped. Returns ""
// when the name cannot be one entry of DEST (empty, ".", "..", a separator
// or a NUL inside).
std::string OutputNameFor(std::string_view requested);

// A requested name that no DOS archiver would take for a file: ">" (the
// redirection word of a DOS command line that no shell saw) and the DOS
// device names. Such words are passed over without complaint.
bool IsIgnoredRequest(std::string_view requested);

}  // namespace mrl
