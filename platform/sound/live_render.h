// The live output's renderer, apart from the device: the audio callback's
// work, testable without one.
//
// Machine time becomes stream time by a fixed offset, chosen when the first
// event arrives so that it is heard one callback period plus a small margin
// later. Afterwards the offset follows the smallest lead of the events seen
// in each half second: events that arrive late (the device clock running
// faster than the host's) move it later at once; a lead well above the
// margin (the device slower, or a startup burst) is taken back one sample
// per callback, which follows a drift of up to about 2000 ppm. The chip
// itself never skips or repeats a sample; only the places where writes
// land move.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sound/event_queue.h"
#include "platform/sound/resampler.h"
#include "platform/sound/sound_attach.h"
#include "platform/sound/sound_state.h"

namespace audio {

struct LiveRender {
    EventQueue queue;  // main thread -> callback

    // Everything below belongs to the callback.
    SoundState sound;
    Resampler resampler;
    std::vector<SoundEvent> pending;  // in stream time, oldest first
    size_t pendingHead = 0;
    std::vector<int16_t> chipBuffer;
    bool passThrough = false;    // the device plays at the chip's rate: no resampling
    bool synced = false;
    bool started = false;        // the first event was applied
    int64_t offset = 0;          // stream time - machine time, PIT clocks
    int64_t periodSamples = 0;   // chip samples one callback consumes
    int64_t marginSamples = 0;
    int64_t toleranceSamples = 0;
    int64_t firstExtraSamples = 0;
    // Samples rendered but not yet played when this fill began: a host that
    // queues blocks between the renderer and the device sets it before each
    // fill, so leads are measured from the device's place, not the rendered
    // end. 0 for a device whose callback is the fill itself.
    int64_t aheadOfDevice = 0;
    int64_t minLead = 0;         // smallest lead in the current window, samples
    int64_t pullIn = 0;          // samples still to take off the offset
    bool windowHasEvents = false;
    uint64_t windowEnd = 0;
    std::atomic<uint32_t> resyncs{0};  // diagnostics, read by the main thread
};

// Prepares the renderer for a device at `deviceRate` Hz taking `frames`
// samples per callback. A device at the chip's own rate (within half a
// hertz) gets the chip's samples as they are. `marginSeconds` is the
// allowance for the host's wake-up jitter: how much earlier than needed
// events are placed in the stream; a lead more than `toleranceSeconds`
// above it is taken back. `firstExtraSeconds` more is given to the first
// event, which sets the mapping: on a host where an event may wait that
// long before a callback takes it, the first one may have waited little.
struct LiveTiming {
    double marginSeconds = 0.002;
    double toleranceSeconds = 0.005;
    double firstExtraSeconds = 0;
};
void LiveInit(LiveRender& lr, double deviceRate, size_t frames, const LiveTiming& timing = LiveTiming{});
// Main thread: queue an event stamped with machine time.
void LivePush(LiveRender& lr, const SoundEvent& e);
// The machine's clock now, ahead of the events made before it: where
// events come in batches that wait a while to be sent, the first one's
// age would otherwise go into the mapping (and the latency). The mapping
// is then set when the first clock is taken in: that moment is heard the
// period, the margin and the first extra later.
void LiveClock(LiveRender& lr, pc::Ticks machineNow);
// `lr` as the target of AttachSound: every chip and speaker event is
// pushed to its queue.
SoundTarget LiveTarget(LiveRender& lr);
// Audio thread: fills `out` with `frames` mono samples in [-1, 1].
void LiveFill(LiveRender& lr, float* out, size_t frames);

}  // namespace audio
