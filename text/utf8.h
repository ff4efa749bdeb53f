// UTF-8 text as code points: a front-end's text input, a paste.
#pragma once
#include <cstddef>

namespace text {

// What DecodeUtf8 gives for bytes that are no character: a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate,
// anything past U+10FFFF.
constexpr char32_t kInvalidCharacter = 0xFFFFFFFF;

// The character that starts at `bytes[pos]` (pos < size); moves `pos`
// past it (past one byte for an invalid one).
char32_t DecodeUtf8(const char* bytes, size_t size, size_t& pos);

}  // namespace text
