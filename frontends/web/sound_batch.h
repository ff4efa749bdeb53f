// The page's sound events on their way from the program (the page's main
// thread) to the audio worklet, which renders them: each event as two
// numbers of a Float64Array, so a batch goes over in one message.
//   [0] machine time, PIT clocks (exact in a double for centuries)
//   [1] kind << 24 | a chip write's register << 8 | its value,
//       or kind << 24 | a speaker's PIT channel 2 divisor
//       (or kind << 24 alone: a batch begins with the machine's clock at
//       its sending, a Clock event)
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/sound/sound_state.h"

namespace web {

constexpr size_t kNumbersPerEvent = 2;
// Events one message carries at most: far beyond a tick's writes (a few
// dozen), within the worklet renderer's queue.
constexpr size_t kMostEventsPerBatch = 4096;

inline void EncodeEvent(const audio::SoundEvent& e, double* out) {
    uint32_t word = static_cast<uint32_t>(e.kind) << 24;
    word |= e.kind == audio::SoundEventKind::ChipWrite ? static_cast<uint32_t>(e.reg) << 8 | e.value : e.divisor;
    out[0] = static_cast<double>(e.time);
    out[1] = static_cast<double>(word);
}

// Machine times a double holds exactly (2^53 PIT clocks: 239 years).
constexpr double kMostExactTime = 9007199254740992.0;

// False for numbers no EncodeEvent made (the event is then left out).
inline bool DecodeEvent(const double* in, audio::SoundEvent& e) {
    if (!(in[0] >= 0 && in[0] <= kMostExactTime) || !(in[1] >= 0 && in[1] <= 0xFFFFFFFF)) return false;
    uint32_t word = static_cast<uint32_t>(in[1]);
    uint32_t kind = word >> 24;
    if (kind > static_cast<uint32_t>(audio::SoundEventKind::Clock)) return false;
    e.time = static_cast<pc::Ticks>(in[0]);
    e.kind = static_cast<audio::SoundEventKind>(kind);
    e.reg = e.kind == audio::SoundEventKind::ChipWrite ? static_cast<uint8_t>(word >> 8) : 0;
    e.value = e.kind == audio::SoundEventKind::ChipWrite ? static_cast<uint8_t>(word) : 0;
    e.divisor = e.kind == audio::SoundEventKind::ChipWrite ? 0 : static_cast<uint16_t>(word);
    return true;
}

}  // namespace web
