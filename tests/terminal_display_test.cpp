// The frame pump: a terminal that cannot keep up gets no queue of frames;
// the unsent tail goes first, frames meanwhile are dropped, and the next
// frame shows the screen as it is then.
#include <gtest/gtest.h>

#include <string>

#include "frontends/terminal/display.h"
#include "tests/terminal_screen_model.h"
#include "tests/vga_bits.h"

namespace {

// A terminal that takes `budget` bytes and then would block.
struct SlowTerminal {
    size_t budget = SIZE_MAX;
    bool broken = false;
    int calls = 0;
    std::string received;
};

long Write(const char* data, size_t size, void* context) {
    auto* t = static_cast<SlowTerminal*>(context);
    ++t->calls;
    if (t->broken) return -1;
    size_t n = size < t->budget ? size : t->budget;
    t->budget -= n;
    t->received.append(data, n);
    return static_cast<long>(n);
}

class DisplayPump : public testing::Test {
protected:
    static pc::VgaState vga;
    term::Display display;
    SlowTerminal terminal;

    void SetUp() override {
        vga = pc::VgaState{};
        for (int i = 0; i < 16; ++i) vga.attrPalette[i] = static_cast<uint8_t>(i);
        for (int i = 0; i < 16; ++i)
            vga.dac[i] = pc::Rgb6{static_cast<uint8_t>(i * 4), static_cast<uint8_t>(63 - i * 4), 20};
        for (int c = 0; c < term::kCells; ++c) SetCell(c, 'a' + c % 26, static_cast<uint8_t>(c % 128));
        test::SetCursorShown(vga, true);
        display.writer = Write;
        display.writerContext = &terminal;
    }
    void SetCell(int cell, uint8_t ch, uint8_t attr) {
        vga.text[2 * cell] = ch;
        vga.text[2 * cell + 1] = attr;
    }
    void ExpectTerminalShowsScreen() {
        ScreenModel model;
        model.Feed(terminal.received);
        for (int cell = 0; cell < term::kCells; ++cell)
            ASSERT_EQ(model.cells[cell / 80][cell % 80].glyph, static_cast<char32_t>(vga.text[2 * cell]))
                << "cell " << cell;
    }
};
pc::VgaState DisplayPump::vga;

TEST_F(DisplayPump, FastTerminalGetsEveryFrame) {
    term::DisplayPresent(display, vga, false);
    SetCell(5, 'Q', 0x0F);
    term::DisplayPresent(display, vga, false);
    EXPECT_EQ(display.framesSent, 2);
    EXPECT_EQ(display.framesDropped, 0);
    EXPECT_FALSE(term::DisplayBusy(display));
    ExpectTerminalShowsScreen();
}

TEST_F(DisplayPump, BlockedTerminalDropsFramesAndCatchesUpWithTheCurrentScreen) {
    terminal.budget = 1000;  // the first frame (the whole screen) does not fit
    term::DisplayPresent(display, vga, false);
    ASSERT_TRUE(term::DisplayBusy(display));
    EXPECT_EQ(terminal.received.size(), 1000u);
    size_t tail = display.pending.size() - display.pendingSent;

    // Two frames while it is blocked: nothing is rendered or queued.
    SetCell(100, 'X', 0x1F);
    term::DisplayPresent(display, vga, false);
    SetCell(100, 'Y', 0x2F);
    SetCell(1999, 'Z', 0x3F);
    term::DisplayPresent(display, vga, false);
    EXPECT_EQ(display.framesDropped, 2);
    EXPECT_TRUE(display.frameDropped);
    EXPECT_EQ(display.pending.size() - display.pendingSent, tail);
    EXPECT_EQ(terminal.received.size(), 1000u);

    // The terminal drains: the old tail goes out first, then one frame of
    // the screen as it is now.
    terminal.budget = SIZE_MAX;
    EXPECT_TRUE(term::DisplayFlush(display));
    term::DisplayPresent(display, vga, false);
    EXPECT_FALSE(term::DisplayBusy(display));
    EXPECT_EQ(display.framesSent, 2);
    ExpectTerminalShowsScreen();
}

TEST_F(DisplayPump, PartialWritesAddUpToTheFrame) {
    terminal.budget = 300;
    term::DisplayPresent(display, vga, false);
    while (term::DisplayBusy(display)) {
        terminal.budget = 300;
        term::DisplayFlush(display);
    }
    ExpectTerminalShowsScreen();
}

TEST_F(DisplayPump, GoneTerminalIsLeftAlone) {
    terminal.broken = true;
    term::DisplayPresent(display, vga, false);
    EXPECT_TRUE(display.dead);
    int calls = terminal.calls;
    term::DisplayPresent(display, vga, false);
    term::DisplaySendExtra(display, "\a", 1);
    EXPECT_EQ(terminal.calls, calls);
}

TEST_F(DisplayPump, ResizeRedrawsOnceLargeEnough) {
    term::DisplayPresent(display, vga, false);
    term::DisplaySetSize(display, 70, 30);
    term::DisplayPresent(display, vga, false);
    EXPECT_NE(terminal.received.find("(now 70x30)"), std::string::npos);
    size_t before = terminal.received.size();
    term::DisplayPresent(display, vga, false);  // still small: the notice stays, nothing is sent
    EXPECT_EQ(terminal.received.size(), before);

    term::DisplaySetSize(display, 100, 30);
    terminal.received.clear();
    term::DisplayPresent(display, vga, false);
    EXPECT_EQ(terminal.received.rfind("\x1b[2J"), terminal.received.find("\x1b[2J"));
    EXPECT_NE(terminal.received.find("\x1b[2J"), std::string::npos);
    ScreenModel model;
    model.Feed(terminal.received);
    EXPECT_EQ(model.glyphsWritten, term::kCells);
    ExpectTerminalShowsScreen();
}

// A frame that cannot go out while the tail is pending says so: the
// presenter keeps its rows due.
TEST_F(DisplayPump, AFrameThatCannotGoOutIsRefused) {
    terminal.budget = 1000;
    EXPECT_TRUE(term::DisplayPresent(display, vga, false));
    SetCell(3, 'Q', 0x0F);
    EXPECT_FALSE(term::DisplayPresent(display, vga, false, 0, 0));
    terminal.budget = SIZE_MAX;
    EXPECT_TRUE(term::DisplayPresent(display, vga, false, 0, 0));
    ExpectTerminalShowsScreen();
}

}  // namespace
