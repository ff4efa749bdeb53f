// The audio callback's rendering and the machine-time-to-sample mapping.
#include "platform/sound/live_render.h"

#include <algorithm>
#include <cmath>

namespace audio {
namespace {

constexpr double kWindowSeconds = 0.5;
constexpr int64_t kPullInPerCallback = 1;      // samples, when the lead is too large
constexpr double kResyncSeconds = 1.0;        // farther off than this: start over
constexpr float kFullScale = 32768.0f;
constexpr double kSameRateHz = 0.5;

int64_t Samples(double seconds) { return static_cast<int64_t>(seconds * pc::kOplSampleRate); }

// Where the device is in the stream: the rendered end, less what a host's
// queue holds between the renderer and the device.
int64_t StreamSample(const LiveRender& lr) { return static_cast<int64_t>(lr.sound.sample) - lr.aheadOfDevice; }

// The offset is a whole number of samples, so every event keeps its place
// within the sample grid: two events land as many samples apart as the
// offline renderer puts them, wherever in a sample the first one falls.
// The first event is heard a callback period and the margin after the
// resampler's next output, which needs its filter's half-width of input
// beyond it (at the start, all of it still to render).
void Sync(LiveRender& lr, pc::Ticks machineTime) {
    // Passed through, the chip's samples need no input beyond the next.
    int64_t ahead = lr.passThrough ? 0 : static_cast<int64_t>(ResamplerInputNeeded(lr.resampler, 1));
    int64_t target = StreamSample(lr) + ahead + lr.periodSamples + lr.marginSamples + lr.firstExtraSamples;
    lr.offset = (target - static_cast<int64_t>(SampleOf(machineTime))) * static_cast<int64_t>(pc::kPitClocksPerOplSample);
    lr.synced = true;
}

int64_t LeadOf(const LiveRender& lr, pc::Ticks machineTime) {
    int64_t stream = static_cast<int64_t>(machineTime) + lr.offset;
    return stream / static_cast<int64_t>(pc::kPitClocksPerOplSample) - StreamSample(lr);
}

void TakeQueued(LiveRender& lr) {
    // Drop what was applied; what is left is still to come.
    lr.pending.erase(lr.pending.begin(), lr.pending.begin() + static_cast<std::ptrdiff_t>(lr.pendingHead));
    lr.pendingHead = 0;
    SoundEvent e;
    while (lr.pending.size() < lr.pending.capacity() && QueuePop(lr.queue, e)) {
        if (e.kind == SoundEventKind::Clock) {
            // The machine's clock when the batch behind it left: the mapping
            // is set by when that moment reaches the stream, not by how long
            // its first event waited for the batch.
            if (!lr.synced) Sync(lr, e.time);
            continue;
        }
        if (!lr.synced) Sync(lr, e.time);
        int64_t lead = LeadOf(lr, e.time);
        if (lead < -Samples(kResyncSeconds) || lead > Samples(kResyncSeconds)) {
            Sync(lr, e.time);
            lr.resyncs.fetch_add(1, std::memory_order_relaxed);
            lead = LeadOf(lr, e.time);
        }
        if (!lr.windowHasEvents || lead < lr.minLead) lr.minLead = lead;
        lr.windowHasEvents = true;
        int64_t stream = static_cast<int64_t>(e.time) + lr.offset;
        e.time = static_cast<pc::Ticks>(std::max<int64_t>(stream, 0));
        lr.pending.push_back(e);
    }
}

void Adjust(LiveRender& lr) {
    if (lr.sound.sample < lr.windowEnd) return;
    lr.windowEnd = lr.sound.sample + static_cast<uint64_t>(Samples(kWindowSeconds));
    if (!lr.windowHasEvents) return;
    lr.windowHasEvents = false;
    int64_t clocks = pc::kPitClocksPerOplSample;
    if (lr.minLead < lr.marginSamples) {
        // Late or nearly: move later at once, so nothing more comes late.
        lr.offset += (lr.marginSamples - lr.minLead) * clocks;
        lr.pullIn = 0;
    } else if (lr.minLead > lr.marginSamples + lr.toleranceSamples) {
        // Too early: come back a sample each callback over the next window,
        // so no note's length changes by more than a few samples.
        lr.pullIn = lr.minLead - lr.marginSamples;
    }
}

void PullIn(LiveRender& lr) {
    if (lr.pullIn <= 0) return;
    int64_t step = std::min(lr.pullIn, kPullInPerCallback);
    lr.offset -= step * static_cast<int64_t>(pc::kPitClocksPerOplSample);
    lr.pullIn -= step;
}

// Renders `count` chip samples into chipBuffer, applying each pending
// event at its sample.
void RenderChip(LiveRender& lr, size_t count) {
    lr.chipBuffer.resize(count);
    int16_t* out = lr.chipBuffer.data();
    while (count > 0) {
        while (lr.pendingHead < lr.pending.size() && SampleOf(lr.pending[lr.pendingHead].time) <= lr.sound.sample) {
            // The chip's envelope and LFO counter starts with the first
            // event, as the offline renderer's starts at OfflineBegin: the
            // silence before it leaves no trace in the chip.
            if (!lr.started) SoundReset(lr.sound, lr.sound.sample);
            lr.started = true;
            SoundApply(lr.sound, lr.pending[lr.pendingHead++]);
        }
        size_t n = count;
        if (lr.pendingHead < lr.pending.size()) {
            n = static_cast<size_t>(std::min<uint64_t>(n, SampleOf(lr.pending[lr.pendingHead].time) - lr.sound.sample));
        }
        SoundRender(lr.sound, out, n);
        out += n;
        count -= n;
    }
}

}  // namespace

void LiveInit(LiveRender& lr, double deviceRate, size_t frames, const LiveTiming& timing) {
    QueueClear(lr.queue);
    SoundReset(lr.sound, 0);
    ResamplerInit(lr.resampler, pc::kOplSampleRate, deviceRate);
    lr.resampler.history.reserve(16384);
    lr.pending.clear();
    lr.pending.reserve(kEventQueueSize);
    lr.pendingHead = 0;
    lr.chipBuffer.clear();
    lr.chipBuffer.reserve(16384);
    lr.passThrough = std::fabs(deviceRate - pc::kOplSampleRate) < kSameRateHz;
    lr.synced = false;
    lr.started = false;
    lr.offset = 0;
    lr.periodSamples = static_cast<int64_t>(static_cast<double>(frames) * pc::kOplSampleRate / deviceRate) + 1;
    lr.marginSamples = Samples(timing.marginSeconds);
    lr.toleranceSamples = Samples(timing.toleranceSeconds);
    lr.firstExtraSamples = Samples(timing.firstExtraSeconds);
    lr.minLead = 0;
    lr.pullIn = 0;
    lr.windowHasEvents = false;
    lr.windowEnd = static_cast<uint64_t>(Samples(kWindowSeconds));
    lr.resyncs.store(0);
}

void LivePush(LiveRender& lr, const SoundEvent& e) { QueuePush(lr.queue, e); }

void LiveClock(LiveRender& lr, pc::Ticks machineNow) { QueuePush(lr.queue, ClockEvent(machineNow)); }

SoundTarget LiveTarget(LiveRender& lr) {
    return SoundTarget{[](void* to, const SoundEvent& e) { LivePush(*static_cast<LiveRender*>(to), e); }, &lr};
}

void LiveFill(LiveRender& lr, float* out, size_t frames) {
    TakeQueued(lr);
    if (lr.passThrough) {
        RenderChip(lr, frames);
        for (size_t i = 0; i < frames; ++i) out[i] = static_cast<float>(lr.chipBuffer[i]) / kFullScale;
        PullIn(lr);
        Adjust(lr);
        return;
    }
    size_t made = 0;
    while (made < frames) {
        size_t need = ResamplerInputNeeded(lr.resampler, frames - made);
        if (need > 0) {
            RenderChip(lr, need);
            ResamplerPush(lr.resampler, lr.chipBuffer.data(), need);
        }
        size_t got = ResamplerPull(lr.resampler, out + made, frames - made);
        for (size_t i = made; i < made + got; ++i) out[i] /= kFullScale;
        made += got;
        if (got == 0 && need == 0) break;  // cannot happen; never spin
    }
    for (size_t i = made; i < frames; ++i) out[i] = 0.0f;
    PullIn(lr);
    Adjust(lr);
}

}  // namespace audio
