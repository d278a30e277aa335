// Code page 437, the PC's character set, as Unicode: every byte has a
// glyph, the control range included (01h is a smiling face, 1Bh an arrow).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mrl {

// 00h shows as a blank.
char32_t Cp437ToUnicode(uint8_t ch);
// The byte whose glyph is this code point (ASCII and 80h-FFh only).
std::optional<uint8_t> UnicodeToCp437(char32_t code_point);

void AppendUtf8(std::string& out, char32_t code_point);
std::string Cp437ToUtf8(std::string_view text);

// The length (2 to 4) of the valid UTF-8 sequence of a character from 80h
// on that starts at text[i], with its code point; 0 when there is none.
size_t Utf8SequenceAt(std::string_view text, size_t i, char32_t* code_point = nullptr);

// Text in UTF-8 as code page 437: each valid sequence becomes its byte, or
// "?" when the code page has none (the code point is then added to
// `unmapped`); every other byte stays as it is.
std::string Utf8ToCp437(std::string_view text, std::vector<char32_t>* unmapped);

}  // namespace mrl
