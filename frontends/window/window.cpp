// The window's run: SDL video, the picture presented when it changes, the
// keys as the PC keyboard sends them.
//
// Presenting: the host's presenter hands over the character rows that
// changed; only those are rendered, uploaded and presented (synchronised to
// the display where the renderer can).
//
// Keys: each press and release goes to the host's keys when it comes, a
// press with the character the window system's text input gives right
// behind it (the key's text in whatever layout); text that comes by itself
// (an input method) comes without a key. The keyboard itself repeats a
// held key (the window system's own repeats are dropped). Ctrl+V and
// Shift+Insert paste the clipboard's text.
#include "frontends/window/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "frontends/picture/picture.h"
#include "frontends/window/layout.h"
#include "frontends/window/pc_keys.h"
#include "frontends/window/view.h"
#include "frontends/window/x_display.h"
#include "host/keys.h"
#include "host/paste.h"
#include "text/utf8.h"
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
// SDL pumps at least this often while nothing comes from the X server.
constexpr uint64_t kPumpEveryMs = 100;
// A blink phase's change waits up to one tick of the music's 50 Hz timer
// to be drawn at the wake that tick makes anyway: while the music plays the
// window wakes for no blink of its own. The phase shows at most that late.
constexpr pc::Ticks kBlinkWait = pc::kPitHz / 50;

struct Window {
    bool started = false;
    WindowOptions options;
    SDL_Window* window = nullptr;
    window::View view;
    std::vector<uint8_t> frame = std::vector<uint8_t>(picture::kFrameBytes);
    // Keys down that the window took for its paste: their releases are its own.
    std::set<SDL_Scancode> pasteKeys;
    // A key that types text went down without its text yet: the next text
    // input is its (the window system's input method sends it apart).
    bool textPending = false;
    host::KeyEvent pendingKey;
    bool dropText = false;  // the next text input belongs to a host repeat
    bool closedByUser = false;
    bool brokenByUser = false;
    bool displayLost = false;  // the X server went away: no more calls to it
    // Waiting on the X connection directly (see TakeInWindowSystem).
    bool onX = false;
    bool unflushed = true;      // requests may wait in Xlib since the last flush
    uint64_t lastPump = 0;      // SDL_GetTicks64 of SDL's last pump
    pc::ExitHandler previousExit = nullptr;
};

Window w;
FrameObserver frameObserver = nullptr;
volatile std::sig_atomic_t signalled = 0;  // a termination signal ended the program

uint64_t TicksToWaitMs(pc::Ticks ticks) {
    if (ticks >= pc::MsToTicks(kLongestWaitMs)) return kLongestWaitMs;
    return (ticks * 1000 + pc::kPitHz - 1) / pc::kPitHz;  // never wakes before the deadline
}

WindowEventObserver eventObserver = nullptr;

void Tell(const char* event, int value) {
    if (eventObserver) eventObserver(event, value);
}


// The presenter's rows: rendered into the frame, uploaded and shown.
bool DrawRows(const pc::VgaState& vga, uint64_t frame, int first, int last) {
    picture::RenderPictureRows(vga, frame, first, last, w.frame.data());
    window::ViewUpload(w.view, w.frame.data(), first * picture::kCellHeight, (last + 1) * picture::kCellHeight - 1);
    window::ViewDraw(w.view);
    w.unflushed = true;
    if (frameObserver) frameObserver(w.frame.data());
    return true;
}

// The largest size the picture can use: the largest display's (a window
// beyond it shows nothing more, and its drawing surface would take memory
// for nothing: 16000x16000 dots are 1 GB).
void LargestDisplay(int& width, int& height) {
    width = picture::kWidth;
    height = picture::kHeight;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        width = std::max(width, bounds.w);
        height = std::max(height, bounds.h);
    }
}

// Made as large as the largest display when it grew beyond; true then (it
// is drawn at the size it takes next, not at this one).
bool BoundWindowSize() {
    int maxW, maxH, width, height;
    LargestDisplay(maxW, maxH);
    SDL_GetWindowSize(w.window, &width, &height);
    if (width <= maxW && height <= maxH) return false;
    SDL_SetWindowSize(w.window, std::min(width, maxW), std::min(height, maxH));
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
    Tell("fullscreen", (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// The key event of an SDL key press or release, with the text it typed.
host::KeyEvent KeyEventOf(const SDL_KeyboardEvent& e, char32_t text) {
    host::KeyEvent k;
    k.down = e.type == SDL_KEYDOWN;
    k.usage = window::UsageOf(e.keysym.scancode);
    k.text = text;
    k.mods = window::ModifiersOf(e.keysym.mod);
    return k;
}

// The clipboard's text, typed ahead as a paste.
void PasteClipboard() {
    char* text = SDL_GetClipboardText();
    if (!text) return;
    host::PasteText(text, std::strlen(text));
    SDL_free(text);
    host::FeedQueuedKeys();
}

// The character SDL's text input gives right behind a key press (the key's
// own text in the window system's layout); 0 when none follows.
char32_t TextBehind(const SDL_KeyboardEvent& press) {
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) return 0;
    if (next.type != SDL_TEXTINPUT || press.repeat) return 0;
    size_t pos = 0;
    const char* t = next.text.text;
    char32_t c = text::DecodeUtf8(t, std::strlen(t), pos);
    if (t[pos] != '\0') return 0;  // more than one character: text of its own
    SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    return c;
}

// Takes in one event; true when the machine must look at its input again.
bool TakeKeyDown(const SDL_KeyboardEvent& e) {
    SDL_Scancode sc = e.keysym.scancode;
    uint16_t mod = e.keysym.mod;
    char32_t text = TextBehind(e);
    host::KeyEvent k = KeyEventOf(e, text);
    if (host::PcKeyOf(k.usage).length == 0) {
        // A key the PC has not (a tool's remapped key, a media key): its
        // text, if any, comes without a key.
        w.textPending = false;
        if (text == 0 || e.repeat) return false;
        k.usage = host::kNoKey;
        return host::TakeKey(k);
    }
    // The keyboard repeats by itself; the host's repeat and its text are
    // dropped.
    if (e.repeat) {
        w.dropText = text == 0 && host::TypesText(k.usage, k.mods);
        return false;
    }
    if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (mod & KMOD_ALT)) {
        ToggleFullScreen();
        return false;
    }
    bool ctrlV = sc == SDL_SCANCODE_V && (mod & KMOD_CTRL) && !(mod & (KMOD_ALT | KMOD_SHIFT));
    bool shiftInsert = sc == SDL_SCANCODE_INSERT && (mod & KMOD_SHIFT) && !(mod & (KMOD_ALT | KMOD_CTRL));
    if (ctrlV || shiftInsert) {
        // The window's paste: the key itself is the window system's, not the PC's.
        w.pasteKeys.insert(sc);
        PasteClipboard();
        return true;
    }
    if (host::KeystrokeOf(k.usage, k.text, k.mods).kind == host::BiosKeystroke::Kind::CtrlBreak)
        w.brokenByUser = true;
    w.textPending = text == 0 && host::TypesText(k.usage, k.mods);
    w.pendingKey = k;
    w.dropText = false;
    return host::TakeKey(k);
}

bool TakeKeyUp(const SDL_KeyboardEvent& e) {
    if (w.pasteKeys.erase(e.keysym.scancode) > 0) return false;
    host::KeyEvent k = KeyEventOf(e, 0);
    return host::TakeKey(k);
}

// Text input that did not come right behind its key's press: the text of
// the key pressed last, when it is still owed; else (an input method's
// commit, a character composed from several keys) each character comes
// without a key.
bool TakeText(const char* text) {
    if (w.dropText) {
        w.dropText = false;
        return false;
    }
    size_t size = std::strlen(text);
    for (size_t pos = 0; pos < size;) {
        char32_t c = text::DecodeUtf8(text, size, pos);
        if (w.textPending) {
            w.textPending = false;
            host::TakeKeyText(w.pendingKey.usage, c, w.pendingKey.mods);
            continue;
        }
        host::KeyEvent k;
        k.usage = host::kNoKey;
        k.text = c;
        host::TakeKey(k);
    }
    return size > 0;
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
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && BoundWindowSize()) return false;
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) Redraw();
            return false;
        default: return false;
    }
}

// SDL's pump, for what the window system sent: into SDL's queue.
void Pump() {
    SDL_PumpEvents();
    w.lastPump = SDL_GetTicks64();
}

// Waits up to `ms` for the window system (0: looks) and has SDL take in
// what came. On X11 SDL pumps only when the server sent something, and at
// least every kPumpEveryMs for what reaches SDL otherwise (an input method's
// text over D-Bus, the screen saver's reset).
void TakeInWindowSystem(int ms) {
    if (!w.onX) {
        if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);
        Pump();
        return;
    }
    bool sent = SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || window::XInputWaiting(ms, w.unflushed);
    w.unflushed = false;
    if (sent || SDL_GetTicks64() - w.lastPump >= kPumpEveryMs) Pump();
}

// Takes in what the window system sent, waiting up to `timeoutTicks` for
// it. The keyboard shows each press at port 0x60 before what follows it,
// so every event that came is taken in at once.
bool WaitInput(pc::Ticks timeoutTicks) {
    if (!w.started) return false;
    TakeInWindowSystem(timeoutTicks > 0 ? static_cast<int>(TicksToWaitMs(timeoutTicks)) : 0);
    bool took = false;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        w.unflushed = true;  // what the event did may have asked the server for something
        if (TakeEvent(e)) took = true;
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
        Tell("ended", code);
        for (bool done = false; !done;) {
            int wait = host::PresentAfterEnd();
            SDL_Event e;
            if (!SDL_WaitEventTimeout(&e, wait < 0 ? static_cast<int>(kLongestWaitMs) : wait)) continue;
            if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && !e.key.repeat)) done = true;
            if (e.type == SDL_WINDOWEVENT) Redraw();
        }
    }
    host::PresenterStop();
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
                          (hasX ? std::string("DISPLAY=") + x : std::string("WAYLAND_DISPLAY=") + wayland) + ": " +
                          SDL_GetError() + ")";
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
    int maxW, maxH;
    LargestDisplay(maxW, maxH);
    SDL_SetWindowMaximumSize(w.window, maxW, maxH);
    SDL_StartTextInput();
    w.onX = window::XWaitOpen(w.window);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) std::signal(s, TerminationSignal);

    w.started = true;
    pc::HostHooks hooks = pc::GetHostHooks();
    hooks.waitInput = WaitInput;
    hooks.pollInput = PollInput;
    pc::SetHostHooks(hooks);
    host::AttachKeys();
    host::Screen screen;
    screen.drawRows = DrawRows;
    screen.blinkWait = kBlinkWait;
    host::PresenterStart(screen);
    w.previousExit = pc::GetExitHandler();
    pc::SetExitHandler(WindowExit);
    host::PresentAt(pc::Now());
    return true;
}

void SetWindowEventObserver(WindowEventObserver observer) { eventObserver = observer; }
void SetFrameObserver(FrameObserver observer) { frameObserver = observer; }
FrameObserver GetFrameObserver() { return frameObserver; }
