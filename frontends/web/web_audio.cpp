// The live renderer behind the page's audio worklet.
//
// The worklet plays blocks that the page's main thread renders here when the
// worklet asks (it keeps a few blocks queued). The machine's events reach the
// renderer's queue from the program's flow and interrupts; blocks are
// rendered between them, while the program sleeps: one thread, no locks.
#include "frontends/web/web_audio.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/live_render.h"
#include "platform/pc/machine.h"
#include "platform/sound/sound_attach.h"

namespace web {
namespace {

// Leads are measured from the device's place (the page says how much its
// worklet holds at each fill), so the margin covers the worklet's queue as
// well as the page's late wake-ups: a browser's timers fire a few
// milliseconds late and the main thread also draws. The worklet's requests
// come in bursts (the device takes several 128-sample quanta at once), so
// an event waits up to a burst before a fill takes it: the first event,
// which sets the mapping, may have waited little, so it gets more; and a
// larger lead is left alone up to the tolerance.
constexpr double kWebJitterSeconds = 0.008;
constexpr double kWebFirstExtraSeconds = 0.010;
constexpr double kWebToleranceSeconds = 0.030;
constexpr uint16_t kPitChannel0Port = 0x40;

struct Audio {
    std::unique_ptr<audio::LiveRender> live;  // large: on the heap
    std::vector<float> block;
    bool started = false;
    // The last event made: its machine time and the stream sample it is
    // played at; and where the last block began in the stream.
    double lastEventTime = -1, lastEventSample = -1;
    double blockStart = 0;

    // What a test hook collects: every event with its machine time, the
    // times the timer's channel 0 was programmed, and where each block sat
    // in the stream.
    bool recording = false;
    std::vector<double> events;     // time, kind, reg, value, divisor; 5 numbers each
    std::vector<double> timerWrites;  // time, events recorded before it
    std::vector<double> blocks;     // per block: its first stream sample, the events recorded
                                    // before it, the offset before and after it
};

Audio a;

void Record(const audio::SoundEvent& e) {
    if (!a.recording) return;
    a.events.insert(a.events.end(), {static_cast<double>(e.time), static_cast<double>(e.kind),
                                     static_cast<double>(e.reg), static_cast<double>(e.value),
                                     static_cast<double>(e.divisor)});
}

// One thread: the renderer's mapping can be read here, between blocks.
void Push(const audio::SoundEvent& e) {
    Record(e);
    const audio::LiveRender& lr = *a.live;
    if (lr.synced) {
        int64_t at = static_cast<int64_t>(audio::SampleOf(static_cast<pc::Ticks>(static_cast<int64_t>(e.time) + lr.offset)));
        a.lastEventTime = static_cast<double>(e.time);
        a.lastEventSample = static_cast<double>(at);
    }
    audio::LivePush(*a.live, e);
}

void Take(void*, const audio::SoundEvent& e) { Push(e); }

void WatchTimer(const pc::PortAccess& access) {
    if (access.write && access.port == kPitChannel0Port) {
        a.timerWrites.push_back(static_cast<double>(access.time));
        a.timerWrites.push_back(static_cast<double>(a.events.size() / 5));
    }
}

}  // namespace

bool WebAudioLive() { return a.started; }

}  // namespace web

using web::a;

extern "C" {

// The worklet plays at `rate` Hz, asks for `frames` samples at a time and
// keeps up to `queued` samples. Makes the renderer the machine's sound sink.
EMSCRIPTEN_KEEPALIVE void qvx_audio_start(double rate, int frames, int queued) {
    if (!a.live) a.live = std::make_unique<audio::LiveRender>();
    audio::LiveTiming timing;
    timing.marginSeconds = static_cast<double>(queued) / rate + web::kWebJitterSeconds;
    timing.toleranceSeconds = web::kWebToleranceSeconds;
    timing.firstExtraSeconds = web::kWebFirstExtraSeconds;
    audio::LiveInit(*a.live, rate, static_cast<size_t>(frames), timing);
    a.block.assign(static_cast<size_t>(frames), 0.0f);
    audio::AttachSound(audio::SoundTarget{web::Take, nullptr});
    a.started = true;
}

// Renders the next block (as many samples as qvx_audio_start said) and
// returns where it is. `ahead`: the samples the worklet held, and had asked
// for before this block, when it asked.
EMSCRIPTEN_KEEPALIVE float* qvx_audio_fill(int ahead) {
    if (!a.started) return nullptr;
    a.live->aheadOfDevice = ahead;
    a.blockStart = static_cast<double>(a.live->sound.sample);
    if (a.recording) {
        a.blocks.push_back(static_cast<double>(a.live->sound.sample));
        a.blocks.push_back(static_cast<double>(a.events.size() / 5));
        a.blocks.push_back(static_cast<double>(a.live->offset));
    }
    audio::LiveFill(*a.live, a.block.data(), a.block.size());
    if (a.recording) a.blocks.push_back(static_cast<double>(a.live->offset));
    return a.block.data();
}

// Where the last block rendered begins in the stream (samples).
EMSCRIPTEN_KEEPALIVE double qvx_audio_block_start() { return a.blockStart; }

// The last event made since the mapping was set: out[0] its machine time
// (PIT clocks), out[1] the stream sample it is played at; -1 for none.
EMSCRIPTEN_KEEPALIVE void qvx_audio_last_event(double* out) {
    out[0] = a.lastEventTime;
    out[1] = a.lastEventSample;
}

// Test hook: from now on keep every sound event, the timer's programming and
// the blocks' places in the stream.
EMSCRIPTEN_KEEPALIVE void qvx_test_record_audio() {
    a.recording = true;
    pc::SetPortLog(web::WatchTimer);
}

// Test hook: the recorded numbers; `which` 0 events, 1 timer writes, 2
// blocks. Returns a pointer to the doubles and writes their count.
EMSCRIPTEN_KEEPALIVE double* qvx_test_recorded(int which, int* count) {
    std::vector<double>& v = which == 0 ? a.events : which == 1 ? a.timerWrites : a.blocks;
    *count = static_cast<int>(v.size());
    return v.data();
}

}  // extern "C"

// Runs the chip's synthesis for a moment on a scratch chip, all nine voices
// sounding, before the run: the browser compiles and optimises WebAssembly
// code as it is first used, and the first blocks of a run must not wait for
// that while the worklet's queue runs dry.
extern "C" EMSCRIPTEN_KEEPALIVE void qvx_audio_warm_up() {
    constexpr size_t kWarmUpSamples = 16384;  // a third of a second
    constexpr int kVoices = 9;
    auto s = std::make_unique<audio::SoundState>();
    audio::SoundReset(*s, 0);
    for (int v = 0; v < kVoices; ++v) {
        // A plain tone on each voice: carrier audible, an attack, a pitch.
        constexpr uint8_t kCarrierLevel[kVoices] = {0x43, 0x44, 0x45, 0x4B, 0x4C, 0x4D, 0x53, 0x54, 0x55};
        constexpr uint8_t kCarrierAttack[kVoices] = {0x63, 0x64, 0x65, 0x6B, 0x6C, 0x6D, 0x73, 0x74, 0x75};
        audio::SoundApply(*s, audio::ChipWriteEvent(0, kCarrierLevel[v], 0x00));
        audio::SoundApply(*s, audio::ChipWriteEvent(0, kCarrierAttack[v], 0xF4));
        audio::SoundApply(*s, audio::ChipWriteEvent(0, static_cast<uint8_t>(0xA0 + v), 0x80));
        audio::SoundApply(*s, audio::ChipWriteEvent(0, static_cast<uint8_t>(0xB0 + v), 0x31));
    }
    std::vector<int16_t> out(kWarmUpSamples);
    audio::SoundRender(*s, out.data(), out.size());
}
