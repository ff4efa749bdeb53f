// Set-1 make codes of the PC/AT 101-key keyboard by HID usage (the break
// code is the make code with bit 7 set).
#include "host/pc_keys.h"


namespace host {
namespace {

constexpr uint8_t kGrey = 0xE0;


struct Entry {
    uint8_t code;
    bool grey;
};
constexpr Entry N{0, false};
constexpr Entry P(uint8_t code) { return Entry{code, false}; }
constexpr Entry G(uint8_t code) { return Entry{code, true}; }

// By usage from 0x00; the grey keys send 0xE0, then the code of the key
// they double.
constexpr Entry kTable[] = {
    N, N, N, N,                                              // 00-03: no key, errors
    P(0x1E), P(0x30), P(0x2E), P(0x20), P(0x12), P(0x21),    // 04-09: A B C D E F
    P(0x22), P(0x23), P(0x17), P(0x24), P(0x25), P(0x26),    // 0A-0F: G H I J K L
    P(0x32), P(0x31), P(0x18), P(0x19), P(0x10), P(0x13),    // 10-15: M N O P Q R
    P(0x1F), P(0x14), P(0x16), P(0x2F), P(0x11), P(0x2D),    // 16-1B: S T U V W X
    P(0x15), P(0x2C),                                        // 1C-1D: Y Z
    P(0x02), P(0x03), P(0x04), P(0x05), P(0x06), P(0x07),    // 1E-23: 1-6
    P(0x08), P(0x09), P(0x0A), P(0x0B),                      // 24-27: 7 8 9 0
    P(0x1C), P(0x01), P(0x0E), P(0x0F), P(0x39),             // 28-2C: Enter Esc Backspace Tab Space
    P(0x0C), P(0x0D), P(0x1A), P(0x1B), P(0x2B), P(0x2B),    // 2D-32: - = [ ] \ (non-US #)
    P(0x27), P(0x28), P(0x29), P(0x33), P(0x34), P(0x35),    // 33-38: ; ' ` , . /
    P(0x3A),                                                 // 39: Caps Lock
    P(0x3B), P(0x3C), P(0x3D), P(0x3E), P(0x3F), P(0x40),    // 3A-3F: F1-F6
    P(0x41), P(0x42), P(0x43), P(0x44), P(0x57), P(0x58),    // 40-45: F7-F12
    G(0x37), P(0x46), G(0x46),                               // 46-48: Print Screen, Scroll Lock,
                                                             //   Pause (as Ctrl-Break sends it)
    G(0x52), G(0x47), G(0x49), G(0x53), G(0x4F), G(0x51),    // 49-4E: Ins Home PgUp Del End PgDn
    G(0x4D), G(0x4B), G(0x50), G(0x48),                      // 4F-52: Right Left Down Up
    P(0x45), G(0x35), P(0x37), P(0x4A), P(0x4E), G(0x1C),    // 53-58: Num Lock, keypad / * - + Enter
    P(0x4F), P(0x50), P(0x51), P(0x4B), P(0x4C), P(0x4D),    // 59-5E: keypad 1-6
    P(0x47), P(0x48), P(0x49), P(0x52), P(0x53),             // 5F-63: keypad 7 8 9 0 .
    P(0x56), G(0x5D),                                        // 64-65: non-US \, Menu
};
// 0xE0-0xE7: left Ctrl Shift Alt GUI, right Ctrl Shift Alt GUI.
constexpr Entry kModifierKeys[] = {P(0x1D), P(0x2A), P(0x38), G(0x5B), G(0x1D), P(0x36), G(0x38), G(0x5C)};


// The US keyboard's key for each printable ASCII character 0x20-0x7E, and
// whether it is the key's shifted character.
struct AsciiKey {
    uint16_t usage;
    bool shifted;
};
constexpr AsciiKey U(uint16_t usage) { return AsciiKey{usage, false}; }
constexpr AsciiKey S(uint16_t usage) { return AsciiKey{usage, true}; }
constexpr char32_t kFirstPrintable = 0x20, kDelete = 0x7F;
constexpr AsciiKey kAsciiKeys[95] = {
    U(0x2C), S(0x1E), S(0x34), S(0x20), S(0x21), S(0x22), S(0x24), U(0x34),  //   ! " # $ % & '
    S(0x26), S(0x27), S(0x25), S(0x2E), U(0x36), U(0x2D), U(0x37), U(0x38),  // ( ) * + , - . /
    U(0x27), U(0x1E), U(0x1F), U(0x20), U(0x21), U(0x22), U(0x23), U(0x24),  // 0 1 2 3 4 5 6 7
    U(0x25), U(0x26), S(0x33), U(0x33), S(0x36), U(0x2E), S(0x37), S(0x38),  // 8 9 : ; < = > ?
    S(0x1F), S(0x04), S(0x05), S(0x06), S(0x07), S(0x08), S(0x09), S(0x0A),  // @ A B C D E F G
    S(0x0B), S(0x0C), S(0x0D), S(0x0E), S(0x0F), S(0x10), S(0x11), S(0x12),  // H I J K L M N O
    S(0x13), S(0x14), S(0x15), S(0x16), S(0x17), S(0x18), S(0x19), S(0x1A),  // P Q R S T U V W
    S(0x1B), S(0x1C), S(0x1D), U(0x2F), U(0x31), U(0x30), S(0x23), S(0x2D),  // X Y Z [ \ ] ^ _
    U(0x35), U(0x04), U(0x05), U(0x06), U(0x07), U(0x08), U(0x09), U(0x0A),  // ` a b c d e f g
    U(0x0B), U(0x0C), U(0x0D), U(0x0E), U(0x0F), U(0x10), U(0x11), U(0x12),  // h i j k l m n o
    U(0x13), U(0x14), U(0x15), U(0x16), U(0x17), U(0x18), U(0x19), U(0x1A),  // p q r s t u v w
    U(0x1B), U(0x1C), U(0x1D), S(0x2F), S(0x31), S(0x30), S(0x35),           // x y z { | } ~
};

}  // namespace

PcKey PcKeyOf(uint16_t usage) {
    Entry e = N;
    if (usage < sizeof kTable / sizeof kTable[0]) e = kTable[usage];
    if (usage >= kUsageLeftCtrl && usage <= kUsageRightGui) e = kModifierKeys[usage - kUsageLeftCtrl];
    if (e.code == 0) return PcKey{{0, 0}, 0};
    if (e.grey) return PcKey{{kGrey, e.code}, 2};
    return PcKey{{e.code, 0}, 1};
}

uint16_t UsageOfAscii(char32_t c, bool& shifted) {
    shifted = false;
    if (c < kFirstPrintable || c >= kDelete) return kNoKey;
    const AsciiKey& k = kAsciiKeys[c - kFirstPrintable];
    shifted = k.shifted;
    return k.usage;
}

}  // namespace host
