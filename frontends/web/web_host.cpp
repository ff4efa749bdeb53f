// Waits, key input and the program's end in the page.
#include "frontends/web/web_host.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>

#include "host/keys.h"
#include "host/paste.h"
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

// The page's key events wait here until the machine takes them in.
constexpr int kQueueSize = 64;
// After the end, with nothing blinking, the page is asked this often
// whether it still shows the run.
constexpr int kLongestEndWaitMs = 1000;

struct Host {
    host::KeyEvent queue[kQueueSize];
    int head = 0, count = 0;
    bool ended = false;
};

Host page;

// Hands the queued key events to the keyboard, all of them: it shows each
// press at port 0x60 before what follows. True when there was one.
bool TakeInput() {
    bool took = false;
    while (page.count > 0) {
        host::KeyEvent e = page.queue[page.head];
        page.head = (page.head + 1) % kQueueSize;
        --page.count;
        if (host::TakeKey(e)) took = true;
    }
    return took;
}

bool WaitInput(pc::Ticks timeoutTicks) {
    if (TakeInput()) return true;
    if (timeoutTicks == 0) return false;
    qvx_host_sleep(static_cast<double>(timeoutTicks) * 1000.0 / static_cast<double>(pc::kPitHz));
    return TakeInput();
}

void PollInput() { TakeInput(); }

// The program's end: the run-time error report goes onto the screen, the
// page is told, and the last screen goes on being scanned out (its cursor
// blinking) until the page lets this run go; the program's stack is left
// unwound for good.
[[noreturn]] void Ended(uint8_t code, const char* report) {
    page.ended = true;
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
    host::AttachKeys();
    PictureStart();
    pc::SetExitHandler(Ended);
}

}  // namespace web

// The page's key events: `down` 1 for a press, 0 for a release (the
// keyboard makes its own typematic repeat, the host's is not passed on);
// `usage` the key's HID usage (0 for text without a key: an input method's
// commit); `text` the Unicode character it typed (0 for none); `mods` the
// host's modifier bits (host::kModShift ...). The page wakes the machine
// afterwards.
extern "C" EMSCRIPTEN_KEEPALIVE int qvx_key(int down, int usage, int text, int mods) {
    using web::page;
    if (page.ended || page.count == web::kQueueSize) return 0;
    host::KeyEvent e;
    e.down = down != 0;
    e.usage = static_cast<uint16_t>(usage);
    e.text = static_cast<char32_t>(text);
    e.mods = host::ModifiersFromBits(mods);
    page.queue[(page.head + page.count) % web::kQueueSize] = e;
    ++page.count;
    return 1;
}

// The page's paste: `utf8` is typed ahead, key by key, as the program takes
// keys. The page wakes the machine afterwards.
extern "C" EMSCRIPTEN_KEEPALIVE int qvx_paste(const char* utf8) {
    if (web::page.ended || utf8 == nullptr) return 0;
    host::PasteText(utf8, std::strlen(utf8));
    return 1;
}
