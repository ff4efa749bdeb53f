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

// Where machine time lands in the stream. Each batch begins with the
// machine's clock at its sending; the first one sets the mapping: that
// moment is heard where the page asks (90 ms after it was sent, by the
// context's clock of when frames are heard) or, where the page cannot
// say, a quantum, the margin and the first extra (47.6 ms in all) after
// it reached the worklet. An event reaches the worklet after
// its machine time by as much as the page's main thread was late (a
// browser's timers fire late on a busy machine, and the page also draws)
// and its batch waited: up to the lead (what the output's own latency
// leaves of the 90 ms, about 48 ms in a headless chromium), it is in time and
// the mapping stays; within the margin of its sample, the mapping moves
// later at the end of the half second (a note a little longer), and a lead
// more than the tolerance above the margin is taken back a sample a
// quantum.
constexpr double kMarginSeconds = 0.005;
constexpr double kFirstExtraSeconds = 0.040;
constexpr double kToleranceSeconds = 0.060;
constexpr size_t kMostFrames = 4096;  // a render quantum is 128

struct Worklet {
    audio::LiveRender live;
    float out[kMostFrames];
    double batch[web::kMostEventsPerBatch * web::kNumbersPerEvent];
    size_t frames = 0;
    bool started = false;
};

Worklet w;  // static: the module's memory never grows

}  // namespace

extern "C" {

// A fresh renderer for the output at `rate` Hz asking for `frames` samples
// at a time; silence until the first event.
EMSCRIPTEN_KEEPALIVE void qvx_worklet_start(double rate, int frames) {
    audio::LiveTiming timing;
    timing.marginSeconds = kMarginSeconds;
    timing.firstExtraSeconds = kFirstExtraSeconds;
    timing.toleranceSeconds = kToleranceSeconds;
    w.frames = frames > 0 && static_cast<size_t>(frames) <= kMostFrames ? static_cast<size_t>(frames) : kMostFrames;
    audio::LiveInit(w.live, rate, w.frames, timing);
    w.started = true;
}

// Where the page's worklet puts a batch's numbers before qvx_worklet_take.
EMSCRIPTEN_KEEPALIVE double* qvx_worklet_batch() { return w.batch; }

// Takes the first `events` events of the batch (the first of them its
// clock). `leadSeconds`, when not negative: the page's wish for where the
// first batch's clock is heard, that long after the next quantum begins
// (it knows when the output's frames are heard); not less than a quantum
// and the margin, though.
EMSCRIPTEN_KEEPALIVE void qvx_worklet_take(int events, double leadSeconds) {
    if (!w.started || events <= 0) return;
    if (!w.live.synced && leadSeconds >= 0) {
        int64_t lead = static_cast<int64_t>(leadSeconds * pc::kOplSampleRate);
        w.live.firstExtraSamples = std::max<int64_t>(0, lead - w.live.periodSamples - w.live.marginSamples);
    }
    size_t n = static_cast<size_t>(events) < web::kMostEventsPerBatch ? static_cast<size_t>(events)
                                                                      : web::kMostEventsPerBatch;
    for (size_t i = 0; i < n; ++i) {
        audio::SoundEvent e;
        if (web::DecodeEvent(&w.batch[i * web::kNumbersPerEvent], e)) audio::LivePush(w.live, e);
    }
}

// Renders the next `frames` samples (at most what qvx_worklet_start said)
// and returns where they are.
EMSCRIPTEN_KEEPALIVE float* qvx_worklet_render(int frames) {
    size_t n = frames > 0 && static_cast<size_t>(frames) <= w.frames ? static_cast<size_t>(frames) : w.frames;
    if (!w.started) {
        for (size_t i = 0; i < n; ++i) w.out[i] = 0.0f;
    } else {
        audio::LiveFill(w.live, w.out, n);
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
