// Key events into the keyboard device and the BIOS buffer.
#include "host/keys.h"

#include "host/paste.h"
#include "platform/pc/keyboard.h"

namespace host {
namespace {

// The make code of (left) Alt: text without a key comes as Alt's press and
// release around its keystroke.
constexpr uint8_t kAltMake[] = {0x38};
constexpr char32_t kCarriageReturn = U'\r', kLineFeed = U'\n', kTabChar = U'\t';
constexpr char32_t kFirstPrintable = 0x20, kDeleteChar = 0x7F;

struct KeyState {
    // The code typed so far on the keypad while Alt is held, -1 for none.
    int altCode = -1;
};

KeyState state;
KeyObserver observer = nullptr;

// Tells the observer of a key event that reached the machine.
bool Taken(const KeyEvent& e) {
    if (observer) observer(e);
    return true;
}

bool IsAlt(uint16_t usage) { return usage == kUsageLeftAlt || usage == kUsageRightAlt; }

// Alt and the code on the keypad: Alt's press, the keystroke, Alt's release.
void TypeByCode(pc::Keystroke stroke) {
    pc::KeyDown(stroke, kAltMake, 1);
    pc::KeyUp(kAltMake, 1);
}

bool Release(const KeyEvent& e) {
    PcKey key = PcKeyOf(e.usage);
    if (key.length == 0) return false;
    pc::KeyUp(key.make, key.length);
    if (IsAlt(e.usage) && state.altCode >= 0) {
        // The BIOS types the code when Alt comes up; code 0 types nothing.
        auto code = static_cast<uint8_t>(state.altCode);
        state.altCode = -1;
        if (code != 0) pc::KeyTyped(pc::Keystroke{code, 0});
    }
    return true;
}

}  // namespace

bool TakeKey(const KeyEvent& e) {
    if (!e.down) return e.usage != kNoKey && Release(e) && Taken(e);
    BiosKeystroke k = KeystrokeOf(e.usage, e.text, e.mods);
    if (e.usage == kNoKey) {
        if (k.kind == BiosKeystroke::Kind::Stroke) TypeByCode(k.stroke);
        else if (k.kind == BiosKeystroke::Kind::Refused) TypeByCode(pc::Keystroke{kRefusedCharacter, 0});
        else return false;
        return Taken(e);
    }
    PcKey key = PcKeyOf(e.usage);
    if (key.length == 0) return false;
    if (k.kind == BiosKeystroke::Kind::AltDigit) {
        state.altCode = ((state.altCode < 0 ? 0 : state.altCode) * 10 + k.digit) & 0xFF;
    } else if (!IsAlt(e.usage) && !(e.usage >= kUsageLeftCtrl && e.usage <= kUsageRightGui)) {
        state.altCode = -1;  // any other key ends the code
    }
    pc::Keystroke stroke{0, 0};
    if (k.kind == BiosKeystroke::Kind::Stroke) stroke = k.stroke;
    if (k.kind == BiosKeystroke::Kind::Refused) stroke = pc::Keystroke{kRefusedCharacter, 0};
    pc::KeyDown(stroke, key.make, key.length);
    if (k.kind == BiosKeystroke::Kind::CtrlBreak) {
        ClearPaste();
        pc::CtrlBreak();
    }
    return Taken(e);
}

bool TypesText(uint16_t usage, const Modifiers& mods) {
    return usage != kNoKey && KeystrokeOf(usage, 0, mods).kind == BiosKeystroke::Kind::None &&
           KeystrokeOf(usage, U'x', mods).kind == BiosKeystroke::Kind::Stroke;
}

bool TakeKeyText(uint16_t usage, char32_t text, const Modifiers& mods) {
    BiosKeystroke k = KeystrokeOf(usage, text, mods);
    if (k.kind == BiosKeystroke::Kind::Stroke) pc::KeyTyped(k.stroke);
    else if (k.kind == BiosKeystroke::Kind::Refused) pc::KeyTyped(pc::Keystroke{kRefusedCharacter, 0});
    else return false;
    return true;
}

int KeystrokesOf(const KeyEvent& press) {
    BiosKeystroke k = KeystrokeOf(press.usage, press.text, press.mods);
    return k.kind == BiosKeystroke::Kind::Stroke || k.kind == BiosKeystroke::Kind::Refused ? 1 : 0;
}

bool KeyOfCharacter(char32_t c, KeyEvent& press) {
    press = KeyEvent{};
    if (c == kCarriageReturn || c == kLineFeed) {
        press.usage = kUsageEnter;
        return true;
    }
    if (c == kTabChar) {
        press.usage = kUsageTab;
        return true;
    }
    if (c < kFirstPrintable || c == kDeleteChar) return false;
    press.text = c;
    press.usage = UsageOfAscii(c, press.mods.shift);
    return true;
}

void ObserveKeys(KeyObserver o) { observer = o; }

void KeysReset() { state = KeyState{}; }

}  // namespace host
