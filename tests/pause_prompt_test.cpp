// The pause prompt and the key-down probe, through the console's writes and
// the keyboard controller's port, on the virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "app/screen_display.h"
#include "platform/console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "tests/test_machine.h"

namespace {

struct PromptTest : ::testing::Test {
    void SetUp() override { test::PowerOnTestMachine(); }
};

// A terminal's key: pressed, and up again 100 ms later.
constexpr pc::Ticks kTerminalRelease = pc::MsToTicks(100);
const uint8_t kMakeA[] = {0x1E};
void ReleaseA(void*) { pc::KeyUp(kMakeA, 1); }
void PressA(void*) {
    pc::KeyDown({'a', 0x1E}, kMakeA, 1);
    pc::ScheduleInput(pc::Now() + kTerminalRelease, ReleaseA, nullptr);
}

// Samples of the prompt word's attribute over time.
struct Sample { pc::Ticks time; uint8_t attr; };
std::vector<Sample> samples;
int promptRow = 23;
void SampleWord(void*) { samples.push_back({pc::Now(), test::ScreenAttrs(4, promptRow, 1)[0]}); }

// The prompt's waits are timed; its port accesses (the keyboard's data
// port, the console's) add their bus time, well under 0.1 ms in all.
constexpr double kBusTime = static_cast<double>(pc::UsToTicks(100));

double Elapsed(pc::Ticks from) { return static_cast<double>(pc::Now() - from); }
double Ms(uint64_t ms) { return static_cast<double>(pc::MsToTicks(ms)); }

TEST_F(PromptTest, BrightensHoldsForAKeyDimsAndEndsBlack) {
    samples.clear();
    promptRow = 23;
    pc::Ticks start = pc::Now();
    for (int ms = 50; ms < 1500; ms += 100) pc::ScheduleInput(start + pc::MsToTicks(ms), SampleWord, nullptr);
    pc::ScheduleInput(start + pc::MsToTicks(1000), PressA, nullptr);
    PausePrompt(23);
    pc::Ticks end = pc::Now();
    // 150 + 150 ms before the wait, key at 1000 ms, then 150 + 150 ms.
    EXPECT_NEAR(static_cast<double>(end - start), Ms(1000) + 2 * Ms(150), kBusTime);
    std::vector<uint8_t> seen;
    for (const Sample& s : samples)
        if (s.time < end && (seen.empty() || seen.back() != s.attr)) seen.push_back(s.attr);
    // Dark grey, light grey, white; the key; light grey, then dark grey and
    // black at once.
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x08, 0x07, 0x0F, 0x07}));
    EXPECT_EQ(test::ScreenChars(1, 23, 11), ".. pause ..");
    EXPECT_EQ(test::ScreenAttrs(1, 23, 11), std::vector<uint8_t>(11, 0x00));
    EXPECT_EQ(ConsoleCursorColumn(), 1);
    EXPECT_EQ(ConsoleCursorRow(), 24);
    EXPECT_EQ(ConsoleAttribute() & 0x0F, 0);
    EXPECT_TRUE(KeyAvailable());  // the key stays in the buffer
}

TEST_F(PromptTest, KeepsTheBackgroundOfTheCurrentAttribute) {
    SetTextAttribute(0x17);
    pc::ScheduleInput(pc::Now() + pc::MsToTicks(400), PressA, nullptr);
    PausePrompt(24);
    EXPECT_EQ(test::ScreenAttrs(1, 24, 1)[0], 0x10);
}

TEST_F(PromptTest, ReleasedKeysDoNotEndTheWaitAKeyStillDownDoes) {
    // A key pressed long before has been released: the prompt waits.
    PressA(nullptr);
    pc::AdvanceClock(pc::MsToTicks(500));
    EXPECT_FALSE(KeyIsDown());
    pc::Ticks start = pc::Now();
    pc::ScheduleInput(start + pc::MsToTicks(2000), PressA, nullptr);
    PausePrompt(23);
    EXPECT_NEAR(Elapsed(start), Ms(2000 + 300), kBusTime);
    // Step 6 comes 300 ms in. A press at 150 ms is released by then (after
    // 100 ms): the prompt waits for the next press, at 700 ms.
    pc::Ticks s2 = pc::Now();
    pc::ScheduleInput(s2 + pc::MsToTicks(150), PressA, nullptr);
    pc::ScheduleInput(s2 + pc::MsToTicks(700), PressA, nullptr);
    PausePrompt(23);
    EXPECT_NEAR(Elapsed(s2), Ms(700) + 2 * Ms(150), kBusTime);
    // A press at 250 ms is still down at step 6: no wait at all.
    pc::Ticks s3 = pc::Now();
    pc::ScheduleInput(s3 + pc::MsToTicks(250), PressA, nullptr);
    PausePrompt(23);
    EXPECT_NEAR(Elapsed(s3), 4 * Ms(150), kBusTime);
}

TEST_F(PromptTest, KeyIsDownFollowsMakeAndBreakCodes) {
    const uint8_t grey[] = {0xE0, 0x48};
    pc::KeyDown({0, 0x48}, grey, 2);
    EXPECT_TRUE(KeyIsDown());  // last byte 0x48
    pc::KeyUp(grey, 2);
    EXPECT_FALSE(KeyIsDown());  // 0xC8
    const uint8_t shift[] = {0x2A};
    while (KeyAvailable()) GetKey();
    pc::KeyDown({0, 0}, shift, 1);  // Shift alone: no keystroke, still a press
    EXPECT_TRUE(KeyIsDown());
    EXPECT_FALSE(KeyAvailable());
}

}  // namespace
