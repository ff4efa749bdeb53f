/*
 * Works on the X connection that SDL opened, through Xlib's process-wide handlers and the
 * connection's socket. WatchXServer stores the callback that ConnectionLost runs later; XWaitOpen
 * stores the display that XInputWaiting polls, and until it finds one every wait reports input at
 * once.
 */
#include "frontends/window/x_display.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <glob.h>
#include <poll.h>

#include <cstdio>

namespace window {
namespace {

void (*onLost)() = nullptr;
Display* waitDisplay = nullptr;  // the window's connection, for XInputWaiting

int ConnectionLost(Display*) {
    if (onLost) onLost();
    return 0;  // not reached: `lost` ends the process
}

int ProtocolError(Display* display, XErrorEvent* e) {
    char text[128];
    XGetErrorText(display, e->error_code, text, sizeof text);
    std::fprintf(stderr, "qvxapp: X error ignored: %s (request %u)\n", text, e->request_code);
    return 0;
}

bool RenderNodeExists() {
    glob_t found{};
    bool any = glob("/dev/dri/renderD*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    return any;
}

}  // namespace

void WatchXServer(void (*lost)()) {
    onLost = lost;
    XSetIOErrorHandler(ConnectionLost);
    XSetErrorHandler(ProtocolError);
}

bool OnlySoftwareGl(SDL_Window* window) {
    if (!RenderNodeExists()) return true;
    SDL_SysWMinfo info;
    // SDL reads this version to know the struct's layout, so it must be filled in before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    int opcode, event, error;
    Display* display = info.info.x11.display;
    // Either extension is enough for false; DRI2 is asked for only when DRI3 is absent.
    return !XQueryExtension(display, "DRI3", &opcode, &event, &error) &&
           !XQueryExtension(display, "DRI2", &opcode, &event, &error);
}

bool XWaitOpen(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Cleared first, so a failed lookup leaves no earlier window's connection behind.
    waitDisplay = nullptr;
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) waitDisplay = info.info.x11.display;
    return waitDisplay != nullptr;
}

bool XInputWaiting(int ms, bool flush) {
    if (!waitDisplay) return true;  // not known: SDL looks
    if (flush) XFlush(waitDisplay);
    // Events Xlib has already read no longer make the socket readable: without this look, poll
    // could sleep the full `ms` with one queued.
    if (XEventsQueued(waitDisplay, QueuedAlready) > 0) return true;
    // Only a timeout gives 0; a poll interrupted by a signal (-1) also counts as input.
    pollfd connection{ConnectionNumber(waitDisplay), POLLIN, 0};
    // A lost connection (POLLHUP, POLLERR) counts as input: SDL's pump
    // meets the loss and Xlib reports it.
    return poll(&connection, 1, ms) != 0;
}

}  // namespace window
