// Code page 437, the PC's character set, as Unicode: every byte has a
// glyph, the control range included (01h is a smiling face, 1Bh an arrow).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mrl {

// 00h shows as a blank.
char32_t Cp437ToUnicode(uint8_t ch);
// The byte whose glyph is this code point (ASCII and 80h-FFh only).
std::optional<uint8_t> UnicodeToCp437(char32_t code_point);

void AppendUtf8(std::string& out, char32_t code_point);
std::string Cp437ToUtf8(std::string_view text);

}  // namespace mrl
