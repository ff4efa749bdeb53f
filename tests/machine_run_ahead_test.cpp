// A waiting machine on the host's clock runs ahead of it by up to
// pc::kRunAhead: a sleep that ends on a 50 Hz timer tick runs the next tick
// with it, machine time is never further ahead than the span, the display
// shows nothing made ahead before the host gets there, and input that comes
// during a sleep is read at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/interrupts.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/vga.h"
#include "platform/ports.h"

namespace {

// The music's 50 Hz tick as its player programs PIT channel 0 (its divisor
// from a 1,193,080 Hz clock): just inside one span of run-ahead.
constexpr uint16_t kMusicDivisor = 1193080 / 50;
static_assert(kMusicDivisor <= pc::kRunAhead);
constexpr uint16_t kPitControl = 0x43, kPitChannel0 = 0x40, kPicCommand = 0x20;
constexpr uint8_t kChannel0SquareWave = 0x36, kEndOfInterrupt = 0x20;
constexpr uint16_t kKeyboardData = 0x60;
constexpr uint8_t kBreakBit = 0x80;
const uint8_t kMakeA[] = {0x1E};

struct Tick {
    pc::Ticks machine;  // the interrupt's time
    pc::Ticks host;     // the host's clock as it ran
};

// Everything the hooks and the timer routine see, reset by each test.
struct Seen {
    std::vector<Tick> ticks;
    int sleeps = 0;
    int sleepsAfterKey = 0;
    // The key comes halfway through the first sleep that fits, once this
    // many ticks ran: (aheadOnly) one that begins with the machine ahead.
    int keyAfterTicks = -1;
    bool keyOnlyWhileAhead = false;
    bool keyGiven = false;
    bool keySleepBeganAhead = false;
    pc::Ticks keyMachine = 0, keyHost = 0;  // the clocks as it came
    bool displayed = false;
    bool displayEarly = false;  // a frame shown before the host reached a tick run ahead
};
Seen seen;

void TickRoutine() {
    seen.ticks.push_back(Tick{pc::Now(), pc::HostTime()});
    PortWrite(kPicCommand, kEndOfInterrupt);
}

void SleepAtLeast(pc::Ticks span) {
    std::this_thread::sleep_for(std::chrono::nanoseconds((span * 1000000000ull + pc::kPitHz - 1) / pc::kPitHz));
}

// The host's wait: sleeps the whole span (never less), or hands in the key
// halfway through it.
bool Wait(pc::Ticks span) {
    ++seen.sleeps;
    if (seen.keyGiven) ++seen.sleepsAfterKey;
    int ticks = static_cast<int>(seen.ticks.size());
    bool ahead = pc::Now() > pc::HostTime();
    // (A host so slow that the machine is never ahead gets the key anyway
    // after 5 s, and the test fails rather than hangs.)
    bool keyDue = !seen.keyGiven && seen.keyAfterTicks >= 0 && ticks >= seen.keyAfterTicks &&
                  (!seen.keyOnlyWhileAhead || ahead || ticks > seen.keyAfterTicks + 250);
    if (!keyDue) {
        SleepAtLeast(span);
        return false;
    }
    SleepAtLeast(span / 2);
    seen.keyGiven = true;
    seen.keySleepBeganAhead = ahead;
    seen.keyMachine = pc::Now();
    seen.keyHost = pc::HostTime();
    pc::KeyDown(pc::Keystroke{'a', 0x1E}, kMakeA, 1);
    return true;
}

void Display() {
    seen.displayed = true;
    pc::Ticks host = pc::HostTime();
    // (A tick run as the bus cycles of the reads put the machine a few
    // clocks ahead is not one run ahead.)
    for (const Tick& t : seen.ticks)
        if (t.machine > host + pc::UsToTicks(100)) seen.displayEarly = true;
}
pc::Ticks EveryFrame() { return pc::NextFrameStart(pc::Now()); }

void StartMachine(bool musicTimer, bool framesWanted) {
    seen = Seen{};
    pc::PowerOn(pc::ClockMode::Host);
    SetInterruptVector(kTimerVector, TickRoutine);
    if (musicTimer) {
        PortWrite(kPitControl, kChannel0SquareWave);
        PortWrite(kPitChannel0, static_cast<uint8_t>(kMusicDivisor & 0xFF));
        PortWrite(kPitChannel0, static_cast<uint8_t>(kMusicDivisor >> 8));
    }
    pc::HostHooks hooks;
    hooks.waitInput = Wait;
    if (framesWanted) {
        hooks.display = Display;
        hooks.displayWake = EveryFrame;
    }
    pc::SetHostHooks(hooks);
}

void StopMachine() {
    pc::SetHostHooks(pc::HostHooks{});
    pc::PowerOn(pc::ClockMode::Virtual);
}

// The program waits as at the title's prompt: polling port 0x60, whose read
// sleeps until something can change.
void PollKeyboardForTicks(size_t ticks) {
    while (seen.ticks.size() < ticks) (void)PortRead(kKeyboardData);
}

TEST(MachineRunAhead, EachSleepRunsTwoTicksOfTheMusicsTimer) {
    StartMachine(true, false);
    constexpr size_t kTicks = 40;  // 0.8 s
    PollKeyboardForTicks(kTicks);
    size_t ran = seen.ticks.size();
    // Each sleep ends on a tick or later and runs the one after it as well
    // (late wakes only run more ticks at once): the first sleep, then one
    // for every two ticks.
    EXPECT_LE(seen.sleeps, static_cast<int>(ran / 2) + 1) << ran << " ticks";
    EXPECT_GT(seen.sleeps, 0);
    for (size_t i = 0; i < ran; ++i) {
        const Tick& t = seen.ticks[i];
        EXPECT_LE(t.machine, t.host + pc::kRunAhead) << "tick " << i << " ran too far ahead";
        // Each at its own time (a host stalled for a second loses some).
        if (i > 0) {
            EXPECT_EQ((t.machine - seen.ticks[i - 1].machine) % kMusicDivisor, 0u) << "tick " << i;
        }
    }
    StopMachine();
}

// A short delay's end is run at once, not slept for; a long one sleeps,
// and ends with the host's clock within the span of the machine's.
TEST(MachineRunAhead, AWaitEndingWithinTheSpanDoesNotSleep) {
    StartMachine(false, false);  // the power-on timer: its first tick 55 ms away
    pc::Ticks start = pc::Now();
    pc::AdvanceClock(pc::MsToTicks(5));
    EXPECT_EQ(seen.sleeps, 0);
    EXPECT_GE(pc::Now(), start + pc::MsToTicks(5));
    EXPECT_LE(pc::Now(), pc::HostTime() + pc::kRunAhead);
    pc::AdvanceClock(pc::MsToTicks(500));
    EXPECT_GE(seen.sleeps, 1);
    EXPECT_GE(pc::HostTime() + pc::kRunAhead, pc::Now());
    EXPECT_GE(pc::Now(), start + pc::MsToTicks(505));
    StopMachine();
}

// With a display that wants every frame, frames are still woken for on the
// host's clock, and no frame is shown before the host reached the time of
// a tick that ran ahead.
TEST(MachineRunAhead, TheDisplayShowsNothingMadeAheadBeforeItsTime) {
    StartMachine(true, true);
    PollKeyboardForTicks(20);
    EXPECT_TRUE(seen.displayed);
    EXPECT_FALSE(seen.displayEarly);
    for (const Tick& t : seen.ticks) EXPECT_LE(t.machine, t.host + pc::kRunAhead);
    StopMachine();
}

// A key that comes halfway through a sleep ends it: the program's poll of
// port 0x60 reads its press with no sleep after it, at a machine time not
// before the key came on either clock, and never more than the span ahead.
TEST(MachineRunAhead, AKeyThatComesDuringASleepIsReadAtOnce) {
    struct Case {
        const char* name;
        bool musicTimer;
        bool whileAhead;
    };
    const Case cases[] = {
        {"the machine ahead of the host as the sleep began", true, true},
        {"the machine at the host's time (no tick near)", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartMachine(c.musicTimer, false);
        seen.keyAfterTicks = c.musicTimer ? 4 : 0;
        seen.keyOnlyWhileAhead = c.whileAhead;
        uint8_t read = kBreakBit;
        while ((read = PortRead(kKeyboardData)) & kBreakBit) {
        }
        EXPECT_EQ(read, kMakeA[0]);
        ASSERT_TRUE(seen.keyGiven);
        if (c.whileAhead) {
            EXPECT_TRUE(seen.keySleepBeganAhead);
        }
        EXPECT_EQ(seen.sleepsAfterKey, 0);
        EXPECT_GE(pc::Now(), std::max(seen.keyMachine, seen.keyHost));
        EXPECT_LE(pc::Now(), pc::HostTime() + pc::kRunAhead);
        StopMachine();
    }
}

}  // namespace
