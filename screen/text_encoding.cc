#include "screen/text_encoding.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "screen/cp437.h"

namespace mrl {
namespace {

// 80h-AFh: letters with accents as the bare letter, the rest "?".
constexpr char kHighAscii[] =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"  // 80-9F
    "aiounNao?--?\?!<>";                // A0-AF

}  // namespace

Charset LocaleCharset() {
  // The environment's LC_CTYPE only, leaving the numeric and other
  // categories at "C".
  const char* before = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = before ? before : "C";
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 =
      codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8 ? Charset::kUtf8 : Charset::kAscii;
}

char AsciiFor(uint8_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<char>(ch);
  if (ch >= 0x80 && ch < 0xB0) return kHighAscii[ch - 0x80];
  if (ch >= 0xB0 && ch <= 0xB2) return '#';  // shades
  if (ch >= 0xDB && ch <= 0xDF) return '#';  // blocks
  if (ch >= 0xB3 && ch <= 0xDA) {
    // Box drawing: vertical pieces "|", horizontal "-", corners and
    // crossings "+".
    switch (ch) {
      case 0xB3:
      case 0xBA: return '|';
      case 0xC4:
      case 0xCD: return '-';
      default: return '+';
    }
  }
  if (ch == 0xE1) return 'B';
  if (ch == 0xF8) return 'o';
  if (ch == 0xFA || ch == 0xF9) return '.';
  if (ch == 0xFF || ch == 0x00) return ' ';
  return '?';
}

std::string Cp437ToCharset(std::string_view text, Charset charset) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const uint8_t ch = static_cast<uint8_t>(c);
    if (c == '\n' || c == '\t') {
      out += c;
    } else if (charset == Charset::kUtf8) {
      AppendUtf8(out, Cp437ToUnicode(ch));
    } else {
      out += AsciiFor(ch);
    }
  }
  return out;
}

}  // namespace mrl
