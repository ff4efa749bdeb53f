// VGA in 80x25 colour text mode: text memory, the DAC, the attribute
// controller's palette, the CRTC cursor and the 70 Hz retrace.
#pragma once
#include <cstdint>
#include "platform/pc/machine.h"

namespace pc {

constexpr uint32_t kTextBase = 0xB8000;  // physical address of segment 0xB800
constexpr int kTextBytes = 32768;        // the 32 KiB text window at B800:0000

struct Rgb6 {  // DAC entry, 6 bits a component
    uint8_t r, g, b;
    bool operator==(const Rgb6&) const = default;
};

// A DAC component as an 8-bit level, by bit replication: the six bits
// shifted up two with their top two bits repeated below (0 -> 0, 21 -> 85,
// 42 -> 170, 63 -> 255), within one of the DAC's analog level v/63 scaled.
constexpr uint8_t Dac6To8(uint8_t v) {
    v &= 0x3F;
    return static_cast<uint8_t>(v << 2 | v >> 4);
}

// Attribute mode control (attribute register 0x10) bit 3: attribute bit 7
// blinks the character instead of brightening the background.
constexpr uint8_t kAttrBlinkBit = 0x08;
// CRTC 0x0A (cursor start) bit 5: the cursor is off.
constexpr uint8_t kCursorOff = 0x20;
// CRTC 0x0A/0x0B bits 0-4: the cursor's first and last scan line in the cell.
constexpr uint8_t kCursorLineMask = 0x1F;

// The adapter's whole state; power-on is one assignment of VgaState{} and
// the BIOS's mode set.
struct VgaState {
    uint8_t text[kTextBytes] = {};
    Rgb6 dac[256] = {};
    uint8_t attrPalette[16] = {};  // attribute controller palette: text colour -> DAC index
    uint8_t attrModeControl = 0;   // attribute register 0x10 (see kAttrBlinkBit)
    uint8_t attrIndex = 0;         // port 0x3C0's index byte: bits 0-4 register, bit 5 PAS
    bool attrFlipFlopData = false; // port 0x3C0's next write is data (false: index)
    uint16_t cursorOffset = 0;     // CRTC 0x0E/0x0F: cell index of the cursor
    uint8_t cursorStart = 0;       // CRTC 0x0A: bit 5 off, bits 0-4 first scan line
    uint8_t cursorEnd = 0;         // CRTC 0x0B: bits 0-4 last scan line, bits 5-6 skew
    uint8_t crtcIndex = 0;
    uint8_t mode = 0;              // BIOS video mode
    // DAC port state
    uint8_t dacWriteIndex = 0, dacReadIndex = 0, dacWriteComponent = 0, dacReadComponent = 0;
    Rgb6 dacLatch = {};
    bool dacStateRead = false;     // what 0x3C7 reads: the last index written was the read index
    // Input status polling: what the last read of 0x3DA answered, and when.
    uint8_t lastStatus = 0;
    Ticks lastStatusTime = 0;
    uint32_t changeCount = 0;      // bumped on every DAC or attribute-palette change
};

VgaState& Vga();

// Mode 3's screen: 80x25 cells (the CRTC's cursor location counts them),
// 16 scan lines each (maximum scan line register 15).
constexpr int kTextCells = 80 * 25;
constexpr int kCellScanLines = 16;

// The decoded bits the picture depends on.
inline bool VgaBlinkEnabled(const VgaState& v) { return (v.attrModeControl & kAttrBlinkBit) != 0; }
inline bool VgaCursorVisible(const VgaState& v) { return (v.cursorStart & kCursorOff) == 0; }
// The cursor's first and last scan line in its cell, the last clipped to
// the cell; false when it shows none: turned off, placed off the screen, or
// a first line below the last (which a VGA shows as no cursor).
inline bool VgaCursorLines(const VgaState& v, int& first, int& last) {
    first = v.cursorStart & kCursorLineMask;
    last = v.cursorEnd & kCursorLineMask;
    if (last > kCellScanLines - 1) last = kCellScanLines - 1;
    return VgaCursorVisible(v) && v.cursorOffset < kTextCells && first <= last;
}

// Maps the ports.
void VgaPowerOn();
void VgaSetMode3();  // what INT 10h AX=0003h does to the adapter
// The same on any adapter state (a front-end's own screen): blank light-grey
// text, the default DAC and attribute palette, mode control, the cursor.
void Mode3Defaults(VgaState& v);

// Frame timing: mode 3 shows 70 frames a second (17,045.5 PIT clocks each),
// each beginning with the vertical retrace.
constexpr uint32_t kFrameHz = 70;
Ticks NextFrameStart(Ticks now);
bool InVerticalRetrace(Ticks now);
// The number of the frame scanned out at `now`, counted from power-on (the
// blinks of cursor and characters count these frames).
uint64_t FrameNumber(Ticks now);
// When frame number `frame` begins.
Ticks FrameStartTime(uint64_t frame);

// Both blinks come from the adapter's frame counter. The cursor changes
// phase every 8 frames (on 8, off 8: 4.4 Hz at 70 frames a second), the
// blinking characters every 16 (shown 16, hidden 16: 2.2 Hz).
constexpr uint64_t kFramesPerCursorPhase = 8;
constexpr uint64_t kFramesPerBlinkPhase = 16;
// True in the frames where the cursor (when it is on) shows.
constexpr bool CursorPhaseOn(uint64_t frame) { return (frame / kFramesPerCursorPhase) % 2 == 0; }
// True in the frames where cells with attribute bit 7 hide their foreground
// (when the attribute controller has blinking on).
constexpr bool BlinkPhaseHides(uint64_t frame) { return (frame / kFramesPerBlinkPhase) % 2 == 1; }

// The mode-3 default DAC contents: the 64 EGA colours in entries 0-63,
// black above.
const Rgb6* DefaultDacTable();
// The attribute controller's palette in mode 3: text colours 0-15 on DAC
// entries 0-5, 20, 7, 56-63.
const uint8_t* Mode3AttributePalette();

}  // namespace pc
