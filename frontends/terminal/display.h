// Frames to the terminal without ever waiting for it. A frame that cannot be
// written whole keeps its unsent tail; until that tail is out, new frames are
// dropped, not queued, and the frame after it is drawn from the screen as it
// is then (the shadow knows what the terminal got).
#pragma once
#include <cstddef>
#include <string>

#include "frontends/terminal/screen_render.h"

namespace term {

// Writes up to `size` bytes without blocking. Returns how many the terminal
// took (0 when it would block), or -1 when the terminal is gone for good.
using OutputWriter = long (*)(const char* data, size_t size, void* context);

struct Display {
    ScreenShadow shadow;
    OutputWriter writer = nullptr;
    void* writerContext = nullptr;
    std::string pending;       // the frame being sent
    size_t pendingSent = 0;    // how much of it is out
    bool frameDropped = false; // a frame was skipped while the tail was out
    bool dead = false;         // the terminal is gone: nothing more is sent
    int columns = kColumns, rows = kRows;  // the terminal's size
    long framesSent = 0, framesDropped = 0;
};

// Sends what it can of the pending tail. True when nothing is left to send.
bool DisplayFlush(Display& d);
bool DisplayBusy(const Display& d);

// One display frame: the character rows `firstRow` to `lastRow` of `vga`
// that changed (or the too-small notice), unless the previous frame is
// still going out: then false, and nothing is drawn.
bool DisplayPresent(Display& d, const pc::VgaState& vga, bool blinkOff, int firstRow = 0, int lastRow = kRows - 1);

// True when the terminal is smaller than the screen: frames show the
// too-small notice instead.
bool DisplayTooSmall(const Display& d);

// The terminal's size changed: the next frame draws everything again.
void DisplaySetSize(Display& d, int columns, int rows);

// The terminal's screen is unknown (the program was stopped and the shell
// wrote on it): the unsent tail is dropped, the next frame draws all.
void DisplayRestart(Display& d);

// Bytes outside the frames (the bell), sent after whatever is pending.
void DisplaySendExtra(Display& d, const char* bytes, size_t size);

}  // namespace term
