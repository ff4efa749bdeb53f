// SDL's key positions on the shared PC keyboard.
#include "frontends/window/pc_keys.h"

namespace window {

PcKey PcKeyOf(SDL_Scancode scancode) { return host::PcKeyOf(static_cast<uint16_t>(scancode)); }

pc::Keystroke DirectKeystroke(SDL_Scancode scancode, uint16_t mod, bool& typesText) {
    host::Modifiers mods;
    mods.shift = (mod & KMOD_SHIFT) != 0;
    mods.ctrl = (mod & KMOD_CTRL) != 0;
    mods.leftAlt = (mod & KMOD_LALT) != 0;
    mods.numLock = (mod & KMOD_NUM) != 0;
    return host::DirectKeystroke(static_cast<uint16_t>(scancode), mods, typesText);
}

}  // namespace window
