// The code page 437 table: spot checks across its regions, and the reverse
// lookup used for typed characters.
#include <gtest/gtest.h>

#include <set>

#include "text/cp437.h"

namespace {

TEST(Cp437, GlyphsAcrossTheTable) {
    struct Spot {
        int code;
        char32_t unicode;
    } const spots[] = {
        {0x00, 0x0000}, {0x01, 0x263A}, {0x03, 0x2665}, {0x0D, 0x266A}, {0x10, 0x25BA},
        {0x1B, 0x2190}, {0x1F, 0x25BC}, {0x20, 0x0020}, {0x41, 0x0041}, {0x7E, 0x007E},
        {0x7F, 0x2302}, {0x80, 0x00C7}, {0x82, 0x00E9}, {0x9E, 0x20A7}, {0x9F, 0x0192},
        {0xA8, 0x00BF}, {0xA9, 0x2310}, {0xB0, 0x2591}, {0xB3, 0x2502}, {0xBA, 0x2551},
        {0xC4, 0x2500}, {0xC9, 0x2554}, {0xCE, 0x256C}, {0xDB, 0x2588}, {0xDC, 0x2584},
        {0xDD, 0x258C}, {0xDE, 0x2590}, {0xDF, 0x2580}, {0xE0, 0x03B1}, {0xE1, 0x00DF},
        {0xE6, 0x00B5}, {0xEC, 0x221E}, {0xF0, 0x2261}, {0xF9, 0x2219}, {0xFA, 0x00B7},
        {0xFB, 0x221A}, {0xFC, 0x207F}, {0xFD, 0x00B2}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
    };
    for (const Spot& s : spots) EXPECT_EQ(text::kCp437ToUnicode[s.code], s.unicode) << std::hex << s.code;
}

TEST(Cp437, EveryCodeHasItsOwnGlyph) {
    std::set<char32_t> seen(std::begin(text::kCp437ToUnicode), std::end(text::kCp437ToUnicode));
    EXPECT_EQ(seen.size(), 256u);
}

TEST(Cp437, ReverseLookupCoversTheUpperHalfOnly) {
    for (int code = 0x80; code <= 0xFF; ++code)
        EXPECT_EQ(text::Cp437FromUnicode(text::kCp437ToUnicode[code]), code);
    EXPECT_EQ(text::Cp437FromUnicode(0x263A), -1);  // code 1's smiley
    EXPECT_EQ(text::Cp437FromUnicode(0x2302), -1);  // code 127's house
    EXPECT_EQ(text::Cp437FromUnicode(U'A'), -1);    // ASCII is decoded before
    EXPECT_EQ(text::Cp437FromUnicode(0x20AC), -1);  // the euro sign
}

TEST(Cp437, Utf8Encoding) {
    char out[4];
    EXPECT_EQ(text::EncodeUtf8(U'A', out), 1);
    EXPECT_EQ(std::string(out, 1), "A");
    EXPECT_EQ(text::EncodeUtf8(0x00E9, out), 2);
    EXPECT_EQ(std::string(out, 2), "\xc3\xa9");
    EXPECT_EQ(text::EncodeUtf8(0x2591, out), 3);
    EXPECT_EQ(std::string(out, 3), "\xe2\x96\x91");
    EXPECT_EQ(text::EncodeUtf8(0x1F600, out), 4);
    EXPECT_EQ(std::string(out, 4), "\xf0\x9f\x98\x80");
}

}  // namespace
