// Sequencer and effects. Runs inside the timer interrupt.
//
// The module is trusted only as far as the block it lies in: a record that
// does not fit in the block ends its pattern, a pattern offset outside the
// block (or a pattern without a table word) gives 64 empty lines, entries
// for channels above 8 are skipped whole, and the jump chain of an order
// entry is followed at most orderCount times.
#include "music/sequencer.h"

#include "music/effects.h"
#include "music/module_format.h"
#include "music/player_timer.h"
#include "music/voice.h"

SequencerState Sequencer = {};

namespace {

using namespace rad;

// Walks past the channel entries of the line record whose first entry is at
// `position`. Returns the position after the line's last entry, or kNoLine
// when the line does not fit in the block.
uint32_t SkipEntries(uint32_t position) {
    for (;;) {
        uint32_t next = EntryEnd(position);
        if (next == kNoLine || (ModuleByte(position) & kLastEntryFlag)) return next;
        position = next;
    }
}

// Plays the line record at linePointer. Returns a break target or kNoBreak.
int PlayLine() {
    SequencerState& s = Sequencer;
    uint32_t position = s.linePointer;
    bool lastRecord = (ModuleByte(position) & kLastLineFlag) != 0;
    ++position;
    for (;;) {
        uint32_t next = EntryEnd(position);
        if (next == kNoLine) break;
        uint8_t channelByte = ModuleByte(position);
        uint8_t noteByte = ModuleByte(position + 1);
        uint8_t instrumentEffect = ModuleByte(position + 2);
        uint8_t parameter = next - position > kEntrySize ? ModuleByte(position + kEntrySize) : 0;
        position = next;
        int target = PlayEvent(channelByte & kChannelMask, noteByte, instrumentEffect, parameter);
        if (target != kNoBreak) return target;
        if (channelByte & kLastEntryFlag) {
            s.linePointer = lastRecord ? kNoLine : position;
            return kNoBreak;
        }
    }
    // The line runs past the end of the block: the pattern ends here.
    s.linePointer = kNoLine;
    return kNoBreak;
}

// After a break: the new pattern's first record at line `line` or later.
void SeekLine(uint8_t line) {
    SequencerState& s = Sequencer;
    uint32_t position = s.linePointer;
    for (;;) {
        if (!ModuleHolds(position, 1)) {
            s.linePointer = kNoLine;
            return;
        }
        uint8_t lineByte = ModuleByte(position);
        if ((lineByte & kLineNumberMask) >= line) {
            s.linePointer = position;
            return;
        }
        if (lineByte & kLastLineFlag) {
            s.linePointer = kNoLine;
            return;
        }
        position = SkipEntries(position + 1);
        if (position == kNoLine) {
            s.linePointer = kNoLine;
            return;
        }
    }
}

}  // namespace

uint8_t ModuleByte(uint32_t position) {
    const SequencerState& s = Sequencer;
    return position < s.moduleSize ? s.moduleImage[position] : 0;
}

uint16_t ModuleWord(uint32_t position) {
    return static_cast<uint16_t>(ModuleByte(position) | (ModuleByte(position + 1) << 8));
}

bool ModuleHolds(uint32_t position, uint32_t count) {
    const SequencerState& s = Sequencer;
    return position <= s.moduleSize && count <= s.moduleSize - position;
}

uint32_t EntryEnd(uint32_t position) {
    if (!ModuleHolds(position, kEntrySize)) return kNoLine;
    uint32_t size = kEntrySize + ((ModuleByte(position + 2) & kEffectMask) != 0 ? kEntryParameterSize : 0);
    return ModuleHolds(position, size) ? position + size : kNoLine;
}

bool EnterOrderEntry() {
    SequencerState& s = Sequencer;
    s.linePointer = kNoLine;
    if (s.orderCount == 0) {
        s.orderPosition = 0;
        return false;
    }
    uint8_t entry = 0;
    // A chain that reaches a pattern visits each entry at most once, so
    // orderCount jumps are enough; more means the jumps run in a circle,
    // and the entry then plays as an empty pattern.
    for (int jumps = 0;; ++jumps) {
        entry = ModuleByte(s.orderList + s.orderPosition);
        if (!(entry & kOrderJump)) break;
        if (jumps >= s.orderCount) return false;
        uint16_t target = entry & kOrderTargetMask;
        s.orderPosition = target < s.orderCount ? target : 0;
    }
    uint32_t wordPosition = s.patternTable + 2u * entry;
    if (!ModuleHolds(wordPosition, 2)) return false;
    uint16_t offset = ModuleWord(wordPosition);
    if (offset == 0 || offset >= s.moduleSize) return false;
    s.linePointer = offset;
    return true;
}

bool AdvanceOrder() {
    SequencerState& s = Sequencer;
    ++s.orderPosition;
    if (s.orderPosition >= s.orderCount) s.orderPosition = 0;
    return EnterOrderEntry();
}

int PlayEvent(uint8_t channel, uint8_t noteByte, uint8_t instrumentEffect, uint8_t parameter) {
    if (channel >= kChannels) return kNoBreak;
    VoiceState& v = Voices[channel];
    uint8_t note = noteByte & kNoteMask;
    uint8_t octave = (noteByte >> kOctaveShift) & kOctaveMask;
    uint8_t instrument = EntryInstrument(noteByte, instrumentEffect);
    uint8_t effect = instrumentEffect & kEffectMask;
    bool playableNote = note >= 1 && note <= kHighestNote;

    if (noteByte != 0) {
        if (effect == kTonePortamento) {
            if (playableNote) {
                v.portaTarget = NotePitch(note, octave);
                v.portaActive = 1;
                if (parameter != 0) v.portaSpeed = parameter;
            }
            return kNoBreak;
        }
        KeyOff(channel);
        if (instrument != 0) LoadInstrument(channel, instrument);
        // Key off (15), and the unused note values 0, 13 and 14, leave the
        // channel keyed off with the instrument loaded.
        if (playableNote) NoteOn(channel, note, octave);
    }
    return EffectTable[effect](channel, parameter);  // kEffectMask keeps it inside the table
}

void ApplySlides() {
    for (uint8_t c = 0; c < kChannels; ++c) {
        VoiceState& v = Voices[c];
        if (v.pitchSlide != 0) {
            WriteChannelPitch(c, static_cast<uint16_t>(ReadChannelPitch(c) + v.pitchSlide));
        }
        if (v.volumeSlide != 0) {
            int level = ChannelLevel(c) - v.volumeSlide;
            if (level > kLoudestLevel) level = kLoudestLevel;
            if (level < 0) level = 0;
            SetChannelLevel(c, static_cast<uint8_t>(level));
        }
        if (v.portaActive != 0) {
            // The step is added or subtracted in 16 bits, both ways. Towards
            // a higher target a negative step (a speed above 127) moves the
            // pitch down, and once the sum wraps below 0 it is no longer
            // below the target, which is written. Towards a lower target a
            // step down past pitch 0 wraps to 65536 less, still above the
            // target: that value is written (WriteChannelPitch holds it at
            // pitch 0), and the next tick, from below, lands on the target.
            int pitch = ReadChannelPitch(c);
            int target = v.portaTarget;
            int step = static_cast<int8_t>(v.portaSpeed);
            bool finish = pitch == target;
            if (pitch > target) {
                pitch = static_cast<uint16_t>(pitch - step);
                finish = pitch <= target;
            } else if (pitch < target) {
                pitch = static_cast<uint16_t>(pitch + step);
                finish = pitch >= target;
            }
            if (finish) {
                WriteChannelPitch(c, v.portaTarget);
                v.portaActive = 0;
            } else {
                WriteChannelPitch(c, static_cast<uint16_t>(pitch));
            }
        }
    }
}

void PlayerTick() {
    if (MusicPlaying == 0) return;
    SequencerState& s = Sequencer;
    if (s.tickCountdown != 0) {
        --s.tickCountdown;
        ApplySlides();
        return;
    }
    for (VoiceState& v : Voices) {
        v.pitchSlide = 0;
        v.volumeSlide = 0;
        v.portaActive = 0;
    }
    int target = kNoBreak;
    if (s.linePointer != kNoLine) {
        if (!ModuleHolds(s.linePointer, 1)) {
            s.linePointer = kNoLine;
        } else if ((ModuleByte(s.linePointer) & kLineNumberMask) == s.currentLine) {
            target = PlayLine();
        }
    }
    if (target == kNoBreak) {
        s.tickCountdown = static_cast<uint8_t>(s.speed - 1);
        if (++s.currentLine >= kPatternLines) {
            s.currentLine = 0;
            AdvanceOrder();
        }
    } else {
        // A line that ends in a break lasts one tick longer than others.
        s.tickCountdown = s.speed;
        s.currentLine = static_cast<uint8_t>(target);
        if (AdvanceOrder()) SeekLine(static_cast<uint8_t>(target));
    }
    ApplySlides();
}
