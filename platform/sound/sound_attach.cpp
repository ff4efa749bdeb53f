// The machine's sound sink, adapted once for every renderer.
#include "platform/sound/sound_attach.h"

#include "platform/pc/sound_sink.h"

namespace audio {
namespace {

struct Attachment {
    SoundTarget target;
    void (*observer)(const SoundEvent&) = nullptr;
};

Attachment attachment;

void Deliver(const SoundEvent& e) {
    if (attachment.observer) attachment.observer(e);
    if (attachment.target.take) attachment.target.take(attachment.target.to, e);
}

void SinkChipWrite(pc::Ticks time, uint8_t reg, uint8_t value) { Deliver(ChipWriteEvent(time, reg, value)); }
void SinkSpeaker(pc::Ticks time, bool on, uint16_t divisor) { Deliver(SpeakerEvent(time, on, divisor)); }

// The machine's sink points here while anyone listens, else it is empty
// (the chip then skips making events at all).
void Update() {
    bool listening = attachment.target.take || attachment.observer;
    pc::SetSoundSink(listening ? pc::SoundSink{SinkChipWrite, SinkSpeaker} : pc::SoundSink{});
}

}  // namespace

void AttachSound(const SoundTarget& target) {
    attachment.target = target;
    Update();
}

void DetachSound() {
    attachment.target = SoundTarget{};
    Update();
}

bool SoundAttached() { return attachment.target.take != nullptr; }

void ObserveSound(void (*observer)(const SoundEvent& e)) {
    attachment.observer = observer;
    Update();
}

}  // namespace audio
