// The keyboard for a front-end that sees presses and releases: make and
// break codes at port 0x60 when they happen, and the typematic repeat of the
// held key (500 ms, then 10.9 a second) into the BIOS buffer.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/ports.h"

namespace {

const uint8_t kMakeA[] = {0x1E};
const uint8_t kMakeB[] = {0x30};
const uint8_t kMakeLeft[] = {0xE0, 0x4B};

class KeyboardKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::PowerOn(pc::ClockMode::Virtual);
        pc::SetVirtualDeadline(pc::kPitHz * 600);
    }
    static std::vector<pc::Keystroke> TakeAll() {
        std::vector<pc::Keystroke> all;
        while (!pc::KeyBufferEmpty()) all.push_back(pc::KeyBufferTake());
        return all;
    }
};

TEST_F(KeyboardKeysTest, TheMakeCodeStaysAtPort60UntilTheReleaseWhenItComes) {
    pc::KeyDown(pc::Keystroke{'a', 0x1E}, kMakeA, 1);
    EXPECT_EQ(PortRead(0x60), 0x1E);
    pc::AdvanceClock(pc::MsToTicks(300));  // far past a terminal's synthetic release
    EXPECT_EQ(PortRead(0x60), 0x1E);
    pc::KeyUp(kMakeA, 1);
    EXPECT_EQ(PortRead(0x60), 0x9E);
    std::vector<pc::Keystroke> keys = TakeAll();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].character, 'a');
    EXPECT_EQ(keys[0].scanCode, 0x1E);
}

TEST_F(KeyboardKeysTest, AGreyKeysReleaseIsItsCodeWithBit7) {
    pc::KeyDown(pc::Keystroke{0, 0x4B}, kMakeLeft, 2);
    EXPECT_EQ(PortRead(0x60), 0x4B);
    pc::KeyUp(kMakeLeft, 2);
    EXPECT_EQ(PortRead(0x60), 0xCB);
}

TEST_F(KeyboardKeysTest, AHeldKeyRepeatsAfter500msAt10Point9ASecondUntilReleased) {
    pc::Ticks start = pc::Now();
    pc::KeyDown(pc::Keystroke{'a', 0x1E}, kMakeA, 1);
    struct Case {
        pc::Ticks at;  // after the press
        size_t keystrokes;
    };
    // Repeats at 500 ms + k * 91.7 ms.
    const Case cases[] = {
        {pc::MsToTicks(499), 1}, {pc::MsToTicks(501), 2}, {pc::MsToTicks(590), 2},
        {pc::MsToTicks(593), 3}, {pc::MsToTicks(1000), 7},
    };
    size_t taken = 0;
    for (const Case& c : cases) {
        pc::AdvanceClock(start + c.at - pc::Now());
        taken += TakeAll().size();
        EXPECT_EQ(taken, c.keystrokes) << "at " << c.at * 1000 / pc::kPitHz << " ms";
    }
    EXPECT_EQ(PortRead(0x60), 0x1E);
    pc::KeyUp(kMakeA, 1);
    pc::AdvanceClock(pc::MsToTicks(1000));
    EXPECT_TRUE(TakeAll().empty());
    EXPECT_EQ(PortRead(0x60), 0x9E);
}

TEST_F(KeyboardKeysTest, TheLastKeyPressedRepeatsAndAnotherKeysReleaseDoesNotStopIt) {
    pc::KeyDown(pc::Keystroke{'a', 0x1E}, kMakeA, 1);
    pc::AdvanceClock(pc::MsToTicks(100));
    pc::KeyDown(pc::Keystroke{'b', 0x30}, kMakeB, 1);
    pc::AdvanceClock(pc::MsToTicks(100));
    pc::KeyUp(kMakeA, 1);
    EXPECT_EQ(PortRead(0x60), 0x9E);
    pc::AdvanceClock(pc::MsToTicks(450));  // 550 ms after b's press
    std::vector<pc::Keystroke> keys = TakeAll();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[2].character, 'b');
    EXPECT_EQ(PortRead(0x60), 0x30);
}

TEST_F(KeyboardKeysTest, ACharacterTypedAfterThePressIsWhatTheRepeatTypes) {
    pc::KeyDown(pc::Keystroke{0, 0}, kMakeA, 1);  // the character comes from text input
    EXPECT_TRUE(pc::KeyBufferEmpty());
    pc::KeyTyped(pc::Keystroke{0x84, 0x1E});       // 'ä' in code page 437
    pc::AdvanceClock(pc::MsToTicks(510));
    std::vector<pc::Keystroke> keys = TakeAll();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].character, 0x84);
}

TEST_F(KeyboardKeysTest, RepeatsIntoAFullBufferAreDropped) {
    pc::KeyDown(pc::Keystroke{'a', 0x1E}, kMakeA, 1);
    pc::AdvanceClock(pc::MsToTicks(5000));
    EXPECT_EQ(TakeAll().size(), static_cast<size_t>(pc::kKeyBufferSlots));
}

TEST_F(KeyboardKeysTest, APollOfPort60WakesAtTheRepeat) {
    pc::KeyDown(pc::Keystroke{'a', 0x1E}, kMakeA, 1);
    EXPECT_EQ(pc::NextKeyboardEvent(), pc::Now() + pc::kTypematicDelay);
    EXPECT_EQ(PortRead(0x60), 0x1E);  // read: the release is not held behind it
    pc::KeyUp(kMakeA, 1);
    EXPECT_EQ(pc::NextKeyboardEvent(), ~pc::Ticks{0});
}

// A quick tap whose press and release reach the machine together: a program
// polling port 0x60 still reads the press before the release, also when the
// same key was read down and up just before.
TEST_F(KeyboardKeysTest, AQuickTapsPressIsReadBeforeItsRelease) {
    for (int tap = 0; tap < 2; ++tap) {
        SCOPED_TRACE(tap);
        pc::KeyDown(pc::Keystroke{'a', 0x1E}, kMakeA, 1);
        pc::KeyUp(kMakeA, 1);
        EXPECT_EQ(PortRead(0x60), 0x1E);
        EXPECT_EQ(PortRead(0x60), 0x9E);
        EXPECT_EQ(PortRead(0x60), 0x9E);
    }
    EXPECT_EQ(TakeAll().size(), 2u);
}

// Nobody reads the port: the release still comes, a little later; a next
// key's press follows the unread one, never in its place.
TEST_F(KeyboardKeysTest, AnUnreadTapsReleaseIsSentAfterAWhileAndTheNextPressAfterIt) {
    pc::KeyDown(pc::Keystroke{'a', 0x1E}, kMakeA, 1);
    pc::KeyUp(kMakeA, 1);
    EXPECT_EQ(pc::KeyboardDataByte(), 0x1E);
    pc::AdvanceClock(pc::kUnreadHold + pc::MsToTicks(10));
    EXPECT_EQ(pc::KeyboardDataByte(), 0x9E);

    pc::KeyDown(pc::Keystroke{'a', 0x1E}, kMakeA, 1);
    pc::KeyUp(kMakeA, 1);
    pc::KeyDown(pc::Keystroke{'b', 0x30}, kMakeB, 1);
    EXPECT_EQ(PortRead(0x60), 0x1E);
    EXPECT_EQ(PortRead(0x60), 0x30);  // a's release gave way at once to b's press
    pc::AdvanceClock(pc::MsToTicks(60));
    EXPECT_EQ(PortRead(0x60), 0x30);  // b is still held
}

// Taps that reach the machine in one go (a window's or a page's events
// taken together, a terminal's typed-ahead keys): a program polling the
// port sees every press in order, each before what came after it.
TEST_F(KeyboardKeysTest, APollingProgramSeesEveryPressOfABurst) {
    const uint8_t makes[] = {0x1E, 0x30, 0x2E, 0x20};  // a b c d
    for (uint8_t make : makes) {
        pc::KeyDown(pc::Keystroke{0, 0}, &make, 1);
        pc::KeyUp(&make, 1);
    }
    std::vector<uint8_t> presses;
    for (int read = 0; read < 12; ++read) {
        uint8_t b = PortRead(0x60);
        if (b < 0x80 && (presses.empty() || presses.back() != b)) presses.push_back(b);
    }
    EXPECT_EQ(presses, std::vector<uint8_t>(std::begin(makes), std::end(makes)));
    EXPECT_EQ(PortRead(0x60), 0xA0);  // d's release, last
}

// More codes than the keyboard holds, read by nobody: the oldest are lost,
// and the port ends on the last key's release.
TEST_F(KeyboardKeysTest, AnOverrunLosesTheOldestCodesAndEndsOnTheLastRelease) {
    for (int i = 0; i < 40; ++i) {
        pc::KeyDown(pc::Keystroke{0, 0}, kMakeA, 1);
        pc::KeyUp(kMakeA, 1);
    }
    pc::KeyDown(pc::Keystroke{0, 0}, kMakeB, 1);
    pc::KeyUp(kMakeB, 1);
    pc::AdvanceClock(pc::MsToTicks(2000));
    EXPECT_EQ(pc::KeyboardDataByte(), 0xB0);
    EXPECT_EQ(pc::NextKeyboardEvent(), pc::kNoEvent);
}

// A key held past its repeats, read by nobody: the release is at the port
// when it comes, however close behind a repeat.
TEST_F(KeyboardKeysTest, AHeldKeysReleaseIsNotHeldBehindAnUnreadRepeat) {
    pc::KeyDown(pc::Keystroke{'a', 0x1E}, kMakeA, 1);
    pc::AdvanceClock(pc::kTypematicDelay + pc::MsToTicks(1));  // a repeat just sent the make again
    pc::KeyUp(kMakeA, 1);
    EXPECT_EQ(pc::KeyboardDataByte(), 0x9E);
}

// On the host's clock keys come in while the program sleeps in a read of
// port 0x60 waiting for it to change (a polling program), taken in by the
// host's wait or at the display's look for input; a busy host may then
// not run the program again for longer than kUnreadHold. A quick tap
// taken in so is still read press first, then its release.
struct HostIntake {
    static bool InWait(pc::Ticks) {  // the host's wait takes the tap in
        if (!pending) return false;
        Tap();
        return true;
    }
    static void AtDisplay() {  // the display's look for input, at the poll's sleep, takes it in
        if (pending && displaysBeforeTap-- == 0) Tap();
    }
    static void Tap() {
        pending = false;
        pc::KeyDown(pc::Keystroke{'a', 0x1E}, kMakeA, 1);
        pc::KeyUp(kMakeA, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(80));  // then runs something else
    }
    static inline bool pending = false;
    static inline int displaysBeforeTap = 0;  // the read's own look at the display comes first
};

TEST(KeyboardOnTheHostClockTest, ATapThatCameWhileAReadSleptIsReadPressFirstHoweverLateTheProgramRunsAgain) {
    static_assert(pc::kUnreadHold < pc::MsToTicks(80));
    struct Case {
        const char* name;
        pc::HostHooks hooks;
    };
    pc::HostHooks inWait, atDisplay;
    inWait.waitInput = HostIntake::InWait;
    atDisplay.display = HostIntake::AtDisplay;
    const Case cases[] = {{"taken in by the wait", inWait}, {"taken in at the display", atDisplay}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc::PowerOn(pc::ClockMode::Host);
        EXPECT_EQ(PortRead(0x60), 0x9C);  // the program's first read: the Enter that started it
        pc::SetHostHooks(c.hooks);
        HostIntake::pending = true;
        HostIntake::displaysBeforeTap = 1;
        EXPECT_EQ(PortRead(0x60), 0x1E);  // the poll sleeps, the tap comes in, the host stalls
        EXPECT_EQ(PortRead(0x60), 0x9E);
        pc::SetHostHooks(pc::HostHooks{});
    }
    pc::PowerOn(pc::ClockMode::Virtual);
}

}  // namespace
