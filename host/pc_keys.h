// The PC keyboard as a front-end sees it: a physical key, named by its USB
// HID usage (keyboard page 0x07; SDL's scancodes and the browser's
// KeyboardEvent.code both name keys by position this way), becomes its set-1
// make bytes, and a press becomes the BIOS keystroke of the keys that type
// no text. Shared by the window and the page.
#pragma once
#include <cstdint>

#include "platform/pc/keyboard.h"

namespace host {

struct PcKey {
    uint8_t make[2];
    int length;  // 0: a key the PC keyboard does not have
};

// The make bytes of the key with HID usage `usage` (a position on the
// keyboard, whatever the layout): one byte, or 0xE0 and one for the grey
// keys. The break bytes are the same with bit 7 of the last one set.
PcKey PcKeyOf(uint16_t usage);

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool leftAlt = false;  // the right Alt is AltGr, which types characters
    bool numLock = false;
};

// What the BIOS buffer takes for the key going down with `mods` when it
// types no text: Enter, Esc, Backspace, Tab, the function and editing keys,
// Ctrl with a letter, left Alt with a letter or digit. `typesText` is set
// instead (and the keystroke is 0/0) for a key whose character comes from
// the host's text; neither for keys that put nothing in the buffer (Shift,
// Ctrl, Alt, the locks).
pc::Keystroke DirectKeystroke(uint16_t usage, const Modifiers& mods, bool& typesText);

// The code page 437 code of a typed character, or -1 for one it lacks.
int TypedCode(char32_t character);

}  // namespace host
