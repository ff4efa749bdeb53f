// The emulated PC's core: one clock, the port bus, interrupt delivery and
// the host hooks that the front-ends plug into.
//
// Time is counted in PIT input clocks (14.31818 MHz / 12 = 1,193,182 Hz). In a
// normal run the clock follows the host's monotonic clock; in tests and
// offline rendering it is a virtual clock that only waits and AdvanceClock
// move.
//
// Everything runs on the main thread. Every platform call first calls Sync(),
// which brings the clock up to date and runs the timer interrupts that are
// due, each at its own time and to completion, while the interrupt flag is
// set. Inside an interrupt the clock stands at the interrupt's time.
#pragma once
#include <cstdint>

namespace pc {

using Ticks = uint64_t;  // PIT input clocks since power-on

// The PIT runs from the PC's 14.31818 MHz crystal divided by 12:
// 1,193,181.67 Hz, counted here as whole clocks a second. 64 bits, so
// products with seconds never overflow.
constexpr uint64_t kPitHz = 1193182;

constexpr Ticks MsToTicks(uint64_t ms) { return ms * kPitHz / 1000; }
constexpr Ticks UsToTicks(uint64_t us) { return us * kPitHz / 1000000; }

// --- clock ---
enum class ClockMode : uint8_t { Host, Virtual };
void SetClockMode(ClockMode mode);
Ticks Now();
// Host clock: the host's time now in machine ticks, without bringing the
// machine up to date (after the program's end, nothing runs any more).
Ticks HostTime();
// Waits `ticks` from now, whatever input comes on the way, running every
// interrupt that falls due. Virtual clock: moves time on; host clock: sleeps.
void AdvanceClock(Ticks ticks);

// Brings the clock up to date and runs due interrupts. Called at the top of
// every platform call.
void Sync();

// The host's pollInput, for a display that takes in input before a frame:
// skipped in the Sync that ends a host wait, whose waitInput looked at the
// input just now (the machine woke and ran only what it woke for).
void PollHostInput();

// Sleeps (host) or jumps (virtual) until `deadline` or until input arrives,
// whichever comes first, running interrupts as they fall due. Returns early
// when an input event was taken in, so the caller can look at its condition
// again. On the host clock it returns early also after running the next
// thing due (an interrupt, the deadline) ahead of the host, see kRunAhead.
void WaitUntil(Ticks deadline);

// How far a waiting machine runs ahead of the host's clock. Each host wake
// costs far more than the little work it does (the kernel's wait, a
// context switch, cold caches), and the music's timer ticks at 50 Hz: a
// wait whose next event (a tick, a short delay's end) is due within this
// span runs it at once instead of sleeping for it, so a sleep that ends on
// one tick runs the next as well and the host wakes half as often. One
// tick's span is all that needs. Being ahead harms nothing the program
// sees: input that comes meanwhile is taken at the machine's time, the
// sound is stamped with machine time (it only gets that much more lead),
// and the display shows what was made ahead when the host's clock gets
// there.
constexpr Ticks kRunAhead = MsToTicks(20);

// A test's guard: on the virtual clock, a wait past this time aborts the
// test instead of hanging. 0 = none.
void SetVirtualDeadline(Ticks deadline);

// Virtual clock: runs `action` when the clock reaches `when` (a test's
// scripted keyboard). A wait that reaches it returns early, as for input.
void ScheduleInput(Ticks when, void (*action)(void*), void* context);

// --- device events ---
// A device whose state changes in time by itself (a timer's output edge, a
// key's break code) tells the core when, through one of these, registered
// by its power-on. Waits sleep until the earliest of them;
// the core names no device.
constexpr Ticks kNoEvent = ~Ticks{0};
struct EventSource {
    // Time of the device's next event, kNoEvent for none.
    Ticks (*next)() = nullptr;
    // Runs with the clock standing at next() and moves next() on. Null for a
    // device that works its state out from the clock when asked: its event
    // only ends a host wait, so a program polling it sees the change.
    void (*reach)() = nullptr;
    // The host stalled: the events up to `time` are lost, as a real PIC
    // loses interrupts it could not deliver. Null: every event runs.
    void (*skipTo)(Ticks time) = nullptr;
};
void AddEventSource(const EventSource& source);

// True when this read of `port` follows a read of the same port with no
// other port access in between: the program is polling it, so the device
// may WaitUntil the next time its answer can change before answering.
bool RepeatedRead(uint16_t port);

// --- port bus ---
using PortReader = uint8_t (*)(uint16_t port);
using PortWriter = void (*)(uint16_t port, uint8_t value);
void MapPorts(uint16_t first, uint16_t last, PortReader reader, PortWriter writer);

// Port access log for tests: every PortRead/PortWrite with its time.
struct PortAccess {
    Ticks time;
    uint16_t port;
    uint8_t value;
    bool write;
};
void SetPortLog(void (*log)(const PortAccess&));

// The bus itself, without the Sync that PortRead/PortWrite do first.
uint8_t BusRead(uint16_t port);
void BusWrite(uint16_t port, uint8_t value);

// True while a hardware interrupt routine runs.
bool InInterrupt();

// --- host hooks (front-ends) ---
struct HostHooks {
    // Waits up to `timeoutTicks` of host time for input; takes in what came.
    // Returns true when an input event was taken in.
    bool (*waitInput)(Ticks timeoutTicks) = nullptr;
    // Takes in pending input without waiting (see PollHostInput).
    void (*pollInput)() = nullptr;
    // The host's display, on the host clock: called at every Sync after the
    // device events (so it must be cheap when no frame began), except while
    // a wait has run the machine ahead and the host's clock is not there
    // yet; the host shows the frames it wants from here.
    void (*display)() = nullptr;
    // The machine time at which the display next wants a frame shown
    // (kNoEvent: not before the screen changes); a host wait sleeps until
    // the host's clock gets there (it never runs ahead to a frame).
    Ticks (*displayWake)() = nullptr;
    // A bell (character 7) was written.
    void (*bell)() = nullptr;
    // The program looked for a key and the BIOS buffer was empty: the host
    // may hand in keys it holds for typing ahead (a paste).
    void (*typeAhead)() = nullptr;
};
void SetHostHooks(const HostHooks& hooks);
const HostHooks& GetHostHooks();

// Steps run by Terminate before the process exits, the last added first
// within each phase: those before the program's exit hooks (the sound's
// stop, so that no other thread runs while the exit hooks change the chip
// and the timer, and none is left running when anything is freed), then
// those after them (the front-ends' goodbyes). Each step runs once.
enum class ShutdownPhase : uint8_t { BeforeExitHooks, AfterExitHooks };
void AddShutdownStep(void (*step)(), ShutdownPhase phase = ShutdownPhase::AfterExitHooks);
void RunShutdownSteps(ShutdownPhase phase);

// Async-signal-safe: asks the machine to end the program through Terminate
// (exit code 128 + signal) at its next platform call, so the exit hooks run.
void RequestTermination(int signal);

// How the process finally ends. The default writes `report` (may be empty)
// to standard output and exits with `code`; tests replace it with one that
// throws, so a program end can be observed. Must not return.
using ExitHandler = void (*)(uint8_t code, const char* report);
void SetExitHandler(ExitHandler handler);
ExitHandler GetExitHandler();

// --- power-on ---
// The board (board.cpp) powers the machine on: the core first, then every
// device and the run time, each resetting what it owns. Tests call it
// between cases. BIOS data, vectors, PIT at divisor 65536, palette.
void PowerOn(ClockMode mode);
// The core's own part: clock at 0 in `mode`, no ports mapped, no event
// sources, no scheduled input, no port log, no virtual deadline.
void CorePowerOn(ClockMode mode);

}  // namespace pc
