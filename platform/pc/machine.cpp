// The machine core: clock, port bus, host hooks, power-on.
#include "platform/pc/machine.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/pc/sound_sink.h"
#include "platform/program_end.h"

namespace pc {
namespace {

constexpr int kPortCount = 0x10000;
constexpr uint16_t kNoPort = 0xFFFF;  // never polled: not a port any device maps
// Catching up after the host stalled (a suspended process): interrupts
// further behind than this are lost, as a real PIC would lose them.
constexpr Ticks kMaxCatchUp = kPitHz;

// Every port access is an I/O cycle on the ISA bus and takes the machine
// this long. The figure is the one the AdLib's programming notes build
// their delays on: 6 reads of the status port make the 3.3 us the chip
// needs after an index write, 35 make the 23 us after a data write, so a
// read is about 23 / 35 = 0.657 us (the 6 reads then take 3.9 us, above the
// 3.3 they stand for). In PIT clocks 0.784, kept in 1/1024ths so that the
// fractions add up exactly.
constexpr int kBusFractionBits = 10;
constexpr uint32_t kBusCycle = 803;  // 1/1024 PIT clocks: 0.7842 clocks, 0.657 us

struct PortHandlers {
    PortReader read = nullptr;
    PortWriter write = nullptr;
};

struct ScheduledInput {
    Ticks when;
    void (*action)(void*);
    void* context;
};

struct Core {
    ClockMode mode = ClockMode::Virtual;
    Ticks now = 0;
    std::chrono::steady_clock::time_point hostStart;
    Ticks hostBase = 0;
    Ticks virtualDeadline = 0;
    // A wait ran the machine ahead of the host to this time: the display
    // shows nothing before the host gets there.
    Ticks aheadUntil = 0;
    // The Sync that ends a host wait runs: its waitInput looked at input.
    bool inputLooked = false;
    uint16_t lastReadPort = kNoPort;
    uint32_t busFraction = 0;  // bus time below a whole PIT clock, in 1/1024ths
    void (*portLog)(const PortAccess&) = nullptr;
    HostHooks hooks;
    // Kept sorted by time: inputs come mostly in time order (a script), so
    // each insert lands at the back and each run takes from the front.
    std::deque<ScheduledInput> inputs;
    std::vector<EventSource> sources;    // registered at power-on
    SoundSink sink;
    ExitHandler exitHandler = nullptr;
};

Core core;
PortHandlers ports[kPortCount];
std::vector<void (*)()> shutdownSteps[2];  // by ShutdownPhase
volatile std::sig_atomic_t pendingSignal = 0;

Ticks HostNow() {
    auto elapsed = std::chrono::steady_clock::now() - core.hostStart;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    return core.hostBase + static_cast<Ticks>(ns) * kPitHz / 1000000000ull;
}

// The processor sat waiting until `when`: the bus was idle, so its next
// cycle starts on that PIT clock, whatever fraction of a clock the last
// access before the wait left. An interrupt routine's accesses then fall at
// the same distances from its interrupt however long the wait was, on the
// host's clock as on the virtual one.
void IdleUntil(Ticks when) {
    core.now = when;
    core.busFraction = 0;
}

// Runs every device event due up to `target` (the timer's interrupts),
// earliest first, each at its own time.
void RunDueEvents(Ticks target) {
    for (;;) {
        const EventSource* due = nullptr;
        Ticks when = kNoEvent;
        for (const EventSource& s : core.sources) {
            if (!s.reach) continue;
            Ticks t = s.next();
            if (t < when) {
                when = t;
                due = &s;
            }
        }
        if (!due || when > target) break;
        if (core.mode == ClockMode::Host && target - when > kMaxCatchUp && due->skipTo) {
            due->skipTo(target);
            continue;
        }
        if (when > core.now) IdleUntil(when);
        due->reach();
    }
}

// Host clock: the earliest time before `deadline` at which a device's
// answer can change.
Ticks NextEvent(Ticks deadline) {
    Ticks next = deadline;
    for (const EventSource& s : core.sources) next = std::min(next, s.next());
    return next;
}

// Host clock: when the display next wants a frame shown.
Ticks NextFrame() { return core.hooks.displayWake ? core.hooks.displayWake() : kNoEvent; }

// Sleeps `span` ticks of host time at least, or until input comes.
void SleepFor(Ticks span) {
    if (core.hooks.waitInput) {
        core.hooks.waitInput(span);
        return;
    }
    std::this_thread::sleep_for(std::chrono::nanoseconds((span * 1000000000ull + kPitHz - 1) / kPitHz));
}

void RunDueInputs() {
    while (!core.inputs.empty() && core.inputs.front().when <= core.now) {
        ScheduledInput in = core.inputs.front();
        core.inputs.pop_front();
        in.action(in.context);
    }
}

void DefaultExit(uint8_t code, const char* report) {
    if (report && *report) {
        size_t n = 0;
        while (report[n]) ++n;
        ssize_t ignored = write(STDOUT_FILENO, report, n);
        (void)ignored;
    }
    std::fflush(stdout);
    _exit(code);
}

}  // namespace

void SetClockMode(ClockMode mode) {
    core.hostBase = core.now;
    core.hostStart = std::chrono::steady_clock::now();
    core.mode = mode;
}

Ticks Now() { return core.now; }

Ticks HostTime() { return HostNow(); }

void Sync() {
    if (InInterrupt()) return;
    if (core.mode == ClockMode::Host) {
        // Machine time never falls behind the host's; after a burst of bus
        // cycles it may run ahead, as a busy interrupt routine ran on a PC,
        // and a wait runs it ahead by up to kRunAhead.
        Ticks host = HostNow();
        Ticks target = std::max(host, core.now);
        RunDueEvents(target);
        if (target > core.now) IdleUntil(target);
        // What the machine did ahead of the host is shown when the host
        // gets there, not early: each frame at its own time.
        if (core.hooks.display && host >= core.aheadUntil) core.hooks.display();
    } else {
        RunDueEvents(core.now);
        RunDueInputs();
    }
    if (pendingSignal != 0) {
        int sig = pendingSignal;
        pendingSignal = 0;
        Terminate(static_cast<uint8_t>(128 + sig));
    }
}

void AdvanceClock(Ticks ticks) {
    Sync();
    if (InInterrupt()) return;  // an interrupt routine never waits
    Ticks deadline = core.now + ticks;
    while (core.now < deadline) WaitUntil(deadline);  // input on the way wakes WaitUntil early
}

void WaitUntil(Ticks deadline) {
    Sync();
    if (InInterrupt()) return;  // an interrupt routine never waits
    if (core.now >= deadline) return;
    if (core.mode == ClockMode::Virtual) {
        Ticks stop = deadline;
        bool input = !core.inputs.empty() && core.inputs.front().when <= stop;
        if (input) stop = core.inputs.front().when;
        if (stop == ~Ticks{0}) {
            std::fprintf(stderr, "virtual clock: waiting for input that no test scheduled\n");
            std::abort();
        }
        if (core.virtualDeadline != 0 && stop > core.virtualDeadline) {
            std::fprintf(stderr, "virtual clock: wait past the test's deadline (%llu)\n",
                         static_cast<unsigned long long>(core.virtualDeadline));
            std::abort();
        }
        RunDueEvents(stop);
        if (stop > core.now) IdleUntil(stop);
        RunDueInputs();
        return;
    }
    // Host clock. What can change the answer within kRunAhead of the host's
    // time is run now, the machine's clock moved on to it; only what lies
    // further away is slept for, until its own time (so a sleep that ends
    // on a timer tick runs the next tick with it). The display's frames
    // are never run ahead: they are slept for on the host's clock, and the
    // picture made ahead waits for them.
    Ticks host = HostNow();
    Ticks event = NextEvent(deadline);
    Ticks frame = NextFrame();
    if (event < frame && event <= host + kRunAhead) {
        if (event > core.now) {
            RunDueEvents(event);
            if (event > core.now) IdleUntil(event);
            core.aheadUntil = event;
        }
    } else {
        Ticks wake = std::min(event, frame);
        if (wake > host) {
            SleepFor(wake - host);
            core.inputLooked = core.hooks.waitInput != nullptr;
        }
    }
    Sync();
    core.inputLooked = false;
}

void PollHostInput() {
    if (core.hooks.pollInput && !core.inputLooked) core.hooks.pollInput();
}

void SetVirtualDeadline(Ticks deadline) { core.virtualDeadline = deadline; }

void ScheduleInput(Ticks when, void (*action)(void*), void* context) {
    // After every input due at the same time or earlier.
    auto it = std::upper_bound(core.inputs.begin(), core.inputs.end(), when,
                               [](Ticks t, const ScheduledInput& in) { return t < in.when; });
    if (it == core.inputs.end()) core.inputs.push_back(ScheduledInput{when, action, context});
    else core.inputs.insert(it, ScheduledInput{when, action, context});
}

bool RepeatedRead(uint16_t port) { return core.lastReadPort == port; }

void MapPorts(uint16_t first, uint16_t last, PortReader reader, PortWriter writer) {
    for (uint32_t p = first; p <= last; ++p) ports[p] = PortHandlers{reader, writer};
}

void SetPortLog(void (*log)(const PortAccess&)) { core.portLog = log; }

// The time of one bus cycle passes: an access happens at the time the
// cycle begins, and the next cannot begin before it ends.
void BusCycle() {
    core.busFraction += kBusCycle;
    core.now += core.busFraction >> kBusFractionBits;
    core.busFraction &= (1u << kBusFractionBits) - 1;
}

uint8_t BusRead(uint16_t port) {
    const PortHandlers& h = ports[port];
    uint8_t value = h.read ? h.read(port) : 0xFF;
    core.lastReadPort = port;
    if (core.portLog) core.portLog(PortAccess{core.now, port, value, false});
    BusCycle();
    return value;
}

void BusWrite(uint16_t port, uint8_t value) {
    core.lastReadPort = kNoPort;
    if (core.portLog) core.portLog(PortAccess{core.now, port, value, true});
    const PortHandlers& h = ports[port];
    if (h.write) h.write(port, value);
    BusCycle();
}

void SetHostHooks(const HostHooks& hooks) { core.hooks = hooks; }
const HostHooks& GetHostHooks() { return core.hooks; }

void SetSoundSink(const SoundSink& sink) { core.sink = sink; }
const SoundSink& GetSoundSink() { return core.sink; }

void AddShutdownStep(void (*step)(), ShutdownPhase phase) {
    shutdownSteps[static_cast<int>(phase)].push_back(step);
}

void RunShutdownSteps(ShutdownPhase phase) {
    std::vector<void (*)()>& steps = shutdownSteps[static_cast<int>(phase)];
    while (!steps.empty()) {
        void (*step)() = steps.back();
        steps.pop_back();
        step();
    }
}

void RequestTermination(int signal) { pendingSignal = signal; }

void SetExitHandler(ExitHandler handler) { core.exitHandler = handler; }
ExitHandler GetExitHandler() { return core.exitHandler ? core.exitHandler : DefaultExit; }

void AddEventSource(const EventSource& source) { core.sources.push_back(source); }

void CorePowerOn(ClockMode mode) {
    for (auto& p : ports) p = PortHandlers{};
    core.now = 0;
    core.aheadUntil = 0;
    core.inputLooked = false;
    core.inputs.clear();
    core.sources.clear();
    core.lastReadPort = kNoPort;
    core.busFraction = 0;
    core.portLog = nullptr;
    core.virtualDeadline = 0;
    SetClockMode(mode);
}

}  // namespace pc
