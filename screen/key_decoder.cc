#include "screen/key_decoder.h"

#include "screen/cp437.h"

namespace mrl {

namespace {

constexpr uint8_t kEscByte = 0x1B;

// Scan codes of the US PC keyboard's letter keys, A to Z.
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

uint8_t PrintableScan(uint8_t c) {
  if (c >= 'a' && c <= 'z') return kLetterScan[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetterScan[c - 'A'];
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(0x02 + (c - '1'));
  switch (c) {
    case '0':
    case ')': return 0x0B;
    case '!': return 0x02;
    case '@': return 0x03;
    case '#': return 0x04;
    case '$': return 0x05;
    case '%': return 0x06;
    case '^': return 0x07;
    case '&': return 0x08;
    case '*': return 0x09;
    case '(': return 0x0A;
    case '-':
    case '_': return 0x0C;
    case '=':
    case '+': return 0x0D;
    case '[':
    case '{': return 0x1A;
    case ']':
    case '}': return 0x1B;
    case ';':
    case ':': return 0x27;
    case '\'':
    case '"': return 0x28;
    case '`':
    case '~': return 0x29;
    case '\\':
    case '|': return 0x2B;
    case ',':
    case '<': return 0x33;
    case '.':
    case '>': return 0x34;
    case '/':
    case '?': return 0x35;
    case ' ': return 0x39;
    default: return 0;
  }
}

uint16_t Code(uint8_t scan, uint8_t ch) { return static_cast<uint16_t>(scan << 8 | ch); }

uint16_t TildeKey(int n) {
  switch (n) {
    case 1:
    case 7: return key::kHome;
    case 2: return key::kIns;
    case 3: return key::kDel;
    case 4:
    case 8: return key::kEnd;
    case 5: return key::kPgUp;
    case 6: return key::kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return FunctionKey(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return FunctionKey(n - 11);
    default: return 0;
  }
}

// The final letter of CSI and SS3 cursor and function keys.
uint16_t LetterKey(uint8_t f) {
  switch (f) {
    case 'A': return key::kUp;
    case 'B': return key::kDown;
    case 'C': return key::kRight;
    case 'D': return key::kLeft;
    case 'H': return key::kHome;
    case 'F': return key::kEnd;
    case 'P': return FunctionKey(1);
    case 'Q': return FunctionKey(2);
    case 'R': return FunctionKey(3);
    case 'S': return FunctionKey(4);
    case 'Z': return key::kShiftTab;
    default: return 0;
  }
}

}  // namespace

uint16_t KeyCodeOfByte(uint8_t b) {
  switch (b) {
    case 0x00: return 0x0300;  // Ctrl-2
    case 0x08: return key::kCtrlH;
    case 0x09: return key::kTab;
    case 0x0A: return 0x1C0A;  // Ctrl-Enter
    case 0x0D: return key::kEnter;
    case 0x1B: return key::kEsc;
    case 0x1C: return 0x2B1C;
    case 0x1D: return 0x1B1D;
    case 0x1E: return 0x071E;
    case 0x1F: return 0x0C1F;
    case 0x7F: return 0x0E7F;  // Ctrl-Backspace
    default: break;
  }
  if (b >= 1 && b <= 26) return Code(kLetterScan[b - 1], b);
  if (b >= 0x20 && b < 0x7F) return Code(PrintableScan(b), b);
  return 0;
}

KeyDecoder::KeyDecoder(uint8_t backspace) : backspace_(backspace) {}

void KeyDecoder::AddSequence(std::string_view bytes, uint16_t code) {
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == kEscByte) {
    sequences_[std::string(bytes)] = code;
  }
}

void KeyDecoder::Feed(std::string_view bytes) {
  buffer_.append(bytes);
  Decode(false);
}

void KeyDecoder::Timeout() { Decode(true); }

uint16_t KeyDecoder::NextKey() {
  if (keys_.empty()) return 0;
  uint16_t k = keys_.front();
  keys_.pop_front();
  return k;
}

KeyDecoder::Match KeyDecoder::MatchEscape(size_t* length, uint16_t* code) const {
  const std::string_view buf = buffer_;
  // The terminal database's own strings first, the longest that fits.
  bool partial = false;
  size_t best = 0;
  for (const auto& [seq, value] : sequences_) {
    if (buf.substr(0, seq.size()) == seq) {
      if (seq.size() > best) {
        best = seq.size();
        *code = value;
      }
    } else if (buf.size() < seq.size() && seq.compare(0, buf.size(), buf) == 0) {
      partial = true;
    }
  }
  if (best > 0) {
    *length = best;
    return Match::kFull;
  }
  if (buf.size() < 2) return Match::kPartial;
  const uint8_t second = static_cast<uint8_t>(buf[1]);
  if (second == 'O') {
    if (buf.size() < 3) return Match::kPartial;
    const uint8_t f = static_cast<uint8_t>(buf[2]);
    *length = 3;
    *code = f == 'M' ? key::kEnter : LetterKey(f);
    return Match::kFull;
  }
  if (second != '[' && partial) return Match::kPartial;
  // Alt with a letter, as terminals send it (ESC, then the letter): the
  // BIOS gives the letter's scan code and no character, which no menu key
  // takes for the letter itself.
  if (((second | 0x20) >= 'a' && (second | 0x20) <= 'z')) {
    *length = 2;
    *code = Code(PrintableScan(second), 0);
    return Match::kFull;
  }
  if (second != '[') return Match::kNone;
  // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
  if (buf.size() >= 3 && buf[2] == '[') {
    if (buf.size() < 4) return Match::kPartial;
    const uint8_t f = static_cast<uint8_t>(buf[3]);
    *length = 4;
    *code = f >= 'A' && f <= 'E' ? static_cast<uint16_t>(key::kF1 + ((f - 'A') << 8)) : 0;
    return Match::kFull;
  }
  // CSI: parameter bytes, intermediate bytes, one final byte.
  size_t i = 2;
  while (i < buf.size() && buf[i] >= 0x30 && buf[i] <= 0x3F) ++i;
  const size_t params_end = i;
  while (i < buf.size() && buf[i] >= 0x20 && buf[i] <= 0x2F) ++i;
  if (i >= buf.size()) return Match::kPartial;
  const uint8_t f = static_cast<uint8_t>(buf[i]);
  if (f < 0x40 || f > 0x7E) {
    // Not a sequence after all: drop what was taken for one.
    *length = i;
    *code = 0;
    return Match::kFull;
  }
  *length = i + 1;
  // The first parameter picks the key; modifiers after ";" are ignored.
  int n = 0;
  bool has_number = false;
  for (size_t p = 2; p < params_end && buf[p] >= '0' && buf[p] <= '9'; ++p) {
    n = n * 10 + (buf[p] - '0');
    has_number = true;
    if (n > 1000) break;
  }
  if (params_end > 2 && buf[2] >= 0x3C) {
    *code = 0;  // private sequences (mouse and the like)
  } else if (f == '~') {
    *code = has_number ? TildeKey(n) : 0;
  } else if (i == params_end && (!has_number || n == 1)) {
    // ESC [ A, or ESC [ 1 ; 5 A with a modifier; other numbers are reports.
    *code = LetterKey(f);
  } else {
    *code = 0;
  }
  return Match::kFull;
}

KeyDecoder::Match KeyDecoder::MatchUtf8(size_t* length, uint16_t* code) const {
  const uint8_t lead = static_cast<uint8_t>(buffer_[0]);
  size_t need;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    cp = lead & 0x07;
  } else {
    return Match::kNone;
  }
  for (size_t i = 1; i < need; ++i) {
    if (i >= buffer_.size()) return Match::kPartial;
    const uint8_t b = static_cast<uint8_t>(buffer_[i]);
    if ((b & 0xC0) != 0x80) return Match::kNone;
    cp = (cp << 6) | (b & 0x3F);
  }
  *length = need;
  auto byte = UnicodeToCp437(cp);
  // A character of the code page's upper half, typed as with Alt and the keypad.
  *code = byte && *byte >= 0x80 ? *byte : 0;
  return Match::kFull;
}

void KeyDecoder::Decode(bool timed_out) {
  while (!buffer_.empty()) {
    const uint8_t b = static_cast<uint8_t>(buffer_[0]);
    size_t length = 1;
    uint16_t code = 0;
    if (b == kEscByte) {
      Match m = MatchEscape(&length, &code);
      if (m == Match::kPartial && !timed_out) return;
      if (m != Match::kFull) {
        // A lone ESC, or an ESC before bytes that make no sequence.
        keys_.push_back(key::kEsc);
        buffer_.erase(0, 1);
        continue;
      }
    } else if (b >= 0x80) {
      Match m = MatchUtf8(&length, &code);
      if (m == Match::kPartial && !timed_out) return;
      if (m != Match::kFull) {
        length = 1;
        code = 0;
      }
    } else if (b == backspace_) {
      code = key::kBackspace;
    } else {
      code = KeyCodeOfByte(b);
    }
    if (code != 0) keys_.push_back(code);
    buffer_.erase(0, length);
  }
}

std::vector<uint16_t> DecodeKeys(std::string_view bytes, uint8_t backspace) {
  KeyDecoder decoder(backspace);
  decoder.Feed(bytes);
  decoder.Timeout();
  std::vector<uint16_t> keys;
  while (decoder.HasKey()) keys.push_back(decoder.NextKey());
  return keys;
}

}  // namespace mrl
