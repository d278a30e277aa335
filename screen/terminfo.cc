/*
 * Looks a terminal up in the terminfo database once and copies the wanted capabilities into maps,
 * so later lookups need no live terminal entry. Load walks the name lists below and stores what it
 * finds; Get, Number and Flag read only those maps, and Format expands the string that Get
 * returns. A name missing from the lists reads as absent even when the terminal has it.
 */
#include "screen/terminfo.h"

#include <unistd.h>

#include <initializer_list>

// term.h defines many lower-case macros; it comes last.
#include <term.h>

namespace mrl {

namespace {

constexpr std::initializer_list<const char*> kStringCaps = {
    "clear", "sgr0",  "setaf", "setab", "setf",  "setb",  "bold",  "rev",   "cup",   "civis",
    "cnorm", "smacs", "rmacs", "acsc",  "enacs", "kbs",   "kcuu1", "kcud1", "kcub1", "kcuf1",
    "khome", "kend",  "kpp",   "knp",   "kich1", "kdch1", "kent",  "kf1",   "kf2",   "kf3",
    "kf4",   "kf5",   "kf6",   "kf7",   "kf8",   "kf9",   "kf10"};
constexpr std::initializer_list<const char*> kNumberCaps = {"colors", "cols", "lines"};
constexpr std::initializer_list<const char*> kFlagCaps = {"am", "xenl"};

// Terminals that need padding delays are long gone; "$<5>" is dropped.
std::string WithoutPadding(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = p + 2;
      while (*close && *close != '>') ++close;
      if (*close == '>') {
        // The loop's own step then moves past ">": "ab$<5>c" gives "abc". An unclosed "$<5" is
        // kept as plain text.
        p = close;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

}  // namespace

std::optional<Terminfo> Terminfo::Load(const char* term_name) {
  // setupterm replaces the global cur_term, so the caller's terminal is kept here and put back on
  // success and failure alike.
  TERMINAL* previous = cur_term;
  int status = 0;
  if (setupterm(const_cast<char*>(term_name), STDOUT_FILENO, &status) != 0) {
    set_curterm(previous);
    return std::nullopt;
  }
  TERMINAL* mine = cur_term;
  Terminfo info;
  for (const char* cap : kStringCaps) {
    char* value = tigetstr(const_cast<char*>(cap));
    // tigetstr answers -1 for a name that is not a string capability and null for an absent one;
    // neither is text.
    if (value != nullptr && value != reinterpret_cast<char*>(-1)) {
      info.strings_[cap] = WithoutPadding(value);
    }
  }
  for (const char* cap : kNumberCaps) {
    int value = tigetnum(const_cast<char*>(cap));
    if (value >= 0) info.numbers_[cap] = value;
  }
  for (const char* cap : kFlagCaps) {
    info.flags_[cap] = tigetflag(const_cast<char*>(cap)) > 0;
  }
  // The tigetstr pointers belong to this entry, so it is freed only after their text has been
  // copied.
  del_curterm(mine);
  set_curterm(previous);
  return info;
}

std::string Terminfo::Get(const std::string& name) const {
  auto it = strings_.find(name);
  return it == strings_.end() ? std::string() : it->second;
}

int Terminfo::Number(const std::string& name) const {
  auto it = numbers_.find(name);
  return it == numbers_.end() ? -1 : it->second;
}

bool Terminfo::Flag(const std::string& name) const {
  auto it = flags_.find(name);
  return it != flags_.end() && it->second;
}

std::string Terminfo::Format(const std::string& name, int p1, int p2) const {
  std::string cap = Get(name);
  if (cap.empty()) return {};
  // The result lives in a buffer of the library's that later calls reuse, hence the copy.
  const char* out = tiparm(cap.c_str(), p1, p2);
  return out ? std::string(out) : std::string();
}

}  // namespace mrl
