// The emulated PC's core: PIT channel 0 and IRQ 0 delivery with the
// interrupt flag and the PIC, the BIOS clock routine, the port bus, the exit
// hook chain.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/interrupts.h"
#include "platform/pc/bios_data.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/vga.h"
#include "platform/ports.h"
#include "platform/program_end.h"

namespace {

std::vector<pc::Ticks> interruptTimes;
int eoiCount = 0;

void CountingRoutine() {
    interruptTimes.push_back(pc::Now());
    PortWrite(0x20, 0x20);
}

void ForgetfulRoutine() { interruptTimes.push_back(pc::Now()); }  // never acknowledges

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::PowerOn(pc::ClockMode::Virtual);
        pc::SetVirtualDeadline(pc::kPitHz * 600);
        interruptTimes.clear();
        eoiCount = 0;
    }
};

void SetDivisor(uint16_t divisor) {
    PortWrite(0x43, 0x36);
    PortWrite(0x40, static_cast<uint8_t>(divisor));
    PortWrite(0x40, static_cast<uint8_t>(divisor >> 8));
}

TEST_F(MachineTest, UnmappedPortReadsFFAndIgnoresWrites) {
    PortWrite(0x2F8, 0x12);
    EXPECT_EQ(PortRead(0x2F8), 0xFF);
    EXPECT_EQ(PortRead(0x1234), 0xFF);
}

TEST_F(MachineTest, BiosClockCountsAtPowerOnRate) {
    // Divisor 0 counts 65536: 18.2 ticks a second.
    pc::AdvanceClock(pc::kPitHz * 10);
    EXPECT_EQ(pc::Bios().tickCount, pc::kPitHz * 10 / 65536);
}

TEST_F(MachineTest, InterruptsComeAtTheProgrammedDivisorEachAtItsTime) {
    SetInterruptVector(kTimerVector, CountingRoutine);
    pc::Ticks start = pc::Now();
    SetDivisor(23861);
    pc::AdvanceClock(23861 * 5);
    ASSERT_EQ(interruptTimes.size(), 5u);
    // The count starts as the divisor's last byte is written, after the
    // bus time of the writes before it (two I/O cycles, 1.6 PIT clocks).
    EXPECT_EQ(interruptTimes[0], start + 1 + 23861);
    for (size_t i = 1; i < interruptTimes.size(); ++i) EXPECT_EQ(interruptTimes[i], interruptTimes[0] + 23861 * i);
}

// Each port access takes a bus cycle of 0.657 us on either clock. On the
// host's, a burst of accesses runs the machine ahead of the host (the host
// does them far faster), and machine time never falls behind the host's.
TEST_F(MachineTest, PortAccessesTakeBusTimeOnBothClocks) {
    constexpr int kReads = 10000;                     // 6.57 ms of bus time
    const double busTicks = kReads * 0.657e-6 * pc::kPitHz;
    pc::Ticks start = pc::Now();
    for (int i = 0; i < kReads; ++i) (void)PortRead(0x2F8);
    EXPECT_NEAR(static_cast<double>(pc::Now() - start), busTicks, 2);

    pc::PowerOn(pc::ClockMode::Host);
    auto hostStart = std::chrono::steady_clock::now();
    auto hostTicks = [&] {
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - hostStart);
        return static_cast<double>(ns.count()) * pc::kPitHz / 1e9;
    };
    start = pc::Now();
    for (int i = 0; i < kReads; ++i) (void)PortRead(0x2F8);
    double machine = static_cast<double>(pc::Now() - start);
    EXPECT_GE(machine, busTicks - 2);  // at least the bus time, however fast the host
    for (int round = 0; round < 20; ++round) {
        double host = hostTicks();
        (void)PortRead(0x2F8);
        EXPECT_GE(static_cast<double>(pc::Now()), host) << "round " << round;
        pc::AdvanceClock(pc::MsToTicks(1));
    }
    pc::PowerOn(pc::ClockMode::Virtual);
}

TEST_F(MachineTest, DivisorZeroCounts65536) {
    SetInterruptVector(kTimerVector, CountingRoutine);
    pc::Ticks start = pc::Now();
    SetDivisor(0);
    pc::AdvanceClock(65536 * 2);
    ASSERT_EQ(interruptTimes.size(), 2u);
    EXPECT_EQ(interruptTimes[1] - interruptTimes[0], 65536u);
    EXPECT_EQ(interruptTimes[0] - start, 1 + 65536u);  // after the bus time of the writes, as above
}

TEST_F(MachineTest, DisabledInterruptsAreHeldAndOnlyOneRequestLatches) {
    SetInterruptVector(kTimerVector, CountingRoutine);
    SetDivisor(1000);
    DisableInterrupts();
    pc::AdvanceClock(5500);  // five edges while the flag is clear
    EXPECT_TRUE(interruptTimes.empty());
    pc::Ticks enabledAt = pc::Now();
    EnableInterrupts();
    ASSERT_EQ(interruptTimes.size(), 1u);  // the PIC holds one request
    EXPECT_EQ(interruptTimes[0], enabledAt);
    pc::AdvanceClock(1000);
    EXPECT_EQ(interruptTimes.size(), 2u);
}

TEST_F(MachineTest, WithoutEndOfInterruptNoFurtherTimerInterrupt) {
    SetInterruptVector(kTimerVector, ForgetfulRoutine);
    SetDivisor(1000);
    pc::AdvanceClock(10000);
    EXPECT_EQ(interruptTimes.size(), 1u);
    PortWrite(0x20, 0x20);  // late acknowledgement: the latched request follows
    EXPECT_EQ(interruptTimes.size(), 2u);
}

bool flagInsideRoutine = true;
void FlagProbe() {
    flagInsideRoutine = false;
    // Re-entering is impossible: a nested delivery would run this again.
    interruptTimes.push_back(pc::Now());
    pc::AdvanceClock(5000);  // an interrupt routine's wait returns at once
    PortWrite(0x20, 0x20);
}

TEST_F(MachineTest, RoutineRunsToCompletionWithoutNesting) {
    SetInterruptVector(kTimerVector, FlagProbe);
    SetDivisor(1000);
    pc::AdvanceClock(1500);
    EXPECT_EQ(interruptTimes.size(), 1u);
}

int chained = 0;
void Chained() { ++chained; }
void Chainer() { ChainInterrupt(Chained); PortWrite(0x20, 0x20); }

TEST_F(MachineTest, ChainInterruptCallsTheRoutineAndBiosIsOriginalVector8) {
    EXPECT_EQ(GetInterruptVector(kTimerVector), &pc::BiosClockInterrupt);
    chained = 0;
    SetInterruptVector(kTimerVector, Chainer);
    SetDivisor(1000);
    pc::AdvanceClock(3000);
    EXPECT_EQ(chained, 3);
}

// --- program end ---

std::vector<std::string> hookOrder;
ExitProc savedA = nullptr;
void HookA() { hookOrder.push_back("A"); }
void HookB() {
    hookOrder.push_back("B");
    ExitHook = savedA;  // chains on
}

struct Ended {
    int code;
    std::string report;
};
[[noreturn]] void ThrowingExit(uint8_t code, const char* report) { throw Ended{code, report}; }

TEST_F(MachineTest, TerminateRunsHooksLastInstalledFirstThenExits) {
    hookOrder.clear();
    ExitHook = HookA;
    savedA = ExitHook;
    ExitHook = HookB;
    pc::SetExitHandler(ThrowingExit);
    try {
        Terminate(7);
        FAIL() << "Terminate returned";
    } catch (const Ended& e) {
        EXPECT_EQ(e.code, 7);
        EXPECT_EQ(e.report, "");
    }
    EXPECT_EQ(hookOrder, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(ExitHook, nullptr);
    pc::SetExitHandler(nullptr);
}

TEST_F(MachineTest, RunErrorWritesTheReportAfterTheHooks) {
    hookOrder.clear();
    ExitHook = HookA;
    pc::SetExitHandler(ThrowingExit);
    try {
        RunError(5, "TextCreate");
    } catch (const Ended& e) {
        EXPECT_EQ(e.code, 5);
        EXPECT_EQ(e.report, "Runtime error 005 at TextCreate.\r\n");
    }
    EXPECT_EQ(hookOrder, (std::vector<std::string>{"A"}));
    pc::SetExitHandler(nullptr);
}

}  // namespace

// --- host clock: what a wait wakes for ---

namespace {

int wakeups = 0;
bool settled = false;  // the display wants no frame
bool CountingWait(pc::Ticks span) {
    ++wakeups;
    struct timespec ts{static_cast<time_t>(span / pc::kPitHz),
                       static_cast<long>((span % pc::kPitHz) * 1000000000ull / pc::kPitHz)};
    nanosleep(&ts, nullptr);
    return false;
}
// A display that wants every frame while it is not settled.
pc::Ticks DisplayWake() { return settled ? pc::kNoEvent : pc::NextFrameStart(pc::Now()); }

// Counts the passes of a 200 ms wait loop: each pass that does not sleep
// until something can change is a spin.
int WakeupsDuring200Ms(bool displaySettled, bool keyReleasedUnread = false) {
    pc::PowerOn(pc::ClockMode::Host);
    pc::HostHooks hooks;
    hooks.waitInput = CountingWait;
    hooks.displayWake = DisplayWake;
    pc::SetHostHooks(hooks);
    settled = displaySettled;
    if (keyReleasedUnread) {
        // A key whose break code falls due while nobody reads port 0x60.
        const uint8_t make[] = {0x1E};
        pc::KeyDown(pc::Keystroke{'a', 0x1E}, make, 1);
        pc::KeyUp(make, 1);  // held behind the unread press
        struct timespec ts{0, 150 * 1000000L};
        nanosleep(&ts, nullptr);
    }
    int passes = 0;
    pc::Ticks deadline = pc::Now() + pc::MsToTicks(200);
    while (pc::Now() < deadline) {
        pc::WaitUntil(deadline);
        ++passes;
    }
    pc::SetHostHooks(pc::HostHooks{});
    return passes;
}

TEST(HostClockWait, WakesForFramesOnlyWhileTheScreenIsChanging) {
    // 200 ms hold 14 display frames and 3 or 4 BIOS clock interrupts.
    EXPECT_GE(WakeupsDuring200Ms(false), 14);
    EXPECT_LE(WakeupsDuring200Ms(true), 6);
    pc::PowerOn(pc::ClockMode::Virtual);
}

TEST(HostClockWait, AKeyReleasedWhileNobodyReadsDoesNotSpinTheWait) {
    EXPECT_LE(WakeupsDuring200Ms(true, true), 6);
    pc::PowerOn(pc::ClockMode::Virtual);
}

}  // namespace
