// SDL's key positions and modifiers for the host's keys.
#include "frontends/window/pc_keys.h"

namespace window {

uint16_t UsageOf(SDL_Scancode scancode) { return static_cast<uint16_t>(scancode); }

host::Modifiers ModifiersOf(uint16_t mod) {
    host::Modifiers mods;
    mods.shift = (mod & KMOD_SHIFT) != 0;
    mods.ctrl = (mod & KMOD_CTRL) != 0;
    mods.alt = (mod & KMOD_LALT) != 0;
    mods.numLock = (mod & KMOD_NUM) != 0;
    return mods;
}

}  // namespace window
