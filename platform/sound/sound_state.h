// The sound that the machine's devices make, rendered one chip sample at a
// time: the OPL2 and the PC speaker, mixed. Shared by the offline renderer
// and the live audio output.
//
// Time here is "stream time" in PIT clocks: the machine time of an event,
// plus whatever fixed offset the caller maps it by. Sample k covers stream
// time [24k, 24k + 24); an event at time t takes effect from sample t / 24.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/pc/machine.h"
#include "platform/pc/opl2_synth.h"
#include "platform/pc/pit.h"

namespace audio {

// Clock: no sound; the machine's clock read `time` when the event went
// out, for a renderer that maps machine time onto its stream by when the
// events reach it (LiveClock).
enum class SoundEventKind : uint8_t { ChipWrite, SpeakerOn, SpeakerOff, Clock };

struct SoundEvent {
    pc::Ticks time;  // stream time
    SoundEventKind kind;
    uint8_t reg;
    uint8_t value;
    uint16_t divisor;  // speaker: PIT channel 2 divisor, 0 = 65536
};

struct SpeakerState {
    bool on = false;
    uint32_t divisor = pc::PitPeriod(0);  // PIT clocks a period
    pc::Ticks start = 0;  // stream time the square wave began (output high)
};

struct SoundState {
    pc::Opl2Chip chip;
    SpeakerState speaker;
    uint64_t sample = 0;  // the next sample to render
};

constexpr SoundEvent ChipWriteEvent(pc::Ticks time, uint8_t reg, uint8_t value) {
    return SoundEvent{time, SoundEventKind::ChipWrite, reg, value, 0};
}
constexpr SoundEvent ClockEvent(pc::Ticks now) { return SoundEvent{now, SoundEventKind::Clock, 0, 0, 0}; }
constexpr SoundEvent SpeakerEvent(pc::Ticks time, bool on, uint16_t divisor) {
    return SoundEvent{time, on ? SoundEventKind::SpeakerOn : SoundEventKind::SpeakerOff, 0, 0, divisor};
}

// Peak of the speaker's square wave, a little below a full-volume chip voice
// doubled: loud, as the speaker is, but leaving room for the music.
constexpr int kSpeakerAmplitude = 6000;

void SoundReset(SoundState& s, uint64_t firstSample);
// Applies an event now (the caller renders up to its sample first).
void SoundApply(SoundState& s, const SoundEvent& e);
// Renders `count` samples from s.sample on, chip and speaker mixed.
void SoundRender(SoundState& s, int16_t* out, size_t count);
// Stream sample at which an event at stream time `time` takes effect.
constexpr uint64_t SampleOf(pc::Ticks time) { return time / pc::kPitClocksPerOplSample; }

// The speaker alone: adds the square wave, box-filtered over each sample's
// 24 PIT clocks, into `mix` for samples [first, first + count).
void SpeakerRender(const SpeakerState& sp, uint64_t first, int32_t* mix, size_t count);

}  // namespace audio
