// Code page 437 text for the host's locale: UTF-8 where the locale's
// character set is UTF-8, else ASCII, with the box-drawing characters as
// + - | and every other byte above 7Fh as its nearest ASCII letter or "?".
// Control bytes other than line ends never reach the output as they are.
#pragma once

#include <string>
#include <string_view>

namespace mrl {

enum class Charset { kUtf8, kAscii };

// The character set of LC_CTYPE as the environment sets it.
Charset LocaleCharset();

// The ASCII stand-in for a code page 437 byte of 80h and above, or for a
// control byte: a box-drawing piece, a plain letter, or "?".
char AsciiFor(uint8_t ch);

// Text of code page 437 bytes in the charset; "\n" and "\t" stay as they are.
std::string Cp437ToCharset(std::string_view text, Charset charset);

}  // namespace mrl
