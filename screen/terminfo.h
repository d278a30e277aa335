// The few terminfo capabilities the terminal presenter and key reader use,
// read once from the terminal database (ncurses' terminfo layer only: no
// curses screen, so nothing switches to an alternate screen).
#pragma once

#include <map>
#include <optional>
#include <string>

namespace mrl {

class Terminfo {
 public:
  // term_name nullptr means $TERM. Empty when the database does not know
  // the terminal.
  static std::optional<Terminfo> Load(const char* term_name);

  // The capability's string with padding removed; empty when absent.
  std::string Get(const std::string& name) const;
  int Number(const std::string& name) const;  // -1 when absent
  bool Flag(const std::string& name) const;
  // A parameterised capability with its parameters filled in.
  std::string Format(const std::string& name, int p1, int p2 = 0) const;

 private:
  std::map<std::string, std::string> strings_;
  std::map<std::string, int> numbers_;
  std::map<std::string, bool> flags_;
};

}  // namespace mrl
