// Rendering the machine's sound without a device: a sound sink that turns
// time-stamped chip and speaker events into samples at the chip's rate
// (pc::kOplSampleRate, about 49,716 Hz) as machine time advances. Used by radtool,
// the tests and module rendering.
//
//   audio::OfflineRenderer r;
//   audio::OfflineBegin(r, pc::Now());   // fresh chip; samples start here
//   audio::AttachSound(audio::OfflineTarget(r));  // the machine's sound feeds r
//   ... run the machine ...
//   audio::OfflineRenderUntil(r, pc::Now());
//   audio::DetachSound();
//   r.samples   // r.samples[i] is stream sample r.firstSample + r.taken + i,
//               // which begins at machine time 24 times that
#pragma once
#include <cstdint>
#include <vector>

#include "platform/sound/sound_attach.h"
#include "platform/sound/sound_state.h"

namespace audio {

struct OfflineRenderer {
    SoundState state;
    uint64_t firstSample = 0;     // stream sample of samples[0]
    std::vector<int16_t> samples; // rendered so far (OfflineTake empties it)
    uint64_t taken = 0;           // samples handed out by OfflineTake
};

// Resets the chip and the speaker; the first sample is the one holding
// machine time `start`.
void OfflineBegin(OfflineRenderer& r, pc::Ticks start = 0);
// `r` as the target of AttachSound.
SoundTarget OfflineTarget(OfflineRenderer& r);

// Events, in time order. Each first renders the samples before its own.
// An event earlier than what is already rendered takes effect at once.
void OfflineEvent(OfflineRenderer& r, const SoundEvent& e);
void OfflineChipWrite(OfflineRenderer& r, pc::Ticks time, uint8_t reg, uint8_t value);
void OfflineSpeaker(OfflineRenderer& r, pc::Ticks time, bool on, uint16_t divisor);

// Renders every sample that starts before `time`.
void OfflineRenderUntil(OfflineRenderer& r, pc::Ticks time);
// Hands over the samples rendered so far and empties the buffer (for
// streaming long renders to a file).
std::vector<int16_t> OfflineTake(OfflineRenderer& r);

}  // namespace audio
