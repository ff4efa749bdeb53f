// The sharp scaling of the picture done on the CPU, for a window drawn
// without a GPU: the same two steps as on a GPU (dots enlarged to blocks by
// whole numbers, then a bilinear fit), computed in one pass from the
// 720x400 frame, and only for the output area a change touches.
#pragma once
#include <cstdint>
#include <vector>

#include "frontends/window/layout.h"

namespace window {

// One output column's (or row's) two source dots and the second's weight.
struct Tap {
    int a, b;         // source dot indices
    uint16_t weight;  // of b, out of kTapScale
};
constexpr uint16_t kTapScale = 256;

// The taps of `outputs` output dots fitted from `sources` source dots each
// enlarged `prescale` times (smooth: bilinear over the enlarged dots, as a
// GPU samples a texture; else the nearest).
std::vector<Tap> MakeTaps(int sources, int prescale, int outputs, bool smooth);

struct PixelFormat {
    int rShift, gShift, bShift;  // where each 8-bit component goes in a 32-bit pixel
};

// Output rows and columns of the target, inclusive (0 = its top, left).
struct Area {
    int firstRow, lastRow, firstColumn, lastColumn;
};

// Draws `area` of the target from the RGBA frame into 32-bit `pixels`
// (`pitch` bytes a row, the target's top left at `origin`). Each output dot
// is its column taps' blend in each of its row taps' two source rows, then
// those two blended by the row tap, each blend rounded to 8 bits:
// c = (p * (kTapScale - w) + q * w + kTapScale / 2) / kTapScale.
void ScaleArea(const uint8_t* rgba, int frameWidth, const std::vector<Tap>& columns, const std::vector<Tap>& rows,
               Area area, uint8_t* origin, int pitch, PixelFormat format);

// The outputs (rows or columns) of MakeTaps' `taps` that read source dots
// [firstSource, lastSource]: false when none does.
bool TapsReading(const std::vector<Tap>& taps, int firstSource, int lastSource, int& first, int& last);

}  // namespace window
