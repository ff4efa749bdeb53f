// The BIOS keystroke of a key going down: what the keyboard interrupt of an
// enhanced (101/102-key) keyboard's BIOS puts into its buffer for the key
// and the shift state, character and scan code, as INT 16h hands it to the
// program: an extended key as character 0 (the grey keys' 0xE0 marker is
// handed over as 0 too) and its code.
#pragma once
#include <cstdint>

#include "platform/pc/keyboard.h"

namespace host {

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;  // Alt; AltGr is none of these: it types the layout's characters
    bool numLock = false;
};

// A front-end's modifier bits, as the page hands them over.
constexpr int kModShift = 1, kModCtrl = 2, kModAlt = 4, kModNumLock = 8;
Modifiers ModifiersFromBits(int bits);

struct BiosKeystroke {
    enum class Kind : uint8_t {
        None,       // the BIOS puts nothing into its buffer (Shift, Ctrl+1, Alt+keypad .)
        Stroke,     // `stroke` goes into the buffer
        Refused,    // typed text code page 437 has no character for
        CtrlBreak,  // Ctrl+C, Ctrl+Break (Ctrl+Pause, Ctrl+Scroll Lock)
        AltDigit,   // Alt with a keypad digit: `digit` adds to the code typed on Alt's release
    };
    Kind kind = Kind::None;
    pc::Keystroke stroke{};
    uint8_t digit = 0;
};

// The keystroke of the key `usage` going down with `mods` held, where `text`
// is the character the host's layout typed with it (0 for none; it counts
// only for the keys that type text, and only without Ctrl and Alt). With
// usage kNoKey, `text` is a character that came without a key: it types its
// code page 437 code with scan code 0, as Alt and the code on the keypad do.
BiosKeystroke KeystrokeOf(uint16_t usage, char32_t text, const Modifiers& mods);

// The code page 437 code of a typed character, or -1 for one it lacks
// (control characters included: those come as their keys).
int TypedCode(char32_t character);

}  // namespace host
