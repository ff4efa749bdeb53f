// Waits, key input and the program's end in the page.
#include "frontends/web/web_host.h"

#include <emscripten/emscripten.h>

#include <cstdint>

#include "host/pc_keys.h"
#include "frontends/web/web_picture.h"
#include "host/run_end.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"

extern "C" {
// The page's side (library_qvx.js).
void qvx_host_sleep(double ms);
void qvx_host_halt();
// After the end: sleeps up to `ms` while the page still shows this run; 0
// once it has let it go (a new run took the canvas).
int qvx_host_showing(double ms);
void qvx_host_ended(int code, const char* report);
}

namespace web {
namespace {

// A typed character that code page 437 lacks reaches the program as 0xFF, a
// code no character set of the form takes, so the field refuses it with its
// own single beep (as in the terminal).
constexpr uint8_t kUnmappableCharacter = 0xFF;
// The page's key events wait here until the machine takes them in.
constexpr int kQueueSize = 64;
// After the end, with nothing blinking, the page is asked this often
// whether it still shows the run.
constexpr int kLongestEndWaitMs = 1000;
// The keyboard sends its bytes over a serial link clocked at 10-16.7 kHz,
// 11 bits a byte: about a millisecond each.
constexpr pc::Ticks kKeyboardByteTicks = pc::MsToTicks(1);
// Modifier bits of a key event (the page's KEY_* values).
// AltGr is neither: it types the layout's characters.
constexpr int kModShift = 1, kModCtrl = 2, kModAlt = 4, kModNumLock = 8;
// HID usages of the keys that break the program with Ctrl.
constexpr uint16_t kUsageC = 0x06, kUsagePause = 0x48;

struct KeyEvent {
    bool down;
    uint16_t usage;
    char32_t text;
    int mods;
};

struct Host {
    KeyEvent queue[kQueueSize];
    int head = 0, count = 0;
    pc::Ticks nextKeyAt = 0;  // when the keyboard's link can take the next event
    bool ended = false;
};

Host host;

void Press(const KeyEvent& e) {
    host::PcKey key = host::PcKeyOf(e.usage);
    if (key.length == 0) return;
    host::Modifiers mods;
    mods.shift = (e.mods & kModShift) != 0;
    mods.ctrl = (e.mods & kModCtrl) != 0;
    mods.leftAlt = (e.mods & kModAlt) != 0;
    mods.numLock = (e.mods & kModNumLock) != 0;
    if (mods.ctrl && (e.usage == kUsageC || e.usage == kUsagePause)) {
        pc::KeyDown(pc::Keystroke{0, 0}, key.make, key.length);
        pc::CtrlBreak();
        return;
    }
    bool typesText = false;
    pc::Keystroke stroke = host::DirectKeystroke(e.usage, mods, typesText);
    if (typesText && e.text != 0) {
        int code = host::TypedCode(e.text);
        stroke = pc::Keystroke{code < 0 ? kUnmappableCharacter : static_cast<uint8_t>(code),
                               code < 0 ? uint8_t{0} : key.make[key.length - 1]};
    }
    pc::KeyDown(stroke, key.make, key.length);
}

void Release(const KeyEvent& e) {
    host::PcKey key = host::PcKeyOf(e.usage);
    if (key.length > 0) pc::KeyUp(key.make, key.length);
}

// Hands the oldest queued key event to the keyboard; true when there was
// one. No faster than the keyboard's serial link sends a byte: the page may
// deliver a press and its release in one go, and a program polling port
// 0x60 must see the press before the release replaces it, as its loop does
// on a PC.
bool TakeInput() {
    if (host.count == 0 || pc::Now() < host.nextKeyAt) return false;
    KeyEvent e = host.queue[host.head];
    host.head = (host.head + 1) % kQueueSize;
    --host.count;
    host.nextKeyAt = pc::Now() + kKeyboardByteTicks;
    if (e.down) {
        Press(e);
    } else {
        Release(e);
    }
    return true;
}

bool WaitInput(pc::Ticks timeoutTicks) {
    if (TakeInput()) return true;
    if (timeoutTicks == 0) return false;
    // A queued key waits for the link: sleep until it may go.
    if (host.count > 0 && host.nextKeyAt - pc::Now() < timeoutTicks) timeoutTicks = host.nextKeyAt - pc::Now();
    qvx_host_sleep(static_cast<double>(timeoutTicks) * 1000.0 / static_cast<double>(pc::kPitHz));
    return TakeInput();
}

void PollInput() { TakeInput(); }

// The program's end: the run-time error report goes onto the screen, the
// page is told, and the last screen goes on being scanned out (its cursor
// blinking) until the page lets this run go; the program's stack is left
// unwound for good.
[[noreturn]] void Ended(uint8_t code, const char* report) {
    host.ended = true;
    host::ShowReportOnScreen(report);
    host::PresentAfterEnd();
    qvx_host_ended(code, report ? report : "");
    for (;;) {
        int wait = host::PresentAfterEnd();
        if (!qvx_host_showing(wait < 0 ? kLongestEndWaitMs : wait)) break;
    }
    for (;;) qvx_host_halt();
}

}  // namespace

void WebHostStart() {
    pc::HostHooks hooks;
    hooks.waitInput = WaitInput;
    hooks.pollInput = PollInput;
    pc::SetHostHooks(hooks);
    PictureStart();
    pc::SetExitHandler(Ended);
}

}  // namespace web

// The page's key events: `down` 1 for a press, 0 for a release (the
// keyboard makes its own typematic repeat, the host's is not passed on); `usage` the key's HID usage; `text` the Unicode character
// it typed (0 for none); `mods` the KEY_* modifier bits. The page wakes the
// machine afterwards.
extern "C" EMSCRIPTEN_KEEPALIVE int qvx_key(int down, int usage, int text, int mods) {
    using web::host;
    if (host.ended || host.count == web::kQueueSize) return 0;
    host.queue[(host.head + host.count) % web::kQueueSize] =
        web::KeyEvent{down != 0, static_cast<uint16_t>(usage), static_cast<char32_t>(text), mods};
    ++host.count;
    return 1;
}
