// Chip and speaker mixed at the chip's rate.
#include "platform/sound/sound_state.h"

#include <algorithm>

namespace audio {
namespace {

constexpr size_t kChunk = 256;

}  // namespace

void SoundReset(SoundState& s, uint64_t firstSample) {
    pc::Opl2Reset(s.chip);
    s.speaker = SpeakerState{};
    s.sample = firstSample;
}

void SoundApply(SoundState& s, const SoundEvent& e) {
    switch (e.kind) {
        case SoundEventKind::ChipWrite:
            pc::Opl2WriteRegister(s.chip, e.reg, e.value);
            break;
        case SoundEventKind::SpeakerOn: {
            uint32_t d = pc::PitPeriod(e.divisor);
            if (!s.speaker.on || s.speaker.divisor != d) s.speaker.start = e.time;
            s.speaker.on = true;
            s.speaker.divisor = d;
            break;
        }
        case SoundEventKind::SpeakerOff:
            s.speaker.on = false;
            break;
        case SoundEventKind::Clock:
            break;
    }
}

void SpeakerRender(const SpeakerState& sp, uint64_t first, int32_t* mix, size_t count) {
    if (!sp.on) return;
    constexpr uint64_t kClocks = pc::kPitClocksPerOplSample;
    for (size_t i = 0; i < count; ++i) {
        uint64_t a = (first + i) * kClocks;
        uint64_t b = a + kClocks;
        if (b <= sp.start) continue;
        uint64_t from = std::max(a, sp.start);
        uint64_t high =
            pc::PitSquareHighClocks(b - sp.start, sp.divisor) - pc::PitSquareHighClocks(from - sp.start, sp.divisor);
        uint64_t low = (b - from) - high;
        mix[i] += static_cast<int32_t>((static_cast<int64_t>(high) - static_cast<int64_t>(low)) * kSpeakerAmplitude /
                                       static_cast<int64_t>(kClocks));
    }
}

void SoundRender(SoundState& s, int16_t* out, size_t count) {
    while (count > 0) {
        size_t n = std::min(count, kChunk);
        pc::Opl2Render(s.chip, out, n);
        if (s.speaker.on) {
            int32_t mix[kChunk];
            for (size_t i = 0; i < n; ++i) mix[i] = out[i];
            SpeakerRender(s.speaker, s.sample, mix, n);
            for (size_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(std::clamp(mix[i], -32768, 32767));
        }
        s.sample += n;
        out += n;
        count -= n;
    }
}

}  // namespace audio
