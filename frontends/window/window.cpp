// The window's run: SDL video, the picture presented when it changes, the
// keys as the PC keyboard sends them.
//
// Presenting: the host's presenter hands over the character rows that
// changed; only those are rendered, uploaded and presented (synchronised to
// the display where the renderer can).
//
// Keys: a press sends its make bytes at once. Keys that type text (letters,
// digits, punctuation, in whatever layout) give their character through
// the window system's text input, which follows the press: it is mapped to
// code page 437 and goes into the BIOS buffer with the key's scan code.
// The keyboard itself repeats a held key (the window system's own repeats
// are dropped), and a release sends the break bytes at once.
#include "frontends/window/window.h"

#include <SDL2/SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "frontends/picture/picture.h"
#include "frontends/window/layout.h"
#include "frontends/window/pc_keys.h"
#include "frontends/window/view.h"
#include "frontends/window/x_display.h"
#include "host/presenter.h"
#include "host/run_end.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/vga.h"
#include "platform/program_end.h"

namespace {

constexpr char kTitle[] = "QVX application generator";
// A wait longer than this is cut short: the machine simply asks again.
constexpr uint64_t kLongestWaitMs = 60 * 1000;
constexpr int kHangUpSignal = SIGHUP;

struct Window {
    bool started = false;
    WindowOptions options;
    SDL_Window* window = nullptr;
    window::View view;
    std::vector<uint8_t> frame = std::vector<uint8_t>(picture::kFrameBytes);
    // A key that types text went down; its character comes with the next
    // text input, and goes in with this scan code.
    bool textPending = false;
    uint8_t pendingScan = 0;
    bool dropText = false;  // the next text input belongs to a host repeat
    bool closedByUser = false;
    bool brokenByUser = false;
    bool displayLost = false;  // the X server went away: no more calls to it
    void (*unmappable)() = nullptr;
    pc::ExitHandler previousExit = nullptr;
    FILE* keyLog = nullptr;
};

Window w;
FrameObserver frameObserver = nullptr;
volatile std::sig_atomic_t signalled = 0;  // a termination signal ended the program

uint64_t TicksToWaitMs(pc::Ticks ticks) {
    if (ticks >= pc::MsToTicks(kLongestWaitMs)) return kLongestWaitMs;
    return (ticks * 1000 + pc::kPitHz - 1) / pc::kPitHz;  // never wakes before the deadline
}

void LogKey(const char* what, const uint8_t* bytes, int length) {
    if (!w.keyLog) return;
    std::fprintf(w.keyLog, "%llu %s", static_cast<unsigned long long>(pc::Now() * 1000 / pc::kPitHz), what);
    for (int i = 0; i < length; ++i) std::fprintf(w.keyLog, " %02X", bytes[i]);
    std::fprintf(w.keyLog, " port60=%02X\n", pc::KeyboardDataByte());
    std::fflush(w.keyLog);
}


// The presenter's rows: rendered into the frame, uploaded and shown.
bool DrawRows(const pc::VgaState& vga, uint64_t frame, int first, int last) {
    picture::RenderPictureRows(vga, frame, first, last, w.frame.data());
    window::ViewUpload(w.view, w.frame.data(), first * picture::kCellHeight, (last + 1) * picture::kCellHeight - 1);
    window::ViewDraw(w.view);
    if (frameObserver) frameObserver(w.frame.data());
    return true;
}

// The window must be drawn whole again (exposed, resized): the view still
// holds the picture.
void Redraw() {
    window::ViewInvalidate(w.view);
    window::ViewDraw(w.view);
}

void ToggleFullScreen() {
    bool full = (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(w.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    Redraw();
    if (w.keyLog) {
        bool now = (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
        std::fprintf(w.keyLog, "%llu fullscreen %s\n", static_cast<unsigned long long>(pc::Now() * 1000 / pc::kPitHz),
                     now ? "on" : "off");
        std::fflush(w.keyLog);
    }
}

// Takes in one event; true when the machine must look at its input again.
bool TakeKeyDown(const SDL_KeyboardEvent& e) {
    SDL_Scancode sc = e.keysym.scancode;
    uint16_t mod = e.keysym.mod;
    bool typesText = false;
    pc::Keystroke stroke = window::DirectKeystroke(sc, mod, typesText);
    if (e.repeat) {
        // The keyboard repeats by itself; the host's repeat and its text
        // are dropped.
        w.dropText = typesText;
        return false;
    }
    if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (mod & KMOD_ALT)) {
        ToggleFullScreen();
        return false;
    }
    window::PcKey key = window::PcKeyOf(sc);
    if (key.length == 0) return false;
    bool ctrlBreak = (mod & KMOD_CTRL) && (sc == SDL_SCANCODE_C || sc == SDL_SCANCODE_PAUSE);
    if (ctrlBreak) {
        pc::KeyDown(pc::Keystroke{0, 0}, key.make, key.length);
        pc::CtrlBreak();
        w.brokenByUser = true;
        LogKey("break-key", key.make, key.length);
        return true;
    }
    w.textPending = typesText;
    w.pendingScan = key.make[key.length - 1];
    w.dropText = false;
    pc::KeyDown(stroke, key.make, key.length);
    LogKey("down", key.make, key.length);
    return true;
}

bool TakeKeyUp(const SDL_KeyboardEvent& e) {
    window::PcKey key = window::PcKeyOf(e.keysym.scancode);
    if (key.length == 0) return false;
    pc::KeyUp(key.make, key.length);
    LogKey("up", key.make, key.length);
    return true;
}

// Decodes UTF-8 text input (SDL hands over whole, valid characters).
bool TakeText(const char* text) {
    if (w.dropText) {
        w.dropText = false;
        return false;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    while (*p) {
        char32_t cp = *p++;
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        if (extra) cp &= 0x3F >> extra;
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i) cp = cp << 6 | (*p++ & 0x3F);
        int code = host::TypedCode(cp);
        uint8_t scan = w.textPending ? w.pendingScan : 0;
        w.textPending = false;
        if (code < 0) {
            if (w.unmappable) w.unmappable();
            continue;
        }
        pc::KeyTyped(pc::Keystroke{static_cast<uint8_t>(code), scan});
        uint8_t typed = static_cast<uint8_t>(code);
        LogKey("typed", &typed, 1);
    }
    return true;
}

bool TakeEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN: return TakeKeyDown(e.key);
        case SDL_KEYUP: return TakeKeyUp(e.key);
        case SDL_TEXTINPUT: return TakeText(e.text.text);
        case SDL_QUIT:
            // Closing the window: nobody is left to answer, as when a
            // terminal hangs up.
            if (!w.closedByUser) {
                w.closedByUser = true;
                pc::RequestTermination(kHangUpSignal);
            }
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Redraw();
            return false;
        default: return false;
    }
}

// Takes in what the window system sent, waiting up to `timeoutTicks` for
// it. At most one key press or release is taken per call: the program gets
// to see each at port 0x60 before the next one changes it (a quick tap's
// release, queued right behind its press, would hide the press from a
// program that polls the port, where a real machine's polling loop sees
// the few milliseconds in between).
bool WaitInput(pc::Ticks timeoutTicks) {
    if (!w.started) return false;
    if (timeoutTicks > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(TicksToWaitMs(timeoutTicks)));
    SDL_PumpEvents();
    bool took = false, keyTaken = false;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        bool isKey = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP;
        if (isKey && keyTaken) break;
        SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        bool changed = TakeEvent(e);
        took = took || changed;
        keyTaken = keyTaken || (isKey && changed);
    }
    return took;
}

void PollInput() { WaitInput(0); }

// A start that failed: what was opened goes again.
void CloseWindow() {
    window::ViewClose(w.view);
    if (w.window) SDL_DestroyWindow(w.window);
    w.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The X server is gone (killed, the network lost): a hang-up, as when the
// window is closed, ended here and now (Xlib must not get control back:
// it would exit with code 1). Nothing touches the display again.
[[noreturn]] void DisplayLost() {
    if (w.displayLost) _exit(128 + kHangUpSignal);  // lost again on the way out
    w.displayLost = true;
    w.started = false;
    host::PresenterStop();
    Terminate(128 + kHangUpSignal);
}

// The program has ended (sound stopped, exit hooks run). Unless the window
// ended it (closed, Ctrl-C) or a signal did, the last screen stays up, the
// run-time error report on it and the cursor blinking, until a key goes
// down or the window is closed; then the process ends with the program's
// code.
[[noreturn]] void WindowExit(uint8_t code, const char* report) {
    bool keepUp = w.started && !w.closedByUser && !w.brokenByUser && !signalled;
    w.started = false;  // no more input for the machine
    if (keepUp) {
        host::ShowReportOnScreen(report);
        if (w.keyLog) std::fprintf(w.keyLog, "%llu ended %u\n", static_cast<unsigned long long>(pc::Now() * 1000 / pc::kPitHz), code);
        if (w.keyLog) std::fflush(w.keyLog);
        for (bool done = false; !done;) {
            int wait = host::PresentAfterEnd();
            SDL_Event e;
            if (!SDL_WaitEventTimeout(&e, wait < 0 ? static_cast<int>(kLongestWaitMs) : wait)) continue;
            if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && !e.key.repeat)) done = true;
            if (e.type == SDL_WINDOWEVENT) Redraw();
        }
    }
    host::PresenterStop();
    if (w.keyLog) std::fclose(w.keyLog);
    w.keyLog = nullptr;
    // The window is not destroyed: the process ends next, and the X server
    // takes the window with its connection. Destroying it here would race
    // the wake-up message SDL sends it over a second connection of its own
    // at the last key (to end a wait), which the server could then find
    // addressed to no window.
    w.previousExit(code, report);
    std::abort();
}

void TerminationSignal(int signal) {
    signalled = 1;
    pc::RequestTermination(signal);
}

}  // namespace

bool WindowAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

bool WindowStart(const WindowOptions& options, std::string& why) {
    if (w.started) return true;
    w.options = options;
    // Our own handlers for termination signals; SDL's would turn them into
    // a window close.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Only a window system a person can see (SDL's x11 and wayland, each
    // where its variable names a display); SDL would otherwise fall back to
    // drawing off the screen. A driver the user names is taken as named.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    bool named = asked && *asked;
    if (!named && !WindowAvailable()) {
        why = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool hasX = x && *x, hasWayland = wayland && *wayland;
    if (!named) SDL_SetHint(SDL_HINT_VIDEODRIVER, hasX && hasWayland ? "x11,wayland" : hasX ? "x11" : "wayland");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = named ? SDL_GetError()
                    : std::string("the display does not answer (") +
                          (hasX ? std::string("DISPLAY=") + x : std::string("WAYLAND_DISPLAY=") + wayland) + ")";
        SDL_Quit();  // what the failed start opened on the way (its D-Bus connection) goes too
        return false;
    }
    window::WatchXServer(DisplayLost);
    SDL_Rect usable{0, 0, picture::kWidth, picture::kHeight};
    SDL_GetDisplayUsableBounds(0, &usable);
    int width, height;
    window::DefaultWindowSize(usable.w, usable.h, options.squarePixels, width, height);
    w.window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w.window || !window::ViewOpen(w.view, w.window, options.squarePixels)) {
        why = SDL_GetError();
        CloseWindow();
        return false;
    }
    SDL_SetWindowMinimumSize(w.window, picture::kWidth / 2, picture::kHeight / 2);
    SDL_StartTextInput();
    if (!options.keyLog.empty()) w.keyLog = std::fopen(options.keyLog.c_str(), "w");
    for (int s : {SIGTERM, SIGINT, SIGHUP}) std::signal(s, TerminationSignal);

    w.started = true;
    pc::HostHooks hooks = pc::GetHostHooks();
    hooks.waitInput = WaitInput;
    hooks.pollInput = PollInput;
    pc::SetHostHooks(hooks);
    host::Screen screen;
    screen.drawRows = DrawRows;
    host::PresenterStart(screen);
    w.previousExit = pc::GetExitHandler();
    pc::SetExitHandler(WindowExit);
    host::PresentAt(pc::Now());
    return true;
}

void SetWindowUnmappableKeyHandler(void (*handler)()) { w.unmappable = handler; }

void SetFrameObserver(FrameObserver observer) { frameObserver = observer; }
FrameObserver GetFrameObserver() { return frameObserver; }
