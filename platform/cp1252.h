// Code page 1252, the only character set of the program's texts.
#pragma once

#include <string>
#include <string_view>

namespace ploxa::cp1252 {

// The character of a byte; the five unassigned bytes map to the C1 controls of the same value.
char32_t ToUnicode(unsigned char byte);
// The byte of a character; false when the code page has none (the character is refused).
bool FromUnicode(char32_t ch, unsigned char* byte);
// Code page 1252 text as UTF-8, for terminals and UTF-8 files.
std::string ToUtf8(std::string_view text);

}  // namespace ploxa::cp1252
