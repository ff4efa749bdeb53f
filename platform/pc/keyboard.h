// The keyboard: the controller's data port 0x60 (last make or break code
// the keyboard sent) and the BIOS key buffer (15 keystrokes, each a character
// and a scan code).
#pragma once
#include <cstdint>
#include "platform/pc/machine.h"

namespace pc {

constexpr int kKeyBufferSlots = 15;

struct Keystroke {
    uint8_t character;  // 0 for an extended key
    uint8_t scanCode;
};

// Ctrl-C / Ctrl-Break: the console acts at its next write or key read.
void CtrlBreak();

// A key goes down and comes up, with its own make bytes (1 or 2, 0xE0
// first for a grey key):
// - KeyDown: the make bytes go to port 0x60, and `stroke` (when not 0/0)
//   into the BIOS buffer; a full buffer drops it. While
//   the key is held the keyboard repeats it (typematic): after
//   kTypematicDelay, then every kTypematicPeriod, the make code comes again
//   and the BIOS takes the keystroke again. The last key pressed is the one
//   that repeats.
// - KeyTyped: a keystroke without a key of its own (a code typed with Alt
//   on the keypad); a held key that typed nothing repeats it from then on.
// - KeyUp: the break bytes (make code with bit 7 set, after 0xE0 for a
//   grey key) go to port 0x60; the key's repeat stops.
// Port 0x60 shows each key's code in turn: the controller holds the
// keyboard's next code back while a fresh press is unread there, for at
// most kUnreadHold, or while a read of the port sleeps for it until that
// read (on a PC the BIOS's keyboard interrupt reads each byte at once; here
// nothing reads but a program polling the port), so a program polling the
// port sees every press, however quickly its release or the next key
// follows, and however late a busy host lets it run again.
void KeyDown(Keystroke stroke, const uint8_t* make, int makeLength);
void KeyTyped(Keystroke stroke);
void KeyUp(const uint8_t* make, int makeLength);

// The keyboard's power-on typematic setting: 500 ms before the first
// repeat, then 10.9 repeats a second.
constexpr Ticks kTypematicDelay = MsToTicks(500);
constexpr Ticks kTypematicPeriod = kPitHz * 10 / 109;

// What a read of port 0x60 answers now, without reading it.
uint8_t KeyboardDataByte();

// How long an unread press holds the codes behind it.
constexpr Ticks kUnreadHold = MsToTicks(50);

// Keystrokes the BIOS buffer has room for.
int KeyBufferRoom();

// BIOS buffer access (INT 16h).
bool KeyBufferEmpty();
Keystroke KeyBufferTake();
void KeyBufferClear();
bool TakeCtrlBreak();  // reads and clears the Ctrl-Break flag

// Time of the next change of port 0x60 by itself (a held-back code, a
// repeat), or kNoEvent.
Ticks NextKeyboardEvent();

void KeyboardPowerOn();

}  // namespace pc
