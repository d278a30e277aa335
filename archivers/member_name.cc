/*
 * Reduces stored and requested names to single directory entries and compares them as text,
 * without asking the file system. A stored name loses its directory and drive, a requested one its
 * "./" prefixes, and both then meet the same test for a usable entry. The functions share no state
 * and need no order, but the view from MemberBaseName points into the caller's bytes and must not
 * outlive them.
 */
#include "archivers/member_name.h"

namespace mrl {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string_view MemberBaseName(std::string_view stored) {
  const size_t cut = stored.find_last_of("/\\");
  std::string_view base = cut == std::string_view::npos ? stored : stored.substr(cut + 1);
  // A drive is still here when no separator followed it: "C:X" becomes "X" and a bare "C:" becomes
  // empty, while "C:\X" lost its drive in the cut above.
  if (base.size() >= 2 && IsAsciiLetter(base[0]) && base[1] == ':') base.remove_prefix(2);
  return base;
}

bool IsMatchableBaseName(std::string_view base) {
  return !base.empty() && base != "." && base != ".." && base.find('\0') == std::string_view::npos;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

bool IsDosDeviceName(std::string_view name) {
  // Cut at the first dot, so "NUL.A.B" gives "NUL"; without a dot, find returns npos and the whole
  // name is the stem.
  const std::string_view stem = name.substr(0, name.find('.'));
  static constexpr std::string_view kDevices[] = {"NUL",  "CON",  "AUX",  "PRN",  "COM1", "COM2",
                                                  "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
  for (const std::string_view device : kDevices) {
    if (SameNameIgnoringCase(stem, device)) return true;
  }
  return false;
}

bool IsIgnoredRequest(std::string_view requested) {
  while (requested.size() > 2 && requested.substr(0, 2) == "./") requested.remove_prefix(2);
  return requested == ">" || IsDosDeviceName(requested);
}

std::string OutputNameFor(std::string_view requested) {
  while (requested.size() > 2 && requested.substr(0, 2) == "./") requested.remove_prefix(2);
  if (!IsMatchableBaseName(requested)) return {};
  if (requested.find_first_of("/\\") != std::string_view::npos) return {};
  return std::string(requested);
}

}  // namespace mrl
