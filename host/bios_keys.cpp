// The enhanced keyboard BIOS's keystroke tables (INT 16h, function 10h):
// for each key the keystroke without a shift key, with Shift, with Ctrl and
// with Alt, written as the BIOS's AX: scan code in the high byte, character
// in the low one. Alt goes before Ctrl, Ctrl before Shift, as the keyboard
// interrupt tests them. The keys that type text take their character from
// the host's layout without Ctrl and Alt (so AltGr's characters come too),
// and their make code as the scan code.
#include "host/bios_keys.h"

#include "host/pc_keys.h"
#include "text/cp437.h"

namespace host {
namespace {

constexpr uint16_t kNone = 0xFFFF;  // no keystroke
constexpr uint16_t kText = 0xFFFE;  // the host's text, with the key's make code

struct Row {
    uint16_t normal, shift, ctrl, alt;
};

// Enter (0x28) to keypad Enter (0x58), by usage. The grey keys' keystrokes
// are those of the keypad keys they double; the BIOS marks them with
// character 0xE0, which INT 16h hands over as 0.
constexpr uint16_t kFirstTableUsage = kUsageEnter;
constexpr Row kTable[] = {
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // 28 Enter
    {0x011B, 0x011B, 0x011B, 0x0100},  // 29 Esc
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // 2A Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // 2B Tab
    {kText, kText, 0x3920, 0x3920},    // 2C Space
    {kText, kText, 0x0C1F, 0x8200},    // 2D - _
    {kText, kText, kNone, 0x8300},     // 2E = +
    {kText, kText, 0x1A1B, 0x1A00},    // 2F [ {
    {kText, kText, 0x1B1D, 0x1B00},    // 30 ] }
    {kText, kText, 0x2B1C, 0x2B00},    // 31 \ |
    {kText, kText, 0x2B1C, 0x2B00},    // 32 non-US #, where \ is
    {kText, kText, kNone, 0x2700},     // 33 ; :
    {kText, kText, kNone, 0x2800},     // 34 ' "
    {kText, kText, kNone, 0x2900},     // 35 ` ~
    {kText, kText, kNone, 0x3300},     // 36 , <
    {kText, kText, kNone, 0x3400},     // 37 . >
    {kText, kText, kNone, 0x3500},     // 38 / ?
    {kNone, kNone, kNone, kNone},      // 39 Caps Lock
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // 3A F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // 3B F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // 3C F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // 3D F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // 3E F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // 3F F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // 40 F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // 41 F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // 42 F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // 43 F10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // 44 F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // 45 F12
    {kNone, kNone, 0x7200, kNone},     // 46 Print Screen (Ctrl: the printer echo's code)
    {kNone, kNone, kNone, kNone},      // 47 Scroll Lock
    {kNone, kNone, kNone, kNone},      // 48 Pause
    {0x5200, 0x5200, 0x9200, 0xA200},  // 49 Ins
    {0x4700, 0x4700, 0x7700, 0x9700},  // 4A Home
    {0x4900, 0x4900, 0x8400, 0x9900},  // 4B Page Up
    {0x5300, 0x5300, 0x9300, 0xA300},  // 4C Del
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // 4D End
    {0x5100, 0x5100, 0x7600, 0xA100},  // 4E Page Down
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // 4F Right
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // 50 Left
    {0x5000, 0x5000, 0x9100, 0xA000},  // 51 Down
    {0x4800, 0x4800, 0x8D00, 0x9800},  // 52 Up
    {kNone, kNone, kNone, kNone},      // 53 Num Lock
    {kText, kText, 0x9500, 0xA400},    // 54 keypad /
    {kText, kText, 0x9600, 0x3700},    // 55 keypad *
    {kText, kText, 0x8E00, 0x4A00},    // 56 keypad -
    {kText, kText, 0x9000, 0x4E00},    // 57 keypad +
    {0x1C0D, 0x1C0D, 0x1C0A, 0xA600},  // 58 keypad Enter
};
constexpr uint16_t kLastTableUsage = kUsageKeypadEnter;

// The keypad's digit keys 1-9, 0 and its point (usages 0x59-0x63): a digit
// (Num Lock and no Shift, or Shift without Num Lock), else the cursor key
// it doubles; with Ctrl that key's Ctrl code.
struct KeypadKey {
    char digit;
    uint16_t cursor, ctrl;
};
constexpr KeypadKey kKeypad[] = {
    {'1', 0x4F00, 0x7500}, {'2', 0x5000, 0x9100}, {'3', 0x5100, 0x7600}, {'4', 0x4B00, 0x7300},
    {'5', 0x4C00, 0x8F00}, {'6', 0x4D00, 0x7400}, {'7', 0x4700, 0x7700}, {'8', 0x4800, 0x8D00},
    {'9', 0x4900, 0x8400}, {'0', 0x5200, 0x9200}, {'.', 0x5300, 0x9300},
};

// Alt with a top-row digit 1-9, 0: codes 0x78-0x81.
constexpr uint8_t kAltTopRowFirst = 0x78;
// Ctrl with 2 types character 0 (scan code 3), Ctrl with 6 the record
// separator 0x1E.
constexpr uint16_t kCtrl2 = 0x0300, kCtrl6 = 0x071E;

constexpr char32_t kFirstPrintable = 0x20, kDeleteChar = 0x7F;

BiosKeystroke Stroke(uint8_t character, uint8_t scan) {
    BiosKeystroke k;
    k.kind = BiosKeystroke::Kind::Stroke;
    k.stroke = pc::Keystroke{character, scan};
    return k;
}

BiosKeystroke FromAx(uint16_t ax) {
    if (ax == kNone) return BiosKeystroke{};
    return Stroke(static_cast<uint8_t>(ax & 0xFF), static_cast<uint8_t>(ax >> 8));
}

BiosKeystroke Kind(BiosKeystroke::Kind kind) {
    BiosKeystroke k;
    k.kind = kind;
    return k;
}

// The character the layout typed, with the key's make code; a key that
// typed no text (a dead key) types nothing yet.
BiosKeystroke Text(char32_t text, uint8_t scan) {
    if (text == 0) return BiosKeystroke{};
    int code = TypedCode(text);
    if (code < 0) return Kind(BiosKeystroke::Kind::Refused);
    return Stroke(static_cast<uint8_t>(code), scan);
}

bool IsLetter(uint16_t u) { return u >= kUsageA && u <= kUsageZ; }
bool IsTopRowDigit(uint16_t u) { return u >= kUsage1 && u <= kUsage0; }
bool IsKeypadDigitOrPoint(uint16_t u) { return u >= kUsageKeypad1 && u <= kUsageKeypadPeriod; }

// The keypad's / * - + type their own characters in every layout.
char32_t KeypadOperator(uint16_t usage) {
    switch (usage) {
        case kUsageKeypadSlash: return U'/';
        case kUsageKeypadStar: return U'*';
        case kUsageKeypadMinus: return U'-';
        case kUsageKeypadPlus: return U'+';
        default: return 0;
    }
}

uint16_t Column(const Row& row, const Modifiers& mods) {
    if (mods.alt) return row.alt;
    if (mods.ctrl) return row.ctrl;
    return mods.shift ? row.shift : row.normal;
}

BiosKeystroke KeypadKeystroke(uint16_t usage, char32_t text, const Modifiers& mods, uint8_t scan) {
    const KeypadKey& k = kKeypad[usage - kUsageKeypad1];
    if (mods.alt) {
        if (k.digit == '.') return BiosKeystroke{};
        BiosKeystroke d = Kind(BiosKeystroke::Kind::AltDigit);
        d.digit = static_cast<uint8_t>(k.digit - '0');
        return d;
    }
    if (mods.ctrl) return FromAx(k.ctrl);
    if (mods.numLock != mods.shift) return Text(text != 0 ? text : static_cast<char32_t>(k.digit), scan);
    return FromAx(k.cursor);
}

}  // namespace

Modifiers ModifiersFromBits(int bits) {
    Modifiers m;
    m.shift = (bits & kModShift) != 0;
    m.ctrl = (bits & kModCtrl) != 0;
    m.alt = (bits & kModAlt) != 0;
    m.numLock = (bits & kModNumLock) != 0;
    return m;
}

BiosKeystroke KeystrokeOf(uint16_t usage, char32_t text, const Modifiers& mods) {
    if (usage == kNoKey) {
        if (text == 0) return BiosKeystroke{};
        return Text(text, 0);
    }
    PcKey key = PcKeyOf(usage);
    if (key.length == 0) return BiosKeystroke{};
    uint8_t scan = key.make[key.length - 1];
    bool breakKey = usage == kUsagePause || usage == kUsageScrollLock || usage == kUsageC;
    if (mods.ctrl && !mods.alt && breakKey) return Kind(BiosKeystroke::Kind::CtrlBreak);
    if (IsLetter(usage)) {
        if (mods.alt) return Stroke(0, scan);
        if (mods.ctrl) return Stroke(static_cast<uint8_t>(usage - kUsageA + 1), scan);
        return Text(text, scan);
    }
    if (IsTopRowDigit(usage)) {
        if (mods.alt) return Stroke(0, static_cast<uint8_t>(kAltTopRowFirst + usage - kUsage1));
        if (mods.ctrl) {
            if (usage == kUsage2) return FromAx(kCtrl2);
            if (usage == kUsage6) return FromAx(kCtrl6);
            return BiosKeystroke{};
        }
        return Text(text, scan);
    }
    if (IsKeypadDigitOrPoint(usage)) return KeypadKeystroke(usage, text, mods, scan);
    if (usage == kUsageNonUsBackslash) {  // the 102nd key: its layout's characters only
        if (mods.alt || mods.ctrl) return BiosKeystroke{};
        return Text(text, scan);
    }
    if (usage < kFirstTableUsage || usage > kLastTableUsage) return BiosKeystroke{};
    uint16_t ax = Column(kTable[usage - kFirstTableUsage], mods);
    if (ax == kText) return Text(text != 0 ? text : KeypadOperator(usage), scan);
    return FromAx(ax);
}

int TypedCode(char32_t character) {
    if (character >= kFirstPrintable && character < kDeleteChar) return static_cast<int>(character);
    return text::Cp437FromUnicode(character);
}

}  // namespace host
