// The window front-end (SDL2): shows the VGA's picture, turns the window
// system's key presses and releases into the PC keyboard's, and ends the
// program as a hang-up when the window is closed.
#pragma once
#include <string>

struct WindowOptions {
    bool squarePixels = false;  // 1:1 dots scaled by a whole number, not the 4:3 monitor
    std::string frameDump;      // tests: every frame shown is also written here as PNG
};

// True when a window can be opened: a display to open it on.
bool WindowAvailable();

// Opens the window and installs the machine's host hooks (waitInput,
// pollInput) with the host's presenter, and the exit handler that keeps the
// window up on the last screen until a key or its close. False when no
// window can be opened.
bool WindowStart(const WindowOptions& options);

// Tests: told of the window's own events ("fullscreen" 1 or 0 as it is
// asked for, "ended" with the exit code when the program has ended and the
// window stays up on its last screen). The shipped program sets none.
using WindowEventObserver = void (*)(const char* event, int value);
void SetWindowEventObserver(WindowEventObserver observer);
