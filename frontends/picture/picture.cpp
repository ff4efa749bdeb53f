// The text-mode scan-out of a VGA, cell by cell.
//
// Attribute byte of a cell: bits 0-3 foreground, bits 4-6 background, bit 7
// blink or bright background (attribute mode control bit 3 chooses).
// Attribute mode control (attribute register 0x10):
//   bit 2  line graphics: the ninth dot of codes 0xC0-0xDF repeats the
//          eighth, so horizontal box lines join across cells; every other
//          code's ninth dot is background.
//   bit 3  blink: attribute bit 7 blinks the foreground and backgrounds
//          take colours 0-7 only; clear, bit 7 is the background's bright
//          bit.
// A text colour goes through the attribute palette (6 bits, a DAC index)
// and then the DAC.
// CRTC 0x0A bit 5 turns the cursor off; 0x0A/0x0B bits 0-4 give its first
// and last scan line in the cell. A first line below the last shows no
// cursor on a VGA. The cursor spans all nine dots in the cell's
// foreground colour.
#include "frontends/picture/picture.h"

#include <cstring>

#include "frontends/picture/font.h"

namespace picture {
namespace {

constexpr uint8_t kLineGraphicsBit = 0x04;
constexpr uint8_t kLineGraphicsFirst = 0xC0, kLineGraphicsLast = 0xDF;
constexpr uint8_t kAttrBlinkOrBright = 0x80;
constexpr uint8_t kBackgroundNoBright = 0x07;
constexpr uint8_t kPaletteToDac = 0x3F;
constexpr uint8_t kOpaque = 0xFF;

uint32_t PackRgba(uint8_t r, uint8_t g, uint8_t b) {
    const uint8_t bytes[4] = {r, g, b, kOpaque};
    uint32_t packed;
    std::memcpy(&packed, bytes, sizeof packed);
    return packed;
}

void TextColours(const pc::VgaState& vga, uint32_t colour[16]) {
    for (int i = 0; i < 16; ++i) {
        const pc::Rgb6& e = vga.dac[vga.attrPalette[i] & kPaletteToDac];
        colour[i] = PackRgba(Dac6To8(e.r), Dac6To8(e.g), Dac6To8(e.b));
    }
}

// The cursor's scan lines in this frame: [first, last], or first > last
// when none shows.
void CursorLines(const pc::VgaState& vga, uint64_t frame, int& first, int& last) {
    if (!pc::VgaCursorLines(vga, first, last) || !pc::CursorPhaseOn(frame)) {
        first = 1;
        last = 0;
    }
}

}  // namespace

void RenderPicture(const pc::VgaState& vga, uint64_t frame, uint8_t* rgba) {
    RenderPictureRows(vga, frame, 0, kRows - 1, rgba);
}

void RenderPictureRows(const pc::VgaState& vga, uint64_t frame, int firstRow, int lastRow, uint8_t* rgba) {
    if (firstRow < 0) firstRow = 0;
    if (lastRow > kRows - 1) lastRow = kRows - 1;
    uint32_t colour[16];
    TextColours(vga, colour);
    const bool blink = pc::VgaBlinkEnabled(vga);
    const bool hideBlinking = blink && pc::BlinkPhaseHides(frame);
    const bool lineGraphics = (vga.attrModeControl & kLineGraphicsBit) != 0;
    int cursorFirst, cursorLast;
    CursorLines(vga, frame, cursorFirst, cursorLast);

    uint32_t row[kWidth];
    for (int cellRow = firstRow; cellRow <= lastRow; ++cellRow) {
        const uint8_t* cells = vga.text + 2 * kColumns * cellRow;
        for (int line = 0; line < kCellHeight; ++line) {
            uint32_t* out = row;
            for (int column = 0; column < kColumns; ++column) {
                uint8_t character = cells[2 * column];
                uint8_t attr = cells[2 * column + 1];
                uint8_t fgIndex = attr & 0x0F;
                uint8_t bgIndex = attr >> 4;
                if (blink) bgIndex &= kBackgroundNoBright;
                uint32_t fg = colour[fgIndex], bg = colour[bgIndex];
                if (hideBlinking && (attr & kAttrBlinkOrBright)) fg = bg;
                uint8_t bits = kFont[character][line];
                bool ninth = lineGraphics && character >= kLineGraphicsFirst && character <= kLineGraphicsLast &&
                             (bits & 0x01);
                bool cursor = cellRow * kColumns + column == vga.cursorOffset && line >= cursorFirst &&
                              line <= cursorLast;
                if (cursor) {
                    uint32_t c = colour[fgIndex];
                    for (int x = 0; x < kCellWidth; ++x) out[x] = c;
                } else {
                    for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
                    out[8] = ninth ? fg : bg;
                }
                out += kCellWidth;
            }
            std::memcpy(rgba + (cellRow * kCellHeight + line) * kWidth * kBytesPerPixel, row, sizeof row);
        }
    }
}

}  // namespace picture
