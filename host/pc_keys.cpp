// Set-1 make codes of the PC/AT 101-key keyboard by HID usage (the break
// code is the make code with bit 7 set). The BIOS scan code of a keystroke is
// the key's make code; extended keys come as character 0 and that code.
#include "host/pc_keys.h"

#include "text/cp437.h"

namespace host {
namespace {

constexpr uint8_t kGrey = 0xE0;

// HID usages (USB HID Usage Tables, keyboard page 0x07).
enum Usage : uint16_t {
    kA = 0x04, kZ = 0x1D, k1 = 0x1E, k0 = 0x27,
    kEnter = 0x28, kEscape = 0x29, kBackspace = 0x2A, kTab = 0x2B,
    kCapsLock = 0x39, kF1 = 0x3A, kF11 = 0x44, kF12 = 0x45,
    kPrintScreen = 0x46, kScrollLock = 0x47, kPause = 0x48,
    kNumLock = 0x53, kKeypadEnter = 0x58, kKeypad1 = 0x59, kKeypad5 = 0x5D, kKeypadPeriod = 0x63,
    kApplication = 0x65, kLeftCtrl = 0xE0, kRightGui = 0xE7,
};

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

// BIOS scan codes of F11 and F12 in a keystroke (their make codes differ).
constexpr uint8_t kStrokeF11 = 0x85, kStrokeF12 = 0x86;
constexpr uint8_t kEnterChar = 13, kEscChar = 27, kBackspaceChar = 8, kTabChar = 9;
constexpr char32_t kFirstPrintable = 0x20, kDeleteChar = 0x7F;

bool IsFunctionKey(uint16_t u) { return u >= kF1 && u <= kF12; }
bool IsKeypadDigitOrPoint(uint16_t u) { return u >= kKeypad1 && u <= kKeypadPeriod; }
bool IsLetter(uint16_t u) { return u >= kA && u <= kZ; }
bool IsDigit(uint16_t u) { return u >= k1 && u <= k0; }
bool IsModifierOrLock(uint16_t u) {
    return (u >= kLeftCtrl && u <= kRightGui) || u == kCapsLock || u == kNumLock || u == kScrollLock ||
           u == kApplication || u == kPrintScreen || u == kPause;
}

}  // namespace

PcKey PcKeyOf(uint16_t usage) {
    Entry e = N;
    if (usage < sizeof kTable / sizeof kTable[0]) e = kTable[usage];
    if (usage >= kLeftCtrl && usage <= kRightGui) e = kModifierKeys[usage - kLeftCtrl];
    if (e.code == 0) return PcKey{{0, 0}, 0};
    if (e.grey) return PcKey{{kGrey, e.code}, 2};
    return PcKey{{e.code, 0}, 1};
}

pc::Keystroke DirectKeystroke(uint16_t usage, const Modifiers& mods, bool& typesText) {
    typesText = false;
    PcKey key = PcKeyOf(usage);
    if (key.length == 0 || IsModifierOrLock(usage)) return pc::Keystroke{0, 0};
    uint8_t code = key.make[key.length - 1];
    switch (usage) {
        case kEnter:
        case kKeypadEnter: return pc::Keystroke{kEnterChar, code};
        case kEscape: return pc::Keystroke{kEscChar, code};
        case kBackspace: return pc::Keystroke{kBackspaceChar, code};
        case kTab: return pc::Keystroke{mods.shift ? uint8_t{0} : kTabChar, code};
        case kF11: return pc::Keystroke{0, kStrokeF11};
        case kF12: return pc::Keystroke{0, kStrokeF12};
        default: break;
    }
    if (IsFunctionKey(usage) || key.length == 2) return pc::Keystroke{0, code};
    // Without Num Lock the keypad is the cursor block (5 types nothing).
    if (IsKeypadDigitOrPoint(usage) && !mods.numLock) {
        if (usage == kKeypad5) return pc::Keystroke{0, 0};
        return pc::Keystroke{0, code};
    }
    if (mods.ctrl && IsLetter(usage)) return pc::Keystroke{static_cast<uint8_t>(usage - kA + 1), code};
    if (mods.ctrl) return pc::Keystroke{0, 0};
    if (mods.leftAlt && (IsLetter(usage) || IsDigit(usage))) return pc::Keystroke{0, code};
    typesText = true;
    return pc::Keystroke{0, 0};
}

int TypedCode(char32_t character) {
    if (character >= kFirstPrintable && character < kDeleteChar) return static_cast<int>(character);
    return text::Cp437FromUnicode(character);
}

}  // namespace host
