// The screen renderer: what it sends for a change, the colours it takes
// from the DAC through the attribute palette, blink, cursor and the notice
// for a small terminal. A small terminal model reads the output back.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "text/cp437.h"
#include "frontends/terminal/screen_render.h"
#include "tests/terminal_screen_model.h"
#include "tests/vga_bits.h"

namespace {

// Mode 3's attribute palette: text colours onto DAC entries 0-5, 20, 7, 56-63.
constexpr uint8_t kMode3Palette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// A DAC component's 8-bit level by bit replication, as the window's
// picture shows it too.
ModelRgb Expected(pc::Rgb6 e) {
    auto s = [](int v) { return v << 2 | v >> 4; };
    return ModelRgb{s(e.r), s(e.g), s(e.b)};
}

std::string Sgr(pc::Rgb6 fg, pc::Rgb6 bg) {
    ModelRgb f = Expected(fg), b = Expected(bg);
    char text[64];
    std::snprintf(text, sizeof text, "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm", f.r, f.g, f.b, b.r, b.g, b.b);
    return text;
}

class Render : public testing::Test {
protected:
    static pc::VgaState vga;  // 32 KiB of text memory: not on the stack
    term::ScreenShadow shadow;
    ScreenModel model;

    void SetUp() override {
        vga = pc::VgaState{};
        for (int i = 0; i < 256; ++i)
            vga.dac[i] = pc::Rgb6{static_cast<uint8_t>(i % 64), static_cast<uint8_t>((i * 7) % 64),
                                  static_cast<uint8_t>((i * 13) % 64)};
        for (int i = 0; i < 16; ++i) vga.attrPalette[i] = kMode3Palette[i];
        test::SetBlink(vga, true);
        test::SetCursorShown(vga, true);
        vga.cursorOffset = 0;
        for (int c = 0; c < term::kCells; ++c) SetCell(c, ' ', 0x07);
    }
    void SetCell(int cell, uint8_t ch, uint8_t attr) {
        vga.text[2 * cell] = ch;
        vga.text[2 * cell + 1] = attr;
    }
    std::string Frame(bool blinkOff = false) {
        std::string out;
        term::RenderScreen(shadow, vga, blinkOff, out);
        model.Feed(out);
        return out;
    }
    // The model shows every cell as the VGA would: glyph, and each colour
    // that the glyph shows.
    void ExpectModelMatches(bool blinkOff = false) {
        for (int cell = 0; cell < term::kCells; ++cell) {
            uint8_t ch = vga.text[2 * cell], attr = vga.text[2 * cell + 1];
            int fgIndex = attr & 15, bgIndex = pc::VgaBlinkEnabled(vga) ? (attr >> 4) & 7 : attr >> 4;
            ModelRgb fg = Expected(vga.dac[vga.attrPalette[fgIndex]]);
            ModelRgb bg = Expected(vga.dac[vga.attrPalette[bgIndex]]);
            if (pc::VgaBlinkEnabled(vga) && (attr & 0x80) && blinkOff) fg = bg;
            const ModelCell& m = model.cells[cell / 80][cell % 80];
            char32_t glyph = ch == 0 ? U' ' : text::kCp437ToUnicode[ch];
            ASSERT_EQ(m.glyph, glyph) << "cell " << cell;
            if (ch != 0 && ch != ' ' && ch != 0xFF) {
                ASSERT_EQ(m.fg, fg) << "fg of cell " << cell;
            }
            if (ch != 0xDB) {
                ASSERT_EQ(m.bg, bg) << "bg of cell " << cell;
            }
        }
        EXPECT_EQ(model.unknownSequences, 0);
        if (pc::VgaCursorVisible(vga)) {
            EXPECT_EQ(model.row * 80 + model.column, vga.cursorOffset);
            EXPECT_TRUE(model.cursorVisible);
        } else {
            EXPECT_FALSE(model.cursorVisible);
        }
    }
};
pc::VgaState Render::vga;

TEST_F(Render, FirstFrameDrawsTheWholeScreen) {
    SetCell(0, 0x01, 0x1E);
    SetCell(1999, 0xB0, 0x4F);
    Frame();
    EXPECT_EQ(model.glyphsWritten, term::kCells);
    ExpectModelMatches();
}

TEST_F(Render, OnlyTheChangedCellIsSent) {
    Frame();
    SetCell(2 * 80 + 10, 'X', 0x1E);  // yellow on blue, row 3 column 11
    std::string out = Frame();
    pc::Rgb6 yellow = vga.dac[vga.attrPalette[14]], blue = vga.dac[vga.attrPalette[1]];
    EXPECT_EQ(out, "\x1b[?25l\x1b[3;11H" + Sgr(yellow, blue) + "X\x1b[H\x1b[?25h");
    ExpectModelMatches();
}

TEST_F(Render, NothingChangedSendsNothing) {
    Frame();
    EXPECT_EQ(Frame(), "");
}

TEST_F(Render, NeighbouringCellsNeedNoMoveAndNoRepeatedColours) {
    Frame();
    for (int c = 0; c < 5; ++c) SetCell(80 + c, 'a' + c, 0x2F);
    std::string out = Frame();
    EXPECT_EQ(out.find("\x1b[2H"), out.rfind("\x1b[2H"));  // a single move
    EXPECT_EQ(out.find("38;2"), out.rfind("38;2"));        // a single colour change
    EXPECT_NE(out.find("abcde"), std::string::npos);
    ExpectModelMatches();
}

TEST_F(Render, ColoursComeFromTheDacThroughTheAttributePalette) {
    // Colour 6 is brown: DAC entry 20, not entry 6.
    SetCell(0, 'B', 0x06);
    vga.dac[20] = pc::Rgb6{42, 21, 0};
    vga.dac[6] = pc::Rgb6{1, 2, 3};
    Frame();
    EXPECT_EQ(model.cells[0][0].fg, (ModelRgb{170, 85, 0}));
    ExpectModelMatches();
}

TEST_F(Render, DacChangeRedrawsTheCellsShowingThatColour) {
    SetCell(0, '#', 0x0E);      // foreground 14: redrawn
    SetCell(1, ' ', 0x0E);      // a blank shows no foreground: not redrawn
    SetCell(2, 'x', 0xE0);      // background 14 without blink: redrawn
    SetCell(3, 0xDB, 0x01);     // full block, other colours: not redrawn
    SetCell(500, 0xDB, 0x0E);   // full block in 14: redrawn
    test::SetBlink(vga, false);
    Frame();
    int before = model.glyphsWritten;
    vga.dac[vga.attrPalette[14]] = pc::Rgb6{10, 20, 30};
    Frame();
    EXPECT_EQ(model.glyphsWritten - before, 3);
    ExpectModelMatches();
}

TEST_F(Render, FadeOfAllEntriesStaysExact) {
    std::mt19937 rng(7);
    for (int c = 0; c < term::kCells; ++c) SetCell(c, static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng() & 0x7F));
    const pc::VgaState original = vga;
    for (int step = 0; step <= 63; step += 9) {
        for (int i = 0; i < 256; ++i) {
            vga.dac[i].r = static_cast<uint8_t>(original.dac[i].r * step / 63);
            vga.dac[i].g = static_cast<uint8_t>(original.dac[i].g * step / 63);
            vga.dac[i].b = static_cast<uint8_t>(original.dac[i].b * step / 63);
        }
        Frame();
        ExpectModelMatches();
    }
}

TEST_F(Render, RandomChangesKeepTheTerminalInStep) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 40; ++round) {
        int changes = static_cast<int>(rng() % 50);
        for (int i = 0; i < changes; ++i)
            SetCell(static_cast<int>(rng() % term::kCells), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()));
        if (rng() % 4 == 0) vga.dac[rng() % 64] = pc::Rgb6{uint8_t(rng() % 64), uint8_t(rng() % 64), uint8_t(rng() % 64)};
        if (rng() % 8 == 0) vga.attrPalette[rng() % 16] = static_cast<uint8_t>(rng());
        if (rng() % 10 == 0) test::SetBlink(vga, !pc::VgaBlinkEnabled(vga));
        vga.cursorOffset = static_cast<uint16_t>(rng() % term::kCells);
        test::SetCursorShown(vga, rng() % 5 != 0);
        bool blinkOff = rng() % 2;
        Frame(blinkOff);
        ExpectModelMatches(blinkOff);
    }
}

TEST_F(Render, BlinkHidesTheForegroundInTheOffPhase) {
    SetCell(0, 'Z', 0x9E);  // blinking yellow on blue
    Frame(false);
    EXPECT_EQ(model.cells[0][0].fg, Expected(vga.dac[vga.attrPalette[14]]));
    Frame(true);
    EXPECT_EQ(model.cells[0][0].fg, Expected(vga.dac[vga.attrPalette[1]]));
    ExpectModelMatches(true);
    // Blinking off: bit 7 selects a bright background instead.
    test::SetBlink(vga, false);
    Frame(true);
    EXPECT_EQ(model.cells[0][0].fg, Expected(vga.dac[vga.attrPalette[14]]));
    EXPECT_EQ(model.cells[0][0].bg, Expected(vga.dac[vga.attrPalette[9]]));
}

TEST_F(Render, CursorMovesAloneAndHides) {
    Frame();
    vga.cursorOffset = 3 * 80;  // row 4, column 1
    EXPECT_EQ(Frame(), "\x1b[4H");
    test::SetCursorShown(vga, false);
    EXPECT_EQ(Frame(), "\x1b[?25l");
    test::SetCursorShown(vga, true);
    EXPECT_EQ(Frame(), "\x1b[?25h");
}

// Only the rows named are looked at: a change in another row waits until
// its row is named, and a forgotten shadow draws every row whatever is
// named. Each change is drawn once its row is.
struct RowChange {
    const char* name;
    int row;
    void (*change)(pc::VgaState& vga);
};

const RowChange kRowChanges[] = {
    {"character", 24, [](pc::VgaState& v) { v.text[2 * 1999] = 'Q'; }},
    {"attribute", 0, [](pc::VgaState& v) { v.text[2 * 40 + 1] = 0x1E; }},
    {"colour_of_a_glyph", 12, [](pc::VgaState& v) {
         v.text[2 * 960] = 'g';
         v.text[2 * 960 + 1] = 0x0C;
     }},
};

TEST_F(Render, OnlyTheNamedRowsAreDrawn) {
    for (const RowChange& c : kRowChanges) {
        SCOPED_TRACE(c.name);
        SetUp();
        shadow = term::ScreenShadow{};
        model = ScreenModel{};
        Frame();
        c.change(vga);
        int other = c.row == 0 ? 1 : 0;
        std::string out;
        term::RenderScreen(shadow, vga, false, out, other, other);
        EXPECT_EQ(out, "");
        term::RenderScreen(shadow, vga, false, out, c.row, c.row);
        EXPECT_NE(out, "");
        model.Feed(out);
        ExpectModelMatches();
    }
    SetCell(5, 'Z', 0x0F);
    SetCell(1990, 'Y', 0x0F);
    term::InvalidateShadow(shadow);
    std::string out;
    term::RenderScreen(shadow, vga, false, out, 3, 3);
    model.Feed(out);
    ExpectModelMatches();
}

TEST_F(Render, CodePage437AsUnicode) {
    SetCell(0, 0x00, 0x07);
    SetCell(1, 0x01, 0x07);
    SetCell(2, 0xB0, 0x07);
    SetCell(3, 0xFE, 0x07);
    std::string out = Frame();
    EXPECT_EQ(out.find('\0'), std::string::npos);  // code 0 is sent as a blank
    EXPECT_EQ(model.cells[0][0].glyph, U' ');
    EXPECT_NE(out.find("\xe2\x98\xba\xe2\x96\x91\xe2\x96\xa0"), std::string::npos);
    EXPECT_EQ(model.cells[0][1].glyph, U'\u263A');
}

TEST_F(Render, SmallTerminalNoticeThenFullRedraw) {
    Frame();
    std::string notice;
    term::RenderSizeMessage(shadow, 60, 20, notice);
    const std::string text = "Please make this terminal at least 80x25 (now 60x20)";
    EXPECT_NE(notice.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(notice.find("\x1b[10;5H" + text), std::string::npos);  // centred: (60-52)/2+1, (20-1)/2+1
    std::string again;
    term::RenderSizeMessage(shadow, 60, 20, again);
    EXPECT_EQ(again, "");
    term::RenderSizeMessage(shadow, 30, 5, again);  // narrower than the text: cut, never wrapped
    EXPECT_NE(again.find("\x1b[3H" + text.substr(0, 30)), std::string::npos);
    EXPECT_EQ(again.find(text.substr(0, 31)), std::string::npos);

    model.Feed(again);
    std::string out = Frame();
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    ExpectModelMatches();
}

TEST(DacScale, SixBitsToEightByBitReplication) {
    EXPECT_EQ(term::DacToRgb8({0, 63, 32}), (term::Rgb8{0, 255, 130}));
    EXPECT_EQ(term::DacToRgb8({1, 31, 42}), (term::Rgb8{4, 125, 170}));
    // Where replication and rounding part: 11 -> 44 (not 45), 48 -> 195 (not 194).
    EXPECT_EQ(term::DacToRgb8({11, 48, 21}), (term::Rgb8{44, 195, 85}));
}

}  // namespace
