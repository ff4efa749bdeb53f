// The window's CPU scaling: whole-number enlargement without blending, the
// smooth fit blending only across block edges, every output dot the
// two-step blend of its four source dots, and only the rows and columns a
// change reads drawn again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontends/window/scaler.h"
#include "tests/case_print.h"

namespace {

using window::MakeTaps;
using window::Tap;

TEST(WindowScalerTest, AWholeNumberScaleMakesBlocksWithoutBlending) {
    std::vector<Tap> taps = MakeTaps(4, 3, 12, false);
    ASSERT_EQ(taps.size(), 12u);
    for (int x = 0; x < 12; ++x) {
        EXPECT_EQ(taps[x].a, x / 3) << x;
        EXPECT_EQ(taps[x].weight, 0) << x;
    }
}

TEST(WindowScalerTest, TheSmoothFitBlendsOnlyWhereTwoBlocksMeet) {
    // 720 dots doubled to 1440, fitted into 1067: most output dots fall
    // inside one block and take its dot alone.
    std::vector<Tap> taps = MakeTaps(720, 2, 1067, true);
    int blended = 0;
    for (const Tap& t : taps) {
        EXPECT_LE(t.b - t.a, 1);
        if (t.a != t.b && t.weight != 0) ++blended;
        EXPECT_GE(t.a, 0);
        EXPECT_LT(t.b, 720);
    }
    EXPECT_GT(blended, 0);
    EXPECT_LT(blended, 1067 / 2);
    // The ends take the ends.
    EXPECT_EQ(taps.front().a, 0);
    EXPECT_EQ(taps.back().b, 719);
}

TEST(WindowScalerTest, ScaledRowsCarryTheColoursInTheSurfacesFormat) {
    // Two dots, red then blue, doubled: XRGB8888 (red at bit 16).
    const uint8_t rgba[] = {255, 0, 0, 255, 0, 0, 255, 255};
    std::vector<Tap> columns = MakeTaps(2, 2, 4, false), rows = MakeTaps(1, 2, 2, false);
    std::vector<uint32_t> out(8, 0);
    window::ScaleArea(rgba, 2, columns, rows, window::Area{0, 1, 0, 3}, reinterpret_cast<uint8_t*>(out.data()), 16,
                      window::PixelFormat{16, 8, 0});
    const std::vector<uint32_t> expected = {0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF,
                                            0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF};
    EXPECT_EQ(out, expected);
    // Halfway between the two: the blend.
    std::vector<Tap> half = {Tap{0, 1, window::kTapScale / 2}};
    uint32_t mixed = 0;
    window::ScaleArea(rgba, 2, half, MakeTaps(1, 1, 1, false), window::Area{0, 0, 0, 0},
                      reinterpret_cast<uint8_t*>(&mixed), 4, window::PixelFormat{16, 8, 0});
    EXPECT_EQ(mixed, 0x800080u);
}

TEST(WindowScalerTest, OnlyTheRowsThatReadAChangedRowAreDrawnAgain) {
    std::vector<Tap> rows = MakeTaps(400, 2, 800, false);
    int first = 0, last = 0;
    ASSERT_TRUE(window::TapsReading(rows, 16, 31, first, last));  // the second text row
    EXPECT_EQ(first, 32);
    EXPECT_EQ(last, 63);
    std::vector<Tap> smooth = MakeTaps(400, 3, 1080, true);
    ASSERT_TRUE(window::TapsReading(smooth, 16, 31, first, last));
    EXPECT_LE(first, 16 * 1080 / 400);
    EXPECT_GE(last, 32 * 1080 / 400 - 1);
}

struct ReadingCase {
    const char* name;
    int sources, prescale, outputs;
    bool smooth;
    int firstSource, lastSource;
};
void PrintTo(const ReadingCase& c, std::ostream* os) {
    test::PrintFields(os, "case", c.name, "sources", c.firstSource, "to", c.lastSource);
}

class TapsReadingTable : public testing::TestWithParam<ReadingCase> {};

// Exactly the outputs with a tap on a changed source dot, no more.
TEST_P(TapsReadingTable, NamesExactlyTheOutputsThatReadTheSources) {
    const ReadingCase& c = GetParam();
    std::vector<Tap> taps = MakeTaps(c.sources, c.prescale, c.outputs, c.smooth);
    int first = 0, last = 0;
    bool any = window::TapsReading(taps, c.firstSource, c.lastSource, first, last);
    int reading = 0;
    for (int x = 0; x < c.outputs; ++x) {
        const Tap& t = taps[x];
        bool reads = (t.a >= c.firstSource && t.a <= c.lastSource) || (t.b >= c.firstSource && t.b <= c.lastSource);
        reading += reads;
        EXPECT_EQ(reads, any && x >= first && x <= last) << x;
    }
    EXPECT_EQ(any, reading > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scaler, TapsReadingTable,
    testing::Values(
        // The cursor's cell at column 40 (dots 360-368), 720 dots doubled and
        // fitted into 1067: its columns and the blended one on each side.
        ReadingCase{"cursorCell", 720, 2, 1067, true, 360, 368},
        ReadingCase{"firstDot", 720, 2, 1067, true, 0, 0},
        ReadingCase{"lastDot", 720, 2, 1067, true, 719, 719},
        ReadingCase{"everything", 720, 2, 1067, true, 0, 719},
        ReadingCase{"textRowTripledFitted", 400, 3, 1080, true, 16, 31},
        ReadingCase{"textRowDoubled", 400, 2, 800, false, 16, 31},
        ReadingCase{"shrunk", 720, 1, 500, true, 100, 101},
        ReadingCase{"beyondTheFrame", 720, 2, 1067, true, 720, 800},
        ReadingCase{"emptyRange", 720, 2, 1067, true, 30, 29}),
    [](const testing::TestParamInfo<ReadingCase>& i) { return std::string(i.param.name); });

// What a bilinear sampler gives, one component and one dot at a time: the
// column tap's blend in each of the row tap's two source rows, then the
// row tap's blend of those, each rounded to 8 bits.
uint32_t ReferenceDot(const std::vector<uint8_t>& rgba, int width, const Tap& tx, const Tap& ty,
                      window::PixelFormat f) {
    auto blend = [](uint32_t p, uint32_t q, uint32_t w) {
        return (p * (window::kTapScale - w) + q * w + window::kTapScale / 2) / window::kTapScale;
    };
    auto at = [&](int x, int y, int k) { return uint32_t{rgba[(static_cast<size_t>(y) * width + x) * 4 + k]}; };
    uint32_t c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = blend(blend(at(tx.a, ty.a, k), at(tx.b, ty.a, k), tx.weight),
                     blend(at(tx.a, ty.b, k), at(tx.b, ty.b, k), tx.weight), ty.weight);
    return c[0] << f.rShift | c[1] << f.gShift | c[2] << f.bShift;
}

struct AreaCase {
    const char* name;
    int sourceW, sourceH;  // the frame
    int prescaleX, prescaleY, outW, outH;
    bool smooth;
    window::Area area;  // of the output; the rest must stay untouched
    window::PixelFormat format;
};
void PrintTo(const AreaCase& c, std::ostream* os) {
    test::PrintFields(os, "case", c.name, "out", c.outW, "x", c.outH);
}

class ScaleAreaTable : public testing::TestWithParam<AreaCase> {};

// Every dot in the area is the sampler's; every dot outside it untouched.
TEST_P(ScaleAreaTable, DrawsTheSamplersDotsInTheAreaAndNothingElse) {
    const AreaCase& c = GetParam();
    std::vector<uint8_t> rgba(static_cast<size_t>(c.sourceW) * c.sourceH * 4);
    uint32_t seed = 12345;
    for (uint8_t& b : rgba) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    std::vector<Tap> columns = MakeTaps(c.sourceW, c.prescaleX, c.outW, c.smooth);
    std::vector<Tap> rows = MakeTaps(c.sourceH, c.prescaleY, c.outH, c.smooth);
    constexpr uint32_t kUntouched = 0xDEADBEEF;
    const int pitchPixels = c.outW + 3;  // a surface row longer than the target's
    std::vector<uint32_t> out(static_cast<size_t>(pitchPixels) * c.outH, kUntouched);
    window::ScaleArea(rgba.data(), c.sourceW, columns, rows, c.area, reinterpret_cast<uint8_t*>(out.data()),
                      pitchPixels * 4, c.format);
    int wrong = 0;
    for (int y = 0; y < c.outH; ++y) {
        for (int x = 0; x < pitchPixels; ++x) {
            bool inside = y >= c.area.firstRow && y <= c.area.lastRow && x >= c.area.firstColumn &&
                          x <= c.area.lastColumn;
            uint32_t expected = inside ? ReferenceDot(rgba, c.sourceW, columns[x], rows[y], c.format) : kUntouched;
            uint32_t got = out[static_cast<size_t>(y) * pitchPixels + x];
            if (got != expected && ++wrong <= 5) ADD_FAILURE() << "dot " << x << "," << y << ": " << std::hex << got
                                                               << " instead of " << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}

constexpr window::PixelFormat kXrgb{16, 8, 0}, kXbgr{0, 8, 16}, kRgbx{24, 16, 8};

INSTANTIATE_TEST_SUITE_P(
    Scaler, ScaleAreaTable,
    testing::Values(
        // The default 4:3 window on a 1080-line display: doubled, then fitted across.
        AreaCase{"fit1067x800", 720, 400, 2, 2, 1067, 800, true, {0, 799, 0, 1066}, kXrgb},
        // A cursor's cell alone, in the same window.
        AreaCase{"cursorCell", 720, 400, 2, 2, 1067, 800, true, {448, 479, 530, 545}, kXrgb},
        // Fitted both ways (tripled, shrunk to 1440x1080), another component order.
        AreaCase{"fit1440x1080", 720, 400, 2, 3, 1440, 1080, true, {0, 1079, 0, 1439}, kXbgr},
        AreaCase{"bandRgbx", 720, 400, 2, 3, 1440, 1080, true, {17, 60, 3, 1000}, kRgbx},
        // Square pixels: whole numbers, no blend at all.
        AreaCase{"square2x", 720, 400, 2, 2, 1440, 800, false, {0, 799, 0, 1439}, kXrgb},
        // Smaller than the picture: fitted down from the dots themselves.
        AreaCase{"shrunk", 720, 400, 1, 1, 500, 300, true, {0, 299, 0, 499}, kXrgb},
        // One output dot; one row; one column.
        AreaCase{"oneDot", 5, 4, 3, 3, 13, 11, true, {5, 5, 7, 7}, kXrgb},
        AreaCase{"oneRow", 5, 4, 3, 3, 13, 11, true, {10, 10, 0, 12}, kXrgb},
        AreaCase{"oneColumn", 5, 4, 3, 3, 13, 11, true, {0, 10, 12, 12}, kXbgr},
        // An empty area draws nothing.
        AreaCase{"empty", 5, 4, 3, 3, 13, 11, true, {4, 3, 0, 12}, kXrgb}),
    [](const testing::TestParamInfo<AreaCase>& i) { return std::string(i.param.name); });

}  // namespace
