// The PC keyboard as a window sees it: SDL's scancodes are the keys' HID
// usages, and SDL's modifier bits the host's modifiers.
#pragma once
#include <SDL2/SDL_keyboard.h>

#include "host/bios_keys.h"

namespace window {

// The HID usage of the key at `scancode`.
uint16_t UsageOf(SDL_Scancode scancode);

// The host's modifiers for SDL's modifier bits `mod`: the left Alt is Alt,
// the right one AltGr (it types the layout's characters).
host::Modifiers ModifiersOf(uint16_t mod);

}  // namespace window
