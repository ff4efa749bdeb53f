// The PC keyboard's keys by position: a physical key, named by its USB HID
// usage (keyboard page 0x07; SDL's scancodes and the browser's
// KeyboardEvent.code both name keys by position this way), and the set-1
// make bytes it sends.
#pragma once
#include <cstdint>

namespace host {

// HID usages the key rules name (USB HID Usage Tables, keyboard page 0x07).
enum Usage : uint16_t {
    kNoKey = 0x00,  // text that came without a key: an input method, a paste
    kUsageA = 0x04, kUsageC = 0x06, kUsageZ = 0x1D,
    kUsage1 = 0x1E, kUsage2 = 0x1F, kUsage6 = 0x23, kUsage0 = 0x27,
    kUsageEnter = 0x28, kUsageEscape = 0x29, kUsageBackspace = 0x2A, kUsageTab = 0x2B, kUsageSpace = 0x2C,
    kUsageMinus = 0x2D, kUsageEquals = 0x2E, kUsageLeftBracket = 0x2F, kUsageRightBracket = 0x30,
    kUsageBackslash = 0x31, kUsageNonUsHash = 0x32, kUsageSemicolon = 0x33, kUsageApostrophe = 0x34,
    kUsageGrave = 0x35, kUsageComma = 0x36, kUsagePeriod = 0x37, kUsageSlash = 0x38,
    kUsageCapsLock = 0x39, kUsageF1 = 0x3A, kUsageF10 = 0x43, kUsageF11 = 0x44, kUsageF12 = 0x45,
    kUsagePrintScreen = 0x46, kUsageScrollLock = 0x47, kUsagePause = 0x48,
    kUsageInsert = 0x49, kUsageHome = 0x4A, kUsagePageUp = 0x4B, kUsageDelete = 0x4C, kUsageEnd = 0x4D,
    kUsagePageDown = 0x4E, kUsageRight = 0x4F, kUsageLeft = 0x50, kUsageDown = 0x51, kUsageUp = 0x52,
    kUsageNumLock = 0x53, kUsageKeypadSlash = 0x54, kUsageKeypadStar = 0x55, kUsageKeypadMinus = 0x56,
    kUsageKeypadPlus = 0x57, kUsageKeypadEnter = 0x58, kUsageKeypad1 = 0x59, kUsageKeypad9 = 0x61,
    kUsageKeypad0 = 0x62, kUsageKeypadPeriod = 0x63, kUsageNonUsBackslash = 0x64, kUsageApplication = 0x65,
    kUsageLeftCtrl = 0xE0, kUsageLeftShift = 0xE1, kUsageLeftAlt = 0xE2, kUsageRightAlt = 0xE6,
    kUsageRightGui = 0xE7,
};

struct PcKey {
    uint8_t make[2];
    int length;  // 0: a key the PC keyboard does not have
};

// The make bytes of the key with HID usage `usage` (a position on the
// keyboard, whatever the layout): one byte, or 0xE0 and one for the grey
// keys. The break bytes are the same with bit 7 of the last one set.
PcKey PcKeyOf(uint16_t usage);

// The usage of the US keyboard's key that types the printable ASCII
// character `c` (0x20-0x7E), and whether it takes Shift; kNoKey otherwise.
uint16_t UsageOfAscii(char32_t c, bool& shifted);

}  // namespace host
