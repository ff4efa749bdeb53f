// The VGA's text-mode picture: 720x400 dots, 80x25 cells of 9x16, made from
// the adapter's own state (text memory, attribute controller, DAC, CRTC
// cursor) as the adapter scans it out. No window system here: the window
// and the browser front-ends show what this draws, screenshots save it.
#pragma once
#include <cstdint>

#include "platform/pc/machine.h"
#include "platform/pc/vga.h"

namespace picture {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kCellWidth = 9;    // 8 dots of the glyph and a ninth (see picture.cpp)
constexpr int kCellHeight = 16;  // scan lines a character row
constexpr int kWidth = kColumns * kCellWidth;    // 720
constexpr int kHeight = kRows * kCellHeight;     // 400
constexpr int kBytesPerPixel = 4;                // R, G, B, A in memory order
constexpr int kFrameBytes = kWidth * kHeight * kBytesPerPixel;

// The display frame (70 Hz, counted from power-on) that is scanned out at
// machine time `t`; its number gives the blink phases (pc::CursorPhaseOn,
// pc::BlinkPhaseHides).
inline uint64_t FrameAt(pc::Ticks t) { return pc::FrameNumber(t); }

// DAC components become 8-bit levels by bit replication (pc::Dac6To8).
using pc::Dac6To8;

// Draws the screen as scanned out in display frame `frame` (its blink
// phases) into `rgba`, kFrameBytes bytes: row by row from the top left,
// each pixel R, G, B, A (A always 255).
void RenderPicture(const pc::VgaState& vga, uint64_t frame, uint8_t* rgba);
// The same for the character rows `firstRow` to `lastRow` (0-24) only; the
// rest of `rgba` is left as it was.
void RenderPictureRows(const pc::VgaState& vga, uint64_t frame, int firstRow, int lastRow, uint8_t* rgba);

}  // namespace picture
