// UTF-8 decoding, shortest forms only.
#include "text/utf8.h"

namespace text {
namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kSurrogateFirst = 0xD800, kSurrogateLast = 0xDFFF;
// The smallest code point each sequence length may carry.
constexpr char32_t kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};

}  // namespace

char32_t DecodeUtf8(const char* bytes, size_t size, size_t& pos) {
    auto lead = static_cast<unsigned char>(bytes[pos]);
    size_t start = pos++;
    if (lead < 0x80) return lead;
    int length;
    char32_t cp;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
    } else {
        return kInvalidCharacter;
    }
    for (int i = 1; i < length; ++i) {
        if (start + static_cast<size_t>(i) >= size) return kInvalidCharacter;
        auto next = static_cast<unsigned char>(bytes[start + static_cast<size_t>(i)]);
        if ((next & 0xC0) != 0x80) return kInvalidCharacter;
        cp = cp << 6 | (next & 0x3F);
    }
    pos = start + static_cast<size_t>(length);
    if (cp < kShortest[length] || cp > kLastCodePoint || (cp >= kSurrogateFirst && cp <= kSurrogateLast))
        return kInvalidCharacter;
    return cp;
}

}  // namespace text
