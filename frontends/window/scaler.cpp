#include "frontends/window/scaler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace window {

std::vector<Tap> MakeTaps(int sources, int prescale, int outputs, bool smooth) {
    std::vector<Tap> taps(static_cast<size_t>(outputs > 0 ? outputs : 0));
    const int enlarged = sources * prescale;
    for (int x = 0; x < outputs; ++x) {
        Tap& t = taps[static_cast<size_t>(x)];
        if (!smooth) {
            t.a = t.b = x * sources / outputs;
            t.weight = 0;
            continue;
        }
        // The output dot's centre in the enlarged picture, as a bilinear
        // sampler places it; its two neighbours' blocks are the source dots.
        double u = (x + 0.5) * enlarged / outputs - 0.5;
        if (u < 0) u = 0;
        if (u > enlarged - 1) u = enlarged - 1;
        int u0 = static_cast<int>(std::floor(u));
        int u1 = u0 + 1 < enlarged ? u0 + 1 : u0;
        t.a = u0 / prescale;
        t.b = u1 / prescale;
        t.weight = t.a == t.b ? 0 : static_cast<uint16_t>(std::lround((u - u0) * kTapScale));
    }
    return taps;
}

bool TapsReading(const std::vector<Tap>& taps, int firstSource, int lastSource, int& first, int& last) {
    // Both source dots rise with the output (a <= b <= a + 1), so the
    // outputs that read the range are those from the first whose b reaches
    // it to the last whose a has not passed it.
    first = -1;
    last = -1;
    if (firstSource > lastSource) return false;
    auto from = std::partition_point(taps.begin(), taps.end(), [&](const Tap& t) { return t.b < firstSource; });
    auto to = std::partition_point(from, taps.end(), [&](const Tap& t) { return t.a <= lastSource; });
    if (from == to) return false;
    first = static_cast<int>(from - taps.begin());
    last = static_cast<int>(to - taps.begin()) - 1;
    return true;
}

namespace {

// The blends work on whole output pixels: the three 8-bit components sit
// in separate bytes, so the even and the odd bytes are blended apart in one
// multiply each (0x00FF00FF, 0xFF00FF00), every byte with the same
// rounding as by itself (a lane's largest sum, 255 * 256 + 128, fits its 16
// bits); the pixel's unused byte is 0 and stays 0.
constexpr uint32_t kEvenBytes = 0x00FF00FF;
constexpr uint32_t kHalf = (kTapScale / 2) * 0x00010001u;  // kTapScale / 2 in each even byte's lane

inline uint32_t BlendPixels(uint32_t p, uint32_t q, uint32_t weight) {
    const uint32_t keep = kTapScale - weight;
    uint32_t even = ((p & kEvenBytes) * keep + (q & kEvenBytes) * weight + kHalf) >> 8 & kEvenBytes;
    uint32_t odd = (((p >> 8) & kEvenBytes) * keep + ((q >> 8) & kEvenBytes) * weight + kHalf) >> 8 & kEvenBytes;
    return even | odd << 8;
}
static_assert(kTapScale == 256, "BlendPixels divides by shifting 8 bits");

// The line buffers of the two source rows in use, blended across: each
// source row's output columns are made once for all the output rows that
// read it (two or three in a row with the picture doubled or tripled).
struct Lines {
    std::vector<uint32_t> line[2];
    int source[2] = {-1, -1};  // which source row each holds
    int first = 0, last = -1;  // the output columns they hold
};

Lines lines;

// The frame's RGBA dot in the surface's format.
inline uint32_t Packed(const uint8_t* dot, PixelFormat f) {
    return uint32_t{dot[0]} << f.rShift | uint32_t{dot[1]} << f.gShift | uint32_t{dot[2]} << f.bShift;
}

void MakeLine(uint32_t* out, const uint8_t* row, const std::vector<Tap>& columns, int first, int last,
              PixelFormat f) {
    for (int x = first; x <= last; ++x) {
        const Tap& t = columns[static_cast<size_t>(x)];
        uint32_t p = Packed(row + t.a * 4, f);
        out[x - first] = t.weight == 0 ? p : BlendPixels(p, Packed(row + t.b * 4, f), t.weight);
    }
}

// The line of source row `source`, from the buffers or made into one of
// them (not the one holding `keep`'s).
const uint32_t* LineOf(int source, int keep, const uint8_t* rgba, size_t sourcePitch, const std::vector<Tap>& columns,
                       PixelFormat f) {
    for (int i = 0; i < 2; ++i)
        if (lines.source[i] == source) return lines.line[i].data();
    int slot = lines.source[0] == keep ? 1 : 0;
    MakeLine(lines.line[slot].data(), rgba + static_cast<size_t>(source) * sourcePitch, columns, lines.first,
             lines.last, f);
    lines.source[slot] = source;
    return lines.line[slot].data();
}

}  // namespace

void ScaleArea(const uint8_t* rgba, int frameWidth, const std::vector<Tap>& columns, const std::vector<Tap>& rows,
               Area area, uint8_t* origin, int pitch, PixelFormat format) {
    if (area.firstRow > area.lastRow || area.firstColumn > area.lastColumn) return;
    const size_t sourcePitch = static_cast<size_t>(frameWidth) * 4;
    const int width = area.lastColumn - area.firstColumn + 1;
    for (auto& l : lines.line)
        if (l.size() < static_cast<size_t>(width)) l.resize(static_cast<size_t>(width));
    lines.source[0] = lines.source[1] = -1;
    lines.first = area.firstColumn;
    lines.last = area.lastColumn;
    for (int y = area.firstRow; y <= area.lastRow; ++y) {
        const Tap& ty = rows[static_cast<size_t>(y)];
        auto* out = reinterpret_cast<uint32_t*>(origin + static_cast<std::ptrdiff_t>(y) * pitch) + area.firstColumn;
        const uint32_t* a = LineOf(ty.a, -1, rgba, sourcePitch, columns, format);
        if (ty.weight == 0) {
            std::memcpy(out, a, static_cast<size_t>(width) * sizeof *out);
            continue;
        }
        const uint32_t* b = LineOf(ty.b, ty.a, rgba, sourcePitch, columns, format);
        for (int x = 0; x < width; ++x) out[x] = BlendPixels(a[x], b[x], ty.weight);
    }
}

}  // namespace window
