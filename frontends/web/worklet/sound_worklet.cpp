// The page's sound in its audio worklet: the sound library's live renderer
// as a small WebAssembly module of its own, run on the browser's audio
// thread. The page posts the machine's time-stamped events in batches
// (qvx_worklet_take); every render quantum the worklet asks for the next
// samples (qvx_worklet_render), which the renderer makes there and then,
// each event at its own sample: nothing waits on the page's main thread,
// so a busy page cannot starve the output.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "frontends/web/sound_batch.h"
#include "platform/sound/live_render.h"

namespace {

// Where machine time lands in the stream (stream time = machine time +
// offset, PIT clocks, a whole number of samples so that every event keeps
// its place in the sample grid) is kept here, not by the renderer's own
// windows: each batch comes with the page's wish for where its clock (the
// machine's time at its sending) is heard, by the context's own report of
// when its frames leave the output (the page asks for a fixed latency from
// the program's event to the ear). The first batch sets the mapping so.
// An event reaches the worklet after its machine time by as much as the
// page's main thread was late (a browser's timers fire late on a busy
// machine, and the page also draws); what the output's latency leaves of
// the page's latency is the lead that covers that. A batch later than its
// lead re-places the stream at once, later by as much as it is late: the
// chip sounds on from its state meanwhile (a note held a little longer, a
// hiccup of the tempo, not a click), and the events keep their distances.
// The mapping then comes back to the page's wish by kReturnSamples every
// quantum (the music 4.7% faster for a while: 100 ms in 2.1 s), at once
// while the output is silent (no one hears a silence shortened), never so
// far that an event waiting would come late or before one already placed.
constexpr int64_t kReturnSamples = 6;  // of a 128-sample quantum: 4.7%
// Where the page cannot say when a frame is heard: the first clock is
// heard this long after the next quantum begins.
constexpr double kUnplacedLeadSeconds = 0.050;
// The page's wishes vary with its reading of the context's clock: the
// median of the last few is followed.
constexpr size_t kWishes = 9;
constexpr size_t kMostFrames = 4096;  // a render quantum is 128
constexpr int64_t kClocksPerSample = pc::kPitClocksPerOplSample;

struct Worklet {
    audio::LiveRender live;
    float out[kMostFrames];
    double batch[web::kMostEventsPerBatch * web::kNumbersPerEvent];
    size_t frames = 0;
    bool started = false;
    bool silent = true;         // the last quantum rendered was all silence
    // The mapping (live.offset) and what bounds it before the next quantum
    // takes the events queued since the last one.
    int64_t wishes[kWishes] = {};
    size_t wishCount = 0;
    int64_t wanted = 0;         // the page's wish for the offset
    bool waiting = false;       // events are queued for the next quantum
    int64_t earliest = 0;       // the least offset at which none of them is late
    pc::Ticks firstTime = 0;    // the first of them and the last, machine time
    pc::Ticks lastTime = 0;
    int64_t lastPlaced = -1;    // stream time of the last event placed
};

Worklet w;  // static: the module's memory never grows

int64_t Median(const int64_t* values, size_t n) {
    int64_t sorted[kWishes];
    std::copy(values, values + n, sorted);
    std::nth_element(sorted, sorted + n / 2, sorted + n);
    return sorted[n / 2];
}

// The least whole-sample offset at least `clocks`.
int64_t WholeSamplesUp(int64_t clocks) {
    int64_t q = clocks / kClocksPerSample;
    if (q * kClocksPerSample < clocks) ++q;
    return q * kClocksPerSample;
}

// Before each quantum (which takes the events queued since the last one):
// the mapping they are placed by, and the mapping's way back.
void Place() {
    if (!w.live.synced) return;
    int64_t& offset = w.live.offset;
    int64_t least = INT64_MIN;  // nothing waits: the next batch is checked when it comes
    if (w.waiting) least = WholeSamplesUp(std::max(w.earliest, w.lastPlaced - static_cast<int64_t>(w.firstTime)));
    if (offset < least) {
        offset = least;  // late: re-placed, heard as soon as it can be
    } else if (offset > w.wanted) {
        int64_t back = std::max(least, w.wanted);
        offset = w.silent ? back : std::max(back, offset - kReturnSamples * kClocksPerSample);
    }
    if (w.waiting) w.lastPlaced = std::max(w.lastPlaced, static_cast<int64_t>(w.lastTime) + offset);
    w.waiting = false;
}

}  // namespace

extern "C" {

// A fresh renderer for the output at `rate` Hz asking for `frames` samples
// at a time; silence until the first event.
EMSCRIPTEN_KEEPALIVE void qvx_worklet_start(double rate, int frames) {
    // The renderer's own following of late events stays out of the way:
    // no event reaches it late (Place), and none is pulled earlier.
    audio::LiveTiming timing;
    timing.marginSeconds = 0;
    timing.toleranceSeconds = 1e9;
    w.frames = frames > 0 && static_cast<size_t>(frames) <= kMostFrames ? static_cast<size_t>(frames) : kMostFrames;
    audio::LiveInit(w.live, rate, w.frames, timing);
    w.started = true;
    w.silent = true;
    w.wishCount = 0;
    w.waiting = false;
    w.lastPlaced = -1;
}

// Where the page's worklet puts a batch's numbers before qvx_worklet_take.
EMSCRIPTEN_KEEPALIVE double* qvx_worklet_batch() { return w.batch; }

// Takes the first `events` events of the batch (the first of them its
// clock) for the next quantum. `leadSeconds`, when not negative: the page's
// wish for where the batch's clock is heard, that long after the next
// quantum begins.
EMSCRIPTEN_KEEPALIVE void qvx_worklet_take(int events, double leadSeconds) {
    if (!w.started || events <= 0) return;
    size_t n = static_cast<size_t>(events) < web::kMostEventsPerBatch ? static_cast<size_t>(events)
                                                                      : web::kMostEventsPerBatch;
    // Stream sample of the next quantum's first sample (the output at the
    // chip's rate: one sample a frame).
    const int64_t next = static_cast<int64_t>(w.live.sound.sample);
    for (size_t i = 0; i < n; ++i) {
        audio::SoundEvent e;
        if (!web::DecodeEvent(&w.batch[i * web::kNumbersPerEvent], e)) continue;
        if (e.kind == audio::SoundEventKind::Clock) {
            double lead = leadSeconds >= 0 ? leadSeconds : kUnplacedLeadSeconds;
            int64_t heard = next + static_cast<int64_t>(lead * pc::kOplSampleRate);
            int64_t wish = (heard - static_cast<int64_t>(audio::SampleOf(e.time))) * kClocksPerSample;
            if (leadSeconds >= 0 || w.wishCount == 0) {
                w.wishes[w.wishCount++ % kWishes] = wish;
                w.wanted = Median(w.wishes, std::min(w.wishCount, kWishes));
            }
            if (!w.live.synced) {
                w.live.offset = wish;
                w.live.synced = true;
            }
            continue;
        }
        if (!w.live.synced) continue;  // a batch begins with its clock
        // Not late: its sample not before the next quantum's first.
        int64_t earliest = next * kClocksPerSample - static_cast<int64_t>(e.time);
        if (!w.waiting) {
            w.waiting = true;
            w.earliest = earliest;
            w.firstTime = e.time;
        }
        w.earliest = std::max(w.earliest, earliest);
        w.lastTime = e.time;
        audio::LivePush(w.live, e);
    }
}

// Renders the next `frames` samples (at most what qvx_worklet_start said)
// and returns where they are.
EMSCRIPTEN_KEEPALIVE float* qvx_worklet_render(int frames) {
    size_t n = frames > 0 && static_cast<size_t>(frames) <= w.frames ? static_cast<size_t>(frames) : w.frames;
    if (!w.started) {
        for (size_t i = 0; i < n; ++i) w.out[i] = 0.0f;
    } else {
        Place();
        audio::LiveFill(w.live, w.out, n);
        w.silent = std::all_of(w.out, w.out + n, [](float v) { return v == 0.0f; });
    }
    return w.out;
}

// Where the stream stands: the next sample to render, and the mapping from
// machine time (stream time = machine time + offset, PIT clocks). For a
// measurement of the output's timing.
EMSCRIPTEN_KEEPALIVE double qvx_worklet_stream_sample() { return static_cast<double>(w.live.sound.sample); }
EMSCRIPTEN_KEEPALIVE double qvx_worklet_offset() { return static_cast<double>(w.live.offset); }

// Runs the chip's synthesis for a moment on a scratch chip, all nine voices
// sounding, before the run: the browser compiles and optimises WebAssembly
// code as it is first used, and the first quanta of a run must not wait
// for that.
EMSCRIPTEN_KEEPALIVE void qvx_worklet_warm_up() {
    constexpr size_t kWarmUpSamples = 16384;  // a third of a second
    constexpr int kVoices = 9;
    // Each voice's carrier operator: its total level and attack/decay
    // registers (0x40 and 0x60 plus the operator's slot offset).
    constexpr uint8_t kCarrierLevel[kVoices] = {0x43, 0x44, 0x45, 0x4B, 0x4C, 0x4D, 0x53, 0x54, 0x55};
    constexpr uint8_t kCarrierAttack[kVoices] = {0x63, 0x64, 0x65, 0x6B, 0x6C, 0x6D, 0x73, 0x74, 0x75};
    static audio::SoundState s;
    static int16_t out[kWarmUpSamples];
    audio::SoundReset(s, 0);
    for (int v = 0; v < kVoices; ++v) {
        // A plain tone on each voice: carrier at full level, a fast attack,
        // a pitch (F-number low byte, then key-on with block and high bits).
        audio::SoundApply(s, audio::ChipWriteEvent(0, kCarrierLevel[v], 0x00));
        audio::SoundApply(s, audio::ChipWriteEvent(0, kCarrierAttack[v], 0xF4));
        audio::SoundApply(s, audio::ChipWriteEvent(0, static_cast<uint8_t>(0xA0 + v), 0x80));
        audio::SoundApply(s, audio::ChipWriteEvent(0, static_cast<uint8_t>(0xB0 + v), 0x31));
    }
    audio::SoundRender(s, out, kWarmUpSamples);
}

}  // extern "C"
