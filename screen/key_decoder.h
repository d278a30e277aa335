// Turns the bytes a terminal sends into 16-bit BIOS key codes (scan code
// high, character low). Pure: it sees only bytes and "nothing more came";
// the reading and the timing belong to the key source.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "screen/bios_keys.h"

namespace mrl {

// The key code of a single byte as the US PC keyboard gives it: a
// printable character with its key's scan code (shifted forms share it),
// ^A to ^Z with their letter's. 0 for bytes no key gives alone.
uint16_t KeyCodeOfByte(uint8_t byte);

class KeyDecoder {
 public:
  // backspace: the byte the terminal's Backspace key sends (its terminfo
  // kbs), which gives 0E08h; the other of DEL and ^H gives its own code.
  explicit KeyDecoder(uint8_t backspace = 0x7F);

  // An escape sequence for a key, as the terminal database names it
  // (kcuu1 and the like); it takes precedence over the built-in forms.
  void AddSequence(std::string_view bytes, uint16_t code);

  void Feed(std::string_view bytes);
  // Nothing more came for a while: a lone ESC is the Esc key, and an
  // unfinished sequence is taken as the keys its bytes would be alone.
  void Timeout();
  // Bytes are held that more input could still complete.
  bool Waiting() const { return !buffer_.empty(); }

  bool HasKey() const { return !keys_.empty(); }
  uint16_t NextKey();  // 0 when none

 private:
  enum class Match { kNone, kPartial, kFull };
  void Decode(bool timed_out);
  // Tries the sequences at the start of the buffer; sets *length and *code
  // on a full match (code 0: a sequence that is dropped).
  Match MatchEscape(size_t* length, uint16_t* code) const;
  Match MatchUtf8(size_t* length, uint16_t* code) const;

  uint8_t backspace_;
  std::map<std::string, uint16_t, std::less<>> sequences_;
  std::string buffer_;
  std::deque<uint16_t> keys_;
};

// Decodes a whole byte string, as if nothing followed it.
std::vector<uint16_t> DecodeKeys(std::string_view bytes, uint8_t backspace = 0x7F);

}  // namespace mrl
