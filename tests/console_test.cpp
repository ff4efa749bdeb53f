// The console on the emulated text screen: attributes, control characters,
// wrap and scroll, cursor placement, keyboard reads, Ctrl-Break.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/vga.h"
#include "platform/program_end.h"
#include "platform/video.h"

namespace {

struct ConsoleTest : ::testing::Test {
    void SetUp() override {
        pc::PowerOn(pc::ClockMode::Virtual);
        pc::SetVirtualDeadline(pc::kPitHz * 60);
        ConsoleStartup();
    }
};

uint8_t CharAt(int column, int row) { return TextMemory()[2 * ((row - 1) * 80 + column - 1)]; }
uint8_t AttrAt(int column, int row) { return TextMemory()[2 * ((row - 1) * 80 + column - 1) + 1]; }
std::string RowText(int row, int from, int count) {
    std::string s;
    for (int c = from; c < from + count; ++c) s += static_cast<char>(CharAt(c, row));
    return s;
}

TEST_F(ConsoleTest, StartupTakesTheAttributeUnderTheCursorWithoutBlink) {
    TextMemory()[1] = 0x9E;  // blinking yellow on blue under the cursor at 1,1
    ConsoleStartup();
    EXPECT_EQ(ConsoleAttribute(), 0x1E);
}

TEST_F(ConsoleTest, StartupSwitchesAGraphicsModeToText) {
    pc::Vga().mode = 0x13;
    ConsoleStartup();
    EXPECT_EQ(CurrentVideoMode(), 3);
    pc::Vga().mode = 7;  // monochrome text stays
    ConsoleStartup();
    EXPECT_EQ(CurrentVideoMode(), 7);
}

TEST_F(ConsoleTest, SetTextColorKeepsBackgroundAndHandlesBlink) {
    struct Case { uint8_t before, color, after; };
    const Case cases[] = {
        {0x17, 12, 0x1C},   // background blue kept
        {0x9F, 7, 0x17},    // blink bit cleared
        {0x40, 16 + 14, 0xCE},  // 16 and above: blink with the low four bits
        {0x00, 31, 0x8F},
    };
    for (const Case& c : cases) {
        SetTextAttribute(c.before);
        SetTextColor(c.color);
        EXPECT_EQ(ConsoleAttribute(), c.after) << int(c.color);
    }
}

TEST_F(ConsoleTest, WriteUsesTheCurrentAttributeAndMovesTheCursor) {
    SetTextAttribute(0x4E);
    MoveCursor(10, 5);
    ConsoleWrite("abc");
    EXPECT_EQ(RowText(5, 10, 3), "abc");
    EXPECT_EQ(AttrAt(11, 5), 0x4E);
    EXPECT_EQ(ConsoleCursorColumn(), 13);
    EXPECT_EQ(ConsoleCursorRow(), 5);
    EXPECT_EQ(pc::Vga().cursorOffset, 4 * 80 + 12);  // the hardware cursor follows
}

TEST_F(ConsoleTest, ControlCharacters) {
    MoveCursor(5, 3);
    ConsoleWrite("ab\bX");  // backspace moves left, changes no cell
    EXPECT_EQ(RowText(3, 5, 3), "aX ");
    MoveCursor(1, 3);
    ConsoleWrite('\b');
    EXPECT_EQ(ConsoleCursorColumn(), 1);  // never past column 1
    MoveCursor(7, 3);
    ConsoleWrite("\n");  // line feed alone keeps the column
    EXPECT_EQ(ConsoleCursorColumn(), 7);
    EXPECT_EQ(ConsoleCursorRow(), 4);
    ConsoleWrite("\r");
    EXPECT_EQ(ConsoleCursorColumn(), 1);
    ConsoleWrite("\a");  // the bell writes nothing
    EXPECT_EQ(CharAt(1, 4), ' ');
}

TEST_F(ConsoleTest, WritingColumn80WrapsToTheNextRow) {
    MoveCursor(79, 2);
    ConsoleWrite("xy");
    EXPECT_EQ(ConsoleCursorColumn(), 1);
    EXPECT_EQ(ConsoleCursorRow(), 3);
    ConsoleWrite("z");
    EXPECT_EQ(CharAt(1, 3), 'z');
}

TEST_F(ConsoleTest, LineEndOnTheLastRowScrollsWithTheCurrentAttribute) {
    MoveCursor(1, 1);
    ConsoleWrite("top");
    MoveCursor(1, 2);
    ConsoleWrite("second");
    SetTextAttribute(0x2F);
    MoveCursor(1, 25);
    ConsoleWriteLine("bottom");
    EXPECT_EQ(RowText(1, 1, 6), "second");
    EXPECT_EQ(RowText(24, 1, 6), "bottom");
    EXPECT_EQ(AttrAt(40, 25), 0x2F);
    EXPECT_EQ(ConsoleCursorRow(), 25);
    // Writing into the last cell of the screen scrolls too.
    MoveCursor(80, 25);
    ConsoleWrite("!");
    EXPECT_EQ(CharAt(80, 24), '!');
}

TEST_F(ConsoleTest, MoveCursorIgnoresPlacesOffTheScreen) {
    MoveCursor(3, 4);
    MoveCursor(81, 4);
    MoveCursor(3, 26);
    MoveCursor(0, 1);
    EXPECT_EQ(ConsoleCursorColumn(), 3);
    EXPECT_EQ(ConsoleCursorRow(), 4);
}

TEST_F(ConsoleTest, ClearScreenFillsWithTheAttributeAndHomes) {
    SetTextAttribute(0x1F);
    MoveCursor(20, 20);
    ClearScreen();
    EXPECT_EQ(AttrAt(80, 25), 0x1F);
    EXPECT_EQ(CharAt(80, 25), ' ');
    EXPECT_EQ(ConsoleCursorColumn(), 1);
    EXPECT_EQ(ConsoleCursorRow(), 1);
}

TEST_F(ConsoleTest, ExtendedKeyArrivesAsZeroThenScanCode) {
    const uint8_t make[] = {0xE0, 0x4B};
    pc::KeyDown({0, 0x4B}, make, 2);
    const uint8_t makeA[] = {0x1E};
    pc::KeyDown({'a', 0x1E}, makeA, 1);
    EXPECT_TRUE(KeyAvailable());
    EXPECT_EQ(GetKey(), 0);
    EXPECT_TRUE(KeyAvailable());  // the second half waits
    EXPECT_EQ(GetKey(), 0x4B);
    EXPECT_EQ(GetKey(), 'a');
    EXPECT_FALSE(KeyAvailable());
}

TEST_F(ConsoleTest, KeyBufferHoldsFifteenKeystrokes) {
    const uint8_t make[] = {0x1E};
    for (int i = 0; i < 20; ++i) pc::KeyDown({static_cast<uint8_t>('a' + i), 0x1E}, make, 1);
    std::string got;
    while (KeyAvailable()) got += static_cast<char>(GetKey());
    EXPECT_EQ(got, "abcdefghijklmno");
}

// The host's held keys (a paste of 40) come in as the buffer is found
// empty (its typeAhead hook): every one in order, none lost; and a flush
// (taking keys while any are there, as the editor does) takes the held
// ones too.
std::string heldKeys;
size_t heldNext = 0;
void FeedHeld() {
    static const uint8_t make[1] = {0x1E};
    while (heldNext < heldKeys.size() && pc::KeyBufferRoom() > 0)
        pc::KeyDown({static_cast<uint8_t>(heldKeys[heldNext++]), 0x1E}, make, 1);
}

TEST_F(ConsoleTest, HeldKeysArriveAsTheBufferDrains) {
    heldKeys = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    heldNext = 0;
    pc::HostHooks hooks = pc::GetHostHooks();
    hooks.typeAhead = FeedHeld;
    pc::SetHostHooks(hooks);
    FeedHeld();
    EXPECT_EQ(heldNext, 15u);  // the buffer's fifteen, the rest held
    std::string got;
    for (size_t i = 0; i < heldKeys.size(); ++i) got += static_cast<char>(GetKey());
    EXPECT_EQ(got, heldKeys);
    EXPECT_FALSE(KeyAvailable());

    heldNext = 0;
    FeedHeld();
    int flushed = 0;
    while (KeyAvailable()) {
        (void)GetKey();
        ++flushed;
    }
    EXPECT_EQ(flushed, 40);
    EXPECT_EQ(heldNext, heldKeys.size());
    pc::SetHostHooks(pc::HostHooks{});
}

TEST_F(ConsoleTest, WaitMsWaitsOnTheMachineClock) {
    pc::Ticks start = pc::Now();
    WaitMs(150);
    EXPECT_EQ(pc::Now() - start, pc::MsToTicks(150));
}

TEST_F(ConsoleTest, UpperCaseCharFoldsOnlyAtoZ) {
    // The edges of a-z and of A-Z, and code page 437 letters above 0x7F,
    // which stay as they are.
    const struct {
        uint8_t in, out;
    } kCases[] = {
        {'a', 'A'}, {'m', 'M'}, {'z', 'Z'}, {'`', '`'}, {'{', '{'}, {'A', 'A'}, {'Z', 'Z'}, {'@', '@'},
        {'[', '['}, {'0', '0'}, {0x00, 0x00}, {0x81, 0x81} /* u umlaut */, {0xA0, 0xA0} /* a acute */,
        {0xE1, 0xE1}, {0xFF, 0xFF},
    };
    for (const auto& c : kCases) EXPECT_EQ(UpperCaseChar(c.in), c.out) << "character " << int(c.in);
}

struct Ended { int code; };
[[noreturn]] void ThrowingExit(uint8_t code, const char*) { throw Ended{code}; }

TEST_F(ConsoleTest, CtrlBreakAtTheNextWriteEndsWith255AfterCaretC) {
    const uint8_t make[] = {0x1E};
    pc::KeyDown({'a', 0x1E}, make, 1);
    pc::SetExitHandler(ThrowingExit);
    MoveCursor(1, 10);
    pc::CtrlBreak();
    int code = -1;
    try {
        ConsoleWrite("never");
    } catch (const Ended& e) {
        code = e.code;
    }
    pc::SetExitHandler(nullptr);
    EXPECT_EQ(code, 255);
    EXPECT_EQ(RowText(10, 1, 5), "^C   ");
    EXPECT_EQ(ConsoleCursorRow(), 11);
    EXPECT_TRUE(pc::KeyBufferEmpty());  // the waiting keys are discarded
}

TEST_F(ConsoleTest, CtrlBreakAtAKeyRead) {
    pc::SetExitHandler(ThrowingExit);
    pc::CtrlBreak();
    int code = -1;
    try {
        KeyAvailable();
    } catch (const Ended& e) {
        code = e.code;
    }
    pc::SetExitHandler(nullptr);
    EXPECT_EQ(code, 255);
}

}  // namespace
