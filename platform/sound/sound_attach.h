// The one way from the machine's sound sink to a renderer. The chip and the
// speaker report their time-stamped calls through pc::SoundSink; attached
// here, each becomes a SoundEvent handed to the one target (a live
// renderer's queue, an offline renderer, the page's batch for its audio
// worklet) and to the observer, if a test set one.
//
//   audio::AttachSound(audio::OfflineTarget(r));
//   ... run the machine ...
//   audio::DetachSound();
#pragma once
#include "platform/sound/sound_state.h"

namespace audio {

struct SoundTarget {
    void (*take)(void* to, const SoundEvent& e) = nullptr;
    void* to = nullptr;
};

// Makes `target` the machine's sound sink, in place of any before it.
void AttachSound(const SoundTarget& target);
// Takes the target off; the observer stays.
void DetachSound();
// True while a target is attached.
bool SoundAttached();
// Every event, before the target sees it (nullptr: none). Kept across
// attaches, so a test can watch a run whose front-end attaches its own
// renderer.
void ObserveSound(void (*observer)(const SoundEvent& e));

}  // namespace audio
