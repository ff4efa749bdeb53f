// Drawing the emulated text screen on a terminal: escape sequences for the
// cells that differ from what the terminal already shows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pc/vga.h"

namespace term {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kCells = kColumns * kRows;

struct Rgb8 {
    uint8_t r, g, b;
    bool operator==(const Rgb8&) const = default;
};

// A DAC entry on the terminal's 0-255 scale (pc::Dac6To8, bit replication).
Rgb8 DacToRgb8(pc::Rgb6 entry);

struct DrawnCell {
    uint8_t character;
    Rgb8 fg, bg;
};

// What the terminal shows, as far as our own output made it so.
struct ScreenShadow {
    // The terminal takes 256 palette colours only: every colour is drawn as
    // the nearest of the palette (and known by that colour).
    bool palette256 = false;
    DrawnCell cells[kCells];
    bool valid = false;       // false: the next frame draws every cell
    bool clearFirst = false;  // erase the terminal's screen before that full frame
    // The terminal's current colours and cursor (row/column 0-based, -1 unknown).
    bool fgKnown = false, bgKnown = false;
    Rgb8 fg{}, bg{};
    int cursorRow = -1, cursorColumn = -1;
    bool cursorShown = true;
    // The too-small message is up, for a terminal of this size.
    bool messageShown = false;
    int messageColumns = 0, messageRows = 0;
};

// Forgets what the terminal shows: the next frame clears it and draws all.
void InvalidateShadow(ScreenShadow& shadow);

// Appends to `out` what brings the terminal from `shadow` to the screen of
// `vga`, and updates `shadow`. `blinkOff`: the off half of the blink cycle,
// in which cells with attribute bit 7 hide their foreground (when the
// attribute controller has blinking on). Only the character rows
// `firstRow` to `lastRow` are looked at (all of them while the shadow is
// not valid); the cursor goes to its place in any case. Appends nothing
// when nothing changed.
void RenderScreen(ScreenShadow& shadow, const pc::VgaState& vga, bool blinkOff, std::string& out, int firstRow = 0,
                  int lastRow = kRows - 1);

// True when the too-small notice is up for a terminal of this size.
bool SizeMessageUp(const ScreenShadow& shadow, int columns, int rows);

// Appends the notice shown instead of the screen on a terminal smaller than
// 80x25 (nothing when it is already up for this size).
void RenderSizeMessage(ScreenShadow& shadow, int columns, int rows, std::string& out);

// Room for the longest cursor movement: ESC [ row ; column H.
constexpr size_t kCursorMoveMax = 24;

// Writes the cursor movement to `row`, `column` (0-based, not negative)
// into `out` and returns its length. No allocation and no library call:
// safe inside a signal handler.
size_t FormatCursorMove(char* out, int row, int column);

// Appends the cursor movement to `row`, `column` (0-based).
void AppendCursorMove(std::string& out, int row, int column);

// The row where the shell's prompt goes once the program ends: the
// hardware cursor's, kept on the screen.
int PromptRow(const pc::VgaState& vga);

}  // namespace term
