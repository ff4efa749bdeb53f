// The PC keyboard as a window sees it: SDL's scancodes are the keys' HID
// usages, so the shared table and keystroke rules (host/) serve.
#pragma once
#include <SDL2/SDL_keyboard.h>

#include "host/pc_keys.h"

namespace window {

using PcKey = host::PcKey;

// The make bytes of the key at `scancode` (a position on the keyboard,
// whatever the layout): one byte, or 0xE0 and one for the grey keys.
PcKey PcKeyOf(SDL_Scancode scancode);

// host::DirectKeystroke with SDL's modifier bits `mod`.
pc::Keystroke DirectKeystroke(SDL_Scancode scancode, uint16_t mod, bool& typesText);

}  // namespace window
