// Code page 437, the PC's character set, and its Unicode equivalents.
#pragma once
#include <cstdint>

namespace text {

// The Unicode character that each code page 437 code shows on a VGA in text
// mode. Codes 1-31 and 127 are the PC's glyphs (smileys, arrows, the house),
// not control characters; code 0 is U+0000 (it shows as a blank).
extern const char32_t kCp437ToUnicode[256];

// The code page 437 code in 0x80-0xFF whose glyph is `cp`, or -1 when there
// is none. Only the upper half is searched: the glyphs of codes 1-31 and 127
// are also control codes (Enter, Backspace, Esc) and must not come in as keys.
int Cp437FromUnicode(char32_t cp);

// Writes `cp` as UTF-8 into `out` (room for 4 bytes); returns the length.
int EncodeUtf8(char32_t cp, char* out);

}  // namespace text
