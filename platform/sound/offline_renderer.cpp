// The offline sound sink.
#include "platform/sound/offline_renderer.h"

namespace audio {
namespace {

void RenderToSample(OfflineRenderer& r, uint64_t sample) {
    if (sample <= r.state.sample) return;
    size_t n = static_cast<size_t>(sample - r.state.sample);
    size_t at = r.samples.size();
    r.samples.resize(at + n);
    SoundRender(r.state, r.samples.data() + at, n);
}

}  // namespace

void OfflineBegin(OfflineRenderer& r, pc::Ticks start) {
    r.firstSample = SampleOf(start);
    SoundReset(r.state, r.firstSample);
    r.samples.clear();
    r.taken = 0;
}

SoundTarget OfflineTarget(OfflineRenderer& r) {
    return SoundTarget{[](void* to, const SoundEvent& e) { OfflineEvent(*static_cast<OfflineRenderer*>(to), e); }, &r};
}

void OfflineEvent(OfflineRenderer& r, const SoundEvent& e) {
    RenderToSample(r, SampleOf(e.time));
    SoundApply(r.state, e);
}

void OfflineChipWrite(OfflineRenderer& r, pc::Ticks time, uint8_t reg, uint8_t value) {
    OfflineEvent(r, ChipWriteEvent(time, reg, value));
}

void OfflineSpeaker(OfflineRenderer& r, pc::Ticks time, bool on, uint16_t divisor) {
    OfflineEvent(r, SpeakerEvent(time, on, divisor));
}

void OfflineRenderUntil(OfflineRenderer& r, pc::Ticks time) {
    // Sample k starts at 24k: every sample whose start lies before `time`.
    uint64_t end = (time + pc::kPitClocksPerOplSample - 1) / pc::kPitClocksPerOplSample;
    RenderToSample(r, end);
}

std::vector<int16_t> OfflineTake(OfflineRenderer& r) {
    std::vector<int16_t> out;
    out.swap(r.samples);
    r.taken += out.size();
    return out;
}

}  // namespace audio
