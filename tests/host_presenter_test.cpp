// The presenter: which character rows a front-end is asked to draw, and
// when the machine must wake for a frame. The VGA's blink facts: the cursor
// changes phase every 8 frames, blinking characters every 16; a colour
// change is every cell's, a blink phase only the blinking cells' rows'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/presenter.h"
#include "platform/pc/machine.h"
#include "platform/pc/vga.h"
#include "tests/case_print.h"
#include "tests/vga_bits.h"

namespace {

constexpr int kNone = -1;

void Put(pc::VgaState& v, int row, int column, uint8_t character, uint8_t attr) {
    v.text[2 * (row * 80 + column)] = character;
    v.text[2 * (row * 80 + column) + 1] = attr;
}

// The mode-3 screen with the cursor at row 7, column 3 (on, lines 13-14).
void Base(pc::VgaState& v) {
    v = pc::VgaState{};
    pc::Mode3Defaults(v);
    v.cursorOffset = 7 * 80 + 3;
}

struct RowsCase {
    const char* name;
    void (*change)(pc::VgaState&);  // from the base screen
    uint64_t beforeFrame, afterFrame;
    bool cursorBlinks;
    int first, last;  // kNone: nothing to draw
};
void PrintTo(const RowsCase& c, std::ostream* os) { test::PrintFields(os, "case", c.name, "first", c.first, "last", c.last); }

class ChangedRowsTable : public testing::TestWithParam<RowsCase> {};

TEST_P(ChangedRowsTable, NameTheRowsThatLookDifferent) {
    const RowsCase& c = GetParam();
    static pc::VgaState v;
    Base(v);
    static host::PictureKey before, after;
    host::MakePictureKey(v, c.beforeFrame, c.cursorBlinks, before);
    if (c.change) c.change(v);
    host::MakePictureKey(v, c.afterFrame, c.cursorBlinks, after);
    int first = 99, last = 99;
    bool changed = host::ChangedRows(before, after, first, last);
    if (c.first == kNone) {
        EXPECT_FALSE(changed) << first << ".." << last;
        return;
    }
    ASSERT_TRUE(changed);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
}

void Nothing(pc::VgaState&) {}

INSTANTIATE_TEST_SUITE_P(
    Presenter, ChangedRowsTable,
    testing::Values(
        RowsCase{"nothing", Nothing, 0, 7, true, kNone, kNone},  // frames 0-7: one cursor phase
        RowsCase{"cursorBlink", Nothing, 0, 8, true, 7, 7},
        RowsCase{"cursorBlinkInTheTerminal", Nothing, 0, 8, false, kNone, kNone},
        RowsCase{"cellAndCursorMoved",
                 [](pc::VgaState& v) {
                     Put(v, 3, 0, 'x', 0x07);
                     v.cursorOffset = 12 * 80;
                 },
                 0, 0, true, 3, 12},
        RowsCase{"cursorMovedInTheTerminal", [](pc::VgaState& v) { v.cursorOffset = 20 * 80 + 1; }, 0, 8, false, 7,
                 20},
        RowsCase{"cursorShape", [](pc::VgaState& v) { v.cursorStart = 0x00; }, 0, 0, true, 7, 7},
        RowsCase{"cursorOff", [](pc::VgaState& v) { test::SetCursorShown(v, false); }, 0, 0, false, 7, 7},
        RowsCase{"colour", [](pc::VgaState& v) { v.dac[1].b ^= 1; }, 0, 0, true, 0, 24},
        RowsCase{"paletteEntry", [](pc::VgaState& v) { v.attrPalette[4] = 9; }, 0, 0, true, 0, 24},
        RowsCase{"colourNoTextColourUses", [](pc::VgaState& v) { v.dac[200].r = 30; }, 0, 0, true, kNone, kNone},
        RowsCase{"blinkPhaseOnlyBlinkingRows",
                 [](pc::VgaState& v) {
                     Put(v, 9, 40, 'b', 0x87);
                     Put(v, 11, 2, 'c', 0x8F);
                 },
                 16, 32, false, 9, 11},
        RowsCase{"blinkPhaseWithoutBlinkingCells", Nothing, 16, 32, false, kNone, kNone},
        RowsCase{"blinkTurnedOff",
                 [](pc::VgaState& v) {
                     Put(v, 9, 40, 'b', 0x87);
                     test::SetBlink(v, false);
                 },
                 16, 16, false, 0, 24}),
    [](const testing::TestParamInfo<RowsCase>& i) { return std::string(i.param.name); });

// A front-end that records what it is asked to draw.
struct Drawn {
    int first, last;
    uint64_t frame;
};
std::vector<Drawn> drawn;
bool busy = false;

bool Record(const pc::VgaState&, uint64_t frame, int first, int last) {
    if (busy) return false;
    drawn.push_back(Drawn{first, last, frame});
    return true;
}

class PresenterRun : public testing::Test {
protected:
    void SetUp() override {
        pc::PowerOn(pc::ClockMode::Virtual);
        pc::Vga().cursorOffset = 7 * 80 + 3;
        drawn.clear();
        busy = false;
    }
    void TearDown() override { host::PresenterStop(); }
    void Start(bool cursorBlinks) {
        host::Screen screen;
        screen.drawRows = Record;
        screen.cursorBlinks = cursorBlinks;
        host::PresenterStart(screen);
    }
    static void At(uint64_t frame) { host::PresentAt(pc::FrameStartTime(frame)); }
};

TEST_F(PresenterRun, DrawsEverythingFirstThenOnlyWhatChanged) {
    Start(true);
    At(0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].first, 0);
    EXPECT_EQ(drawn[0].last, 24);
    for (uint64_t f = 1; f < 8; ++f) At(f);  // one cursor phase: nothing new
    EXPECT_EQ(drawn.size(), 1u);
    At(8);  // the cursor's off phase
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].first, 7);
    EXPECT_EQ(drawn[1].last, 7);
    EXPECT_EQ(drawn[1].frame, 8u);
    Put(pc::Vga(), 20, 5, 'z', 0x1E);
    At(9);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[2].first, 20);
    EXPECT_EQ(drawn[2].last, 20);
    host::PresenterRedraw();  // the front-end lost its picture
    At(10);
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[3].first, 0);
    EXPECT_EQ(drawn[3].last, 24);
}

TEST_F(PresenterRun, ABusyFrontEndGetsEverythingThatChangedMeanwhileLater) {
    Start(false);
    At(0);
    busy = true;
    Put(pc::Vga(), 2, 0, 'a', 0x07);
    At(1);
    Put(pc::Vga(), 14, 0, 'b', 0x07);
    At(2);
    EXPECT_EQ(drawn.size(), 1u);
    busy = false;
    At(3);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].first, 2);
    EXPECT_EQ(drawn[1].last, 14);
}

struct WakeCase {
    const char* name;
    void (*screen)(pc::VgaState&);
    bool cursorBlinks;
    bool changeAfterShown;   // the screen changes after the frame was shown
    int64_t wakeFrame;       // the frame whose start the machine wakes for; -1: none
};
void PrintTo(const WakeCase& c, std::ostream* os) { test::PrintFields(os, "case", c.name, "wakeFrame", c.wakeFrame); }

class PresenterWake : public PresenterRun, public testing::WithParamInterface<WakeCase> {};

// Shown at frame 3; when must the machine wake for the next frame?
TEST_P(PresenterWake, OnlyForAFrameThatShowsSomethingNew) {
    const WakeCase& c = GetParam();
    c.screen(pc::Vga());
    Start(c.cursorBlinks);
    At(3);
    if (c.changeAfterShown) Put(pc::Vga(), 0, 0, '!', 0x07);
    pc::Ticks wake = host::NextPresentTime(pc::FrameStartTime(3) + 5);
    if (c.wakeFrame < 0) {
        EXPECT_EQ(wake, pc::kNoEvent);
    } else {
        EXPECT_EQ(wake, pc::FrameStartTime(static_cast<uint64_t>(c.wakeFrame)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Presenter, PresenterWake,
    testing::Values(WakeCase{"cursorOff", [](pc::VgaState& v) { test::SetCursorShown(v, false); }, true, false, -1},
                    WakeCase{"cursorBlinking", [](pc::VgaState&) {}, true, false, 8},
                    WakeCase{"terminalCursor", [](pc::VgaState&) {}, false, false, -1},
                    WakeCase{"cursorWithoutLines", [](pc::VgaState& v) { v.cursorStart = 0x0F, v.cursorEnd = 0x0E; },
                             true, false, -1},
                    WakeCase{"cursorOffTheScreen", [](pc::VgaState& v) { v.cursorOffset = 2000; }, true, false, -1},
                    WakeCase{"blinkingCell", [](pc::VgaState& v) { Put(v, 4, 4, 'x', 0x8E); }, false, false, 16},
                    WakeCase{"blinkingCellBlinkOff",
                             [](pc::VgaState& v) {
                                 Put(v, 4, 4, 'x', 0x8E);
                                 test::SetBlink(v, false);
                             },
                             false, false, -1},
                    WakeCase{"changedSinceShown", [](pc::VgaState& v) { test::SetCursorShown(v, false); }, true, true,
                             4}),
    [](const testing::TestParamInfo<WakeCase>& i) { return std::string(i.param.name); });

// A front-end that lets a blink wait: the machine wakes that much after the
// phase's frame unless it wakes earlier for something else, where the new
// phase is drawn; a changed screen is still drawn at the next frame.
TEST_F(PresenterRun, ABlinkWaitsForAWakeOnlyAsLongAsTheScreenLets) {
    constexpr pc::Ticks kWait = pc::kPitHz / 50;
    host::Screen screen;
    screen.drawRows = Record;
    screen.blinkWait = kWait;
    host::PresenterStart(screen);
    At(3);
    EXPECT_EQ(host::NextPresentTime(pc::FrameStartTime(3) + 5), pc::FrameStartTime(8) + kWait);
    host::PresentAt(pc::FrameStartTime(8) + kWait / 2);  // a wake for the timer
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].first, 7);
    EXPECT_EQ(drawn[1].frame, 8u);
    EXPECT_EQ(host::NextPresentTime(pc::FrameStartTime(8) + kWait / 2), pc::FrameStartTime(16) + kWait);
    Put(pc::Vga(), 0, 0, '!', 0x07);
    EXPECT_EQ(host::NextPresentTime(pc::FrameStartTime(9) + 5), pc::FrameStartTime(10));
}

TEST_F(PresenterRun, WakesForNothingWhenStopped) {
    Start(true);
    host::PresenterStop();
    EXPECT_EQ(host::NextPresentTime(0), pc::kNoEvent);
    At(0);
    EXPECT_TRUE(drawn.empty());
}

}  // namespace
