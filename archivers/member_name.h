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

// A requested name as it will be created inside DEST: a leading "./" (the
// form a caller uses for names that start with "-") is dropped. Returns ""
// when the name cannot be one entry of DEST (empty, ".", "..", a separator
// or a NUL inside).
std::string OutputNameFor(std::string_view requested);

}  // namespace mrl
