// The window front-end (SDL2): shows the VGA's picture, turns the window
// system's key presses and releases into the PC keyboard's, and ends the
// program as a hang-up when the window is closed.
#pragma once
#include <cstdint>
#include <string>

struct WindowOptions {
    bool squarePixels = false;  // 1:1 dots scaled by a whole number, not the 4:3 monitor
};

// Tests: called with the whole 720x400 RGBA frame (picture::kFrameBytes)
// each time a window (the program's, the art viewer's) shows a new one.
// The shipped program sets none.
using FrameObserver = void (*)(const uint8_t* rgba);
void SetFrameObserver(FrameObserver observer);
FrameObserver GetFrameObserver();

// True when a window can be opened: a display to open it on.
bool WindowAvailable();

// Opens the window and installs the machine's host hooks (waitInput,
// pollInput) with the host's presenter, and the exit handler that keeps the
// window up on the last screen until a key or its close. False when no
// window can be opened, with the reason in `why`: no display, one that does
// not answer, or no window system a person can see (x11, wayland; another
// only when SDL_VIDEODRIVER names it).
bool WindowStart(const WindowOptions& options, std::string& why);

// Tests: told of the window's own events ("fullscreen" 1 or 0 as it is
// asked for, "ended" with the exit code when the program has ended and the
// window stays up on its last screen). The shipped program sets none.
using WindowEventObserver = void (*)(const char* event, int value);
void SetWindowEventObserver(WindowEventObserver observer);
