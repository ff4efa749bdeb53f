// The shared PC keyboard: keys by HID usage (the browser's and SDL's naming
// of positions) to set-1 codes, and typed characters to code page 437.
#include <gtest/gtest.h>

#include "host/bios_keys.h"
#include "host/pc_keys.h"

namespace {

TEST(PcKeysTest, UsagesGiveTheirSetOneBytes) {
    struct Case {
        uint16_t usage;
        int length;
        uint8_t first, second;
    };
    const Case cases[] = {
        {0x04, 1, 0x1E, 0},     // A
        {0x2C, 1, 0x39, 0},     // Space
        {0x32, 1, 0x2B, 0},     // non-US # sits where \ does
        {0x64, 1, 0x56, 0},     // non-US \, the 102nd key
        {0x58, 2, 0xE0, 0x1C},  // keypad Enter
        {0x48, 2, 0xE0, 0x46},  // Pause: what Ctrl-Break sends
        {0xE6, 2, 0xE0, 0x38},  // right Alt
        {0xE5, 1, 0x36, 0},     // right Shift
        {0x62, 1, 0x52, 0},     // keypad 0 (Ins without Num Lock)
        {0x00, 0, 0, 0},        // no key
        {0x68, 0, 0, 0},        // F13: not on a PC keyboard
        {0xE8, 0, 0, 0},        // past the modifiers
    };
    for (const Case& c : cases) {
        host::PcKey k = host::PcKeyOf(c.usage);
        EXPECT_EQ(k.length, c.length) << "usage " << c.usage;
        if (k.length >= 1) {
            EXPECT_EQ(k.make[0], c.first) << "usage " << c.usage;
        }
        if (k.length == 2) {
            EXPECT_EQ(k.make[1], c.second) << "usage " << c.usage;
        }
    }
}

TEST(PcKeysTest, TypedCharactersTakeTheirCodePage437Codes) {
    struct Case {
        char32_t character;
        int code;
    };
    const Case cases[] = {
        {U' ', 0x20},  {U'A', 0x41},  {U'~', 0x7E},
        {U'\u00E9', 0x82},  // é
        {U'\u2591', 0xB0},  // light shade
        {U'\u00A0', 0xFF},  // no-break space
        {U'\u20AC', -1},    // euro sign: not in code page 437
        {U'\x7F', -1},      // delete: no character
        {U'\x1B', -1},      // Esc arrives as its key, never as text
        {U'\u263A', -1},    // the smiley of code 1 is a control code as text
    };
    for (const Case& c : cases) EXPECT_EQ(host::TypedCode(c.character), c.code) << "U+" << std::hex << uint32_t(c.character);
}

}  // namespace
