#include "frontends/ansi/art_picture.h"

#include <algorithm>
#include <cstring>

#include "frontends/picture/picture.h"
#include "platform/pc/vga.h"

namespace ansi {
namespace {

static_assert(kPictureWidth == picture::kWidth && kDotRowsPerRow == picture::kCellHeight &&
              kColumns == picture::kColumns);

// A frame of the blink's shown and hidden phase.
constexpr uint64_t kBlinkShownFrame = 0;
constexpr uint64_t kBlinkHiddenFrame = pc::kFramesPerBlinkPhase;

}  // namespace

void DrawArtRows(const Art& art, int firstRow, int count, uint8_t* rgba, bool blinkHidden) {
    // An adapter of our own in mode 3, a screenful of the art at a time.
    static pc::VgaState vga;
    static std::vector<uint8_t> frame(picture::kFrameBytes);
    pc::Mode3Defaults(vga);
    vga.cursorStart |= pc::kCursorOff;
    if (art.iceColours) vga.attrModeControl &= static_cast<uint8_t>(~pc::kAttrBlinkBit);
    const uint64_t when = blinkHidden ? kBlinkHiddenFrame : kBlinkShownFrame;
    for (int done = 0; done < count;) {
        const int screen = std::min(picture::kRows, count - done);
        const int from = firstRow + done;
        for (int y = 0; y < screen; ++y) {
            uint8_t* out = vga.text + y * kRowBytes;
            if (from + y >= 0 && from + y < art.rows) {
                std::memcpy(out, art.cells.data() + static_cast<size_t>(from + y) * kRowBytes, kRowBytes);
            } else {
                for (int x = 0; x < kRowBytes; x += kCellBytes) {
                    out[x] = kBlank;
                    out[x + 1] = kDefaultAttribute;
                }
            }
        }
        picture::RenderPictureRows(vga, when, 0, screen - 1, frame.data());
        std::memcpy(rgba + static_cast<size_t>(done) * kPictureBytesPerRow, frame.data(),
                    static_cast<size_t>(screen) * kPictureBytesPerRow);
        done += screen;
    }
}

std::vector<uint8_t> DrawArt(const Art& art) {
    std::vector<uint8_t> rgba(static_cast<size_t>(art.rows) * kPictureBytesPerRow);
    DrawArtRows(art, 0, art.rows, rgba.data());
    return rgba;
}

}  // namespace ansi
