// Keys: one front-end key event to what the PC's keyboard and BIOS see.
// Every front-end hands its keys over here: the terminal (its decoder's
// keys, each with a release it times itself), the window (SDL's presses,
// releases and text), the page (the browser's). See bios_keys.h for the
// keystrokes, pc_keys.h for the keys' codes.
#pragma once
#include <cstdint>

#include "host/bios_keys.h"
#include "host/pc_keys.h"

namespace host {

struct KeyEvent {
    bool down = true;
    uint16_t usage = kNoKey;  // the physical key's HID usage, kNoKey for text without a key
    char32_t text = 0;        // the character it typed (the host's layout, AltGr, an input method)
    Modifiers mods;
};

// A typed character code page 437 lacks reaches the program as this code,
// which no field's character set takes: the field refuses it with its beep.
constexpr uint8_t kRefusedCharacter = 0xFF;

// Takes `e` into the machine:
// - a press sends the key's make bytes to port 0x60 and puts its BIOS
//   keystroke into the buffer (the keyboard repeats a held key by itself);
//   a release sends the break bytes;
// - Ctrl+C and Ctrl+Break: the key's make, the break flag the console acts
//   on, and the keys held for typing ahead (a paste) are dropped;
// - Alt with keypad digits types the code they make when Alt comes up;
// - text without a key is typed as Alt and its code on the keypad are: Alt
//   goes down and up, and the keystroke has scan code 0.
// True when something reached the machine.
bool TakeKey(const KeyEvent& e);

// True when the keystroke of the key `usage` with `mods` is the text it
// types (a letter, digit or punctuation key without Ctrl and Alt): a
// front-end whose text comes after the key's press (a window system's text
// input) hands the press over without text, then the text by TakeKeyText.
bool TypesText(uint16_t usage, const Modifiers& mods);

// The text `text` the key `usage`, pressed just before without text, typed:
// its keystroke goes into the BIOS buffer, and the held key repeats it.
bool TakeKeyText(uint16_t usage, char32_t text, const Modifiers& mods);

// Tests: called after every key event TakeKey took into the machine (the
// tests' build of the program logs them with what port 0x60 then shows).
// The shipped program sets none.
using KeyObserver = void (*)(const KeyEvent& e);
void ObserveKeys(KeyObserver observer);

// Keystrokes `press` puts into the BIOS buffer (0 or 1).
int KeystrokesOf(const KeyEvent& press);

// The press of the key a terminal's text character is typed on: the US
// keyboard's key for ASCII (Enter for a line end, Tab), none (usage
// kNoKey) for other characters. False for characters that are no key (other
// control codes).
bool KeyOfCharacter(char32_t c, KeyEvent& press);

// Forgets the Alt code being typed (a new run).
void KeysReset();

}  // namespace host
