// The VGA picture: the font's coverage, the cells' dots, the ninth column,
// colours through the attribute palette and the DAC, blink and cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frontends/picture/font.h"
#include "frontends/picture/picture.h"
#include "platform/pc/machine.h"
#include "platform/pc/vga.h"
#include "platform/ports.h"

namespace {

using picture::kCellHeight;
using picture::kCellWidth;

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

// Mode 3's colours through its default palette and DAC, 6 bits made 8 by
// bit replication: 0 -> 0, 21 -> 85, 42 -> 170, 63 -> 255.
const Rgb kBlack{0, 0, 0}, kBlue{0, 0, 170}, kBrown{170, 85, 0}, kLightGrey{170, 170, 170};
const Rgb kLightBlue{85, 85, 255}, kYellow{255, 255, 85}, kWhite{255, 255, 255};

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::PowerOn(pc::ClockMode::Virtual);  // mode 3: blank grey-on-black screen
        frame.assign(picture::kFrameBytes, 0);
    }
    void Put(int row, int column, uint8_t character, uint8_t attr) {
        pc::Vga().text[2 * (row * 80 + column)] = character;
        pc::Vga().text[2 * (row * 80 + column) + 1] = attr;
    }
    void Render(uint64_t frameNumber = 0) { picture::RenderPicture(pc::Vga(), frameNumber, frame.data()); }
    Rgb Dot(int x, int y) const {
        const uint8_t* p = &frame[(static_cast<size_t>(y) * picture::kWidth + x) * 4];
        EXPECT_EQ(p[3], 255) << "alpha at " << x << "," << y;
        return Rgb{p[0], p[1], p[2]};
    }
    // Dot (x, y) of the cell at row, column.
    Rgb CellDot(int row, int column, int x, int y) const { return Dot(column * kCellWidth + x, row * kCellHeight + y); }
    // The scan lines of the cell at row, column whose every dot is `c`.
    std::vector<int> LinesAll(int row, int column, Rgb c) const {
        std::vector<int> lines;
        for (int y = 0; y < kCellHeight; ++y) {
            bool all = true;
            for (int x = 0; x < kCellWidth; ++x) all = all && CellDot(row, column, x, y) == c;
            if (all) lines.push_back(y);
        }
        return lines;
    }
    void SetModeControl(uint8_t value) {
        PortRead(0x3DA);           // the flip-flop to "index"
        PortWrite(0x3C0, 0x30);    // register 0x10, PAS set
        PortWrite(0x3C0, value);
    }
    void SetCursorLines(uint8_t start, uint8_t end) {
        PortWrite(0x3D4, 0x0A);
        PortWrite(0x3D5, start);
        PortWrite(0x3D4, 0x0B);
        PortWrite(0x3D5, end);
    }
    void SetCursorCell(uint16_t cell) {
        PortWrite(0x3D4, 0x0E);
        PortWrite(0x3D5, static_cast<uint8_t>(cell >> 8));
        PortWrite(0x3D4, 0x0F);
        PortWrite(0x3D5, static_cast<uint8_t>(cell));
    }
    std::vector<uint8_t> frame;
};

TEST(PictureFontTest, EveryCodeHasAGlyphAndOnlyTheBlanksAreBlank) {
    for (int code = 0; code < 256; ++code) {
        bool blank = true;
        for (int y = 0; y < 16; ++y) blank = blank && picture::kFont[code][y] == 0;
        bool shouldBeBlank = code == 0 || code == 32 || code == 255;
        EXPECT_EQ(blank, shouldBeBlank) << "code " << code;
    }
}

TEST(PictureFontTest, GlyphsHaveTheVgaShapes) {
    // Rows of the VGA's character ROM, top first.
    struct Case {
        uint8_t code;
        uint8_t rows[16];
    };
    const Case cases[] = {
        {'A', {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00}},
        {0xC4, {0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},  // single horizontal line
        {0xB3, {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18}},
        {0xCD, {0, 0, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0}},  // double horizontal line
        {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0xDC, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // lower half block
        {0xB0, {0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44}},
    };
    for (const Case& c : cases)
        for (int y = 0; y < 16; ++y) EXPECT_EQ(picture::kFont[c.code][y], c.rows[y]) << "code " << int(c.code) << " row " << y;
}

TEST_F(PictureTest, ALetterShowsItsGlyphRowsInItsColoursWithABackgroundNinthColumn) {
    Put(3, 5, 'A', 0x1E);  // yellow on blue
    Render();
    const uint8_t rowsOfA[16] = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(CellDot(3, 5, x, y), (rowsOfA[y] & (0x80 >> x)) ? kYellow : kBlue) << x << "," << y;
        EXPECT_EQ(CellDot(3, 5, 8, y), kBlue) << "ninth dot, line " << y;
    }
    // The neighbours are mode 3's blank grey-on-black cells.
    EXPECT_EQ(LinesAll(3, 4, kBlack).size(), 16u);
    EXPECT_EQ(LinesAll(3, 6, kBlack).size(), 16u);
}

TEST_F(PictureTest, TheNinthDotRepeatsTheEighthOnlyForLineGraphicsCodesWithLineGraphicsOn) {
    struct Case {
        uint8_t code;
        uint8_t modeControl;
        bool ninthLitOnLine7;
    };
    const Case cases[] = {
        {0xC4, 0x0C, true},   // horizontal line, line graphics on (mode 3)
        {0xC4, 0x08, false},  // line graphics off
        {0xB3, 0x0C, false},  // vertical line: outside 0xC0-0xDF
        {0xDB, 0x0C, true},   // full block joins its neighbour
        {0xB0, 0x0C, false},  // light shade: outside the range
        {'A', 0x0C, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << int(c.code) << " mode control " << int(c.modeControl));
        SetUp();
        SetModeControl(c.modeControl);
        Put(0, 0, c.code, 0x4F);  // white on red
        Render();
        const Rgb kRed{170, 0, 0};
        EXPECT_EQ(CellDot(0, 0, 8, 7), c.ninthLitOnLine7 ? kWhite : kRed);
        // The eighth dot is the glyph's own, whatever the mode.
        EXPECT_EQ(CellDot(0, 0, 7, 7), (picture::kFont[c.code][7] & 1) ? kWhite : kRed);
    }
}

TEST_F(PictureTest, ADacChangeShowsInTheNextFrame) {
    Put(0, 0, 0xDB, 0x07);  // a full block in light grey (DAC entry 7)
    Render();
    EXPECT_EQ(CellDot(0, 0, 3, 3), kLightGrey);
    PortWrite(0x3C8, 7);
    PortWrite(0x3C9, 63);
    PortWrite(0x3C9, 32);
    PortWrite(0x3C9, 1);
    Render(1);
    EXPECT_EQ(CellDot(0, 0, 3, 3), (Rgb{255, 130, 4}));
    // The attribute palette routes colour 6 to DAC entry 20 (brown), not 6.
    Put(0, 1, 0xDB, 0x06);
    PortWrite(0x3C8, 6);
    for (int i = 0; i < 3; ++i) PortWrite(0x3C9, 63);
    Render(2);
    EXPECT_EQ(CellDot(0, 1, 0, 0), kBrown);
}

TEST_F(PictureTest, TheSixBitToEightBitRuleIsBitReplication) {
    for (int v = 0; v < 64; ++v) EXPECT_EQ(picture::Dac6To8(static_cast<uint8_t>(v)), (v << 2) | (v >> 4)) << v;
    EXPECT_EQ(picture::Dac6To8(63), 255);
    EXPECT_EQ(picture::Dac6To8(0), 0);
}

TEST_F(PictureTest, BlinkHidesTheForegroundEvery16FramesAndLimitsBackgroundsToColours0To7) {
    Put(1, 1, 0xDB, 0x9E);  // blink, yellow block on (light) blue
    struct Case {
        uint64_t frame;
        Rgb shown;
    };
    const Case cases[] = {{0, kYellow}, {15, kYellow}, {16, kBlue}, {31, kBlue}, {32, kYellow}, {48, kBlue}};
    for (const Case& c : cases) {
        Render(c.frame);
        EXPECT_EQ(CellDot(1, 1, 2, 2), c.shown) << "frame " << c.frame;
        EXPECT_EQ(CellDot(1, 1, 8, 2), c.shown) << "ninth dot of the block, frame " << c.frame;
    }
    Put(1, 2, ' ', 0x9E);
    Render(16);
    EXPECT_EQ(CellDot(1, 2, 0, 0), kBlue) << "background colour 9 shows as 1 while blink is on";
}

TEST_F(PictureTest, WithBlinkOffBit7GivesTheBrightBackgroundsAndNothingBlinks) {
    SetModeControl(0x04);
    Put(1, 1, 'A', 0x9E);
    for (uint64_t f : {0, 16, 17, 31}) {
        Render(f);
        EXPECT_EQ(CellDot(1, 1, 3, 7), kYellow) << "frame " << f;  // the A's crossbar
        EXPECT_EQ(CellDot(1, 1, 0, 0), kLightBlue) << "frame " << f;
    }
}

TEST_F(PictureTest, TheCursorFillsItsScanLinesAcrossNineDotsAndBlinksEvery8Frames) {
    Put(2, 10, 'A', 0x1E);
    SetCursorCell(2 * 80 + 10);
    // Mode 3's cursor: lines 13 and 14, in the cell's foreground colour.
    Render(0);
    EXPECT_EQ(LinesAll(2, 10, kYellow), (std::vector<int>{13, 14}));
    Render(7);
    EXPECT_EQ(LinesAll(2, 10, kYellow), (std::vector<int>{13, 14}));
    Render(8);
    EXPECT_TRUE(LinesAll(2, 10, kYellow).empty());
    Render(15);
    EXPECT_TRUE(LinesAll(2, 10, kYellow).empty());
    Render(16);
    EXPECT_EQ(LinesAll(2, 10, kYellow), (std::vector<int>{13, 14}));

    struct Case {
        uint8_t start, end;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {0x00, 0x0F, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},  // a block
        {0x06, 0x07, {6, 7}},
        {0x0F, 0x0F, {15}},
        {0x2D, 0x0E, {}},  // bit 5: cursor off
        {0x0E, 0x0D, {}},  // start below end: none on a VGA
        {0x0E, 0x1F, {14, 15}},  // the end clipped to the cell
    };
    for (const Case& c : cases) {
        SetCursorLines(c.start, c.end);
        Render(0);
        EXPECT_EQ(LinesAll(2, 10, kYellow), c.lines) << "start " << int(c.start) << " end " << int(c.end);
    }
    // Off the screen: nothing anywhere.
    SetCursorLines(0x00, 0x0F);
    SetCursorCell(2000);
    Render(0);
    EXPECT_TRUE(LinesAll(2, 10, kYellow).empty());
}

TEST_F(PictureTest, FramesFollowTheVgaRetraceAt70Hz) {
    EXPECT_EQ(picture::FrameAt(0), 0u);
    pc::Ticks f1 = pc::NextFrameStart(0);
    EXPECT_EQ(picture::FrameAt(f1 - 1), 0u);
    EXPECT_EQ(picture::FrameAt(f1), 1u);
    pc::Ticks tenSeconds = pc::kPitHz * 10;
    EXPECT_EQ(picture::FrameAt(tenSeconds), 700u);
    EXPECT_EQ(picture::FrameAt(pc::NextFrameStart(tenSeconds)), 701u);
}

}  // namespace

namespace {

TEST_F(PictureTest, RenderingSomeRowsDrawsThoseAsTheWholeFrameDoes) {
    Put(5, 1, 'Q', 0x4E);
    Put(6, 2, 0xC4, 0x1F);
    SetCursorCell(6 * 80 + 2);
    std::vector<uint8_t> whole(picture::kFrameBytes), part(picture::kFrameBytes, 0x55);
    picture::RenderPicture(pc::Vga(), 3, whole.data());
    picture::RenderPictureRows(pc::Vga(), 3, 5, 6, part.data());
    const size_t rowBytes = picture::kWidth * 4 * picture::kCellHeight;
    EXPECT_EQ(std::memcmp(&part[5 * rowBytes], &whole[5 * rowBytes], 2 * rowBytes), 0);
    EXPECT_EQ(part[4 * rowBytes - 1], 0x55) << "a row outside the range was drawn";
    EXPECT_EQ(part[7 * rowBytes], 0x55) << "a row outside the range was drawn";
}

}  // namespace
