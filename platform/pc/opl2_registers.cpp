// The YM3812's register file: decoding each write into operator and
// channel state. Register map (operator registers at base + slot offset):
//   0x01        bit 5: waveform-select enable. While it is clear, writes to
//               0xE0-0xF5 are ignored; the waveforms already chosen stay in
//               use. The data sheet and application manual say clearing it
//               gives every operator the sine; the chip does not (the
//               documentation's errata as measured on the YM3812), and we
//               follow the chip
//   0x08        bit 7: CSM speech mode (not emulated: no known program uses
//               it for music); bit 6: note select, which F-number bit makes
//               the low bit of the key-scale number (0: bit 9, 1: bit 8)
//   0x20-0x35   bit 7 tremolo, bit 6 vibrato, bit 5 sustaining envelope,
//               bit 4 key-scale rate, bits 0-3 frequency multiplier
//   0x40-0x55   bits 6-7 key-scale level, bits 0-5 total level (0.75 dB)
//   0x60-0x75   bits 4-7 attack rate, bits 0-3 decay rate
//   0x80-0x95   bits 4-7 sustain level (3 dB; 15 = 93 dB), bits 0-3 release
//   0xA0-0xA8   F-number bits 0-7
//   0xB0-0xB8   bit 5 key on, bits 2-4 block (octave), bits 0-1 F-number 8-9
//   0xBD        bit 7 tremolo depth (4.8 / 1 dB), bit 6 vibrato depth
//               (14 / 7 cents), bit 5 rhythm mode, bits 4-0 keys of bass
//               drum, snare, tom-tom, cymbal, hi-hat
//   0xC0-0xC8   bits 1-3 modulator feedback, bit 0 connection (1: additive)
//   0xE0-0xF5   bits 0-1 waveform
// Slot offsets 0x00-0x15 skip 0x06-0x07 and 0x0E-0x0F; within each group of
// six, offsets 0-2 are the modulators and 3-5 the carriers of three channels.
#include "platform/pc/opl2_synth.h"

#include <algorithm>

#include "platform/pc/opl2_internal.h"

namespace pc {
namespace {

constexpr uint8_t kRegTest = 0x01;
constexpr uint8_t kWaveSelectBit = 0x20;
constexpr uint8_t kRegNoteSelect = 0x08;
constexpr uint8_t kNoteSelectBit = 0x40;
constexpr uint8_t kRegRhythm = 0xBD;
constexpr uint8_t kKeyOnBit = 0x20;
constexpr uint8_t kChannelKey = 0x01;  // OplOperator::keys bits
constexpr uint8_t kRhythmKey = 0x02;

// The key-scale level ROM: attenuation at block 8 (in units of 4 envelope
// steps) for the top four F-number bits. The data sheet's table gives it in
// dB at block 7 for 3 dB/octave: 0, 9, 12, 13.875, 15, 16.125, ... 21 dB.
constexpr uint8_t kKslRom[16] = {0, 32, 40, 45, 48, 51, 53, 55, 56, 58, 59, 60, 61, 62, 63, 64};
constexpr int kKslOctaveSteps = 32;  // 6 dB per octave in envelope steps
constexpr int kSustainTop = 31;      // sustain level 15 means 93 dB, not 45

// Operator index (2 * channel + 0/1) of each slot offset 0x00-0x15, or -1.
int SlotOperator(uint8_t offset) {
    if (offset > 0x15 || (offset & 7) >= 6) return -1;
    int group = offset >> 3;
    int within = offset & 7;
    int channel = group * 3 + within % 3;
    return channel * 2 + within / 3;
}

uint8_t KeyScaleNumber(const Opl2Chip& chip, const OplChannel& ch) {
    int low = chip.noteSelect ? (ch.fnum >> 8) & 1 : (ch.fnum >> 9) & 1;
    return static_cast<uint8_t>((ch.block << 1) | low);
}

uint16_t KeyScaleLevel(uint8_t ksl, const OplChannel& ch) {
    if (ksl == 0) return 0;
    int raw = (kKslRom[ch.fnum >> 6] << 2) - ((8 - ch.block) * kKslOctaveSteps);
    if (raw < 0) raw = 0;
    // ksl 1 = 3 dB/oct, 2 = 1.5 dB/oct, 3 = 6 dB/oct.
    static constexpr uint8_t kShift[4] = {0, 1, 2, 0};
    return static_cast<uint16_t>(raw >> kShift[ksl]);
}

uint8_t EffectiveRate(const OplOperator& o, uint8_t rate4) {
    if (rate4 == 0) return 0;
    int offset = o.ksr ? o.keyScale : o.keyScale >> 2;
    return static_cast<uint8_t>(std::min(63, rate4 * 4 + offset));
}

void UpdateOperator(Opl2Chip& chip, int index) {
    OplOperator& o = chip.op[index];
    const OplChannel& ch = chip.ch[index / 2];
    o.keyScale = KeyScaleNumber(chip, ch);
    o.levelBase = static_cast<uint16_t>((o.totalLevel << 2) + KeyScaleLevel(o.ksl, ch));
    o.rate[static_cast<int>(OplEgStage::Attack)] = EffectiveRate(o, o.attack);
    o.rate[static_cast<int>(OplEgStage::Decay)] = EffectiveRate(o, o.decay);
    uint8_t release = EffectiveRate(o, o.release);
    o.rate[static_cast<int>(OplEgStage::Sustain)] = o.sustaining ? 0 : release;
    o.rate[static_cast<int>(OplEgStage::Release)] = release;
    int sl = o.sustainLevel == 15 ? kSustainTop : o.sustainLevel;
    o.sustainEnv = static_cast<uint16_t>(sl << 4);
    OplRefreshEnvelope(o);
}

void UpdateChannel(Opl2Chip& chip, int channel) {
    UpdateOperator(chip, channel * 2);
    UpdateOperator(chip, channel * 2 + 1);
}

// A key input of one operator changes. Nothing else happens here: the
// envelope generator looks at the operator's keys once a sample and
// restarts or releases the envelope then (Opl2Render).
void SetKey(OplOperator& o, uint8_t bit, bool on) {
    o.keys = on ? (o.keys | bit) : (o.keys & ~bit);
}

// Rhythm keys (0xBD bits 4-0) and the operators they key.
struct RhythmKey {
    uint8_t bit;
    int op[2];
};
constexpr RhythmKey kRhythmKeys[] = {
    {0x10, {12, 13}},  // bass drum: channel 6, both operators
    {0x08, {15, -1}},  // snare drum: channel 7 carrier
    {0x04, {16, -1}},  // tom-tom: channel 8 modulator
    {0x02, {17, -1}},  // top cymbal: channel 8 carrier
    {0x01, {14, -1}},  // hi-hat: channel 7 modulator
};

void WriteRhythm(Opl2Chip& chip, uint8_t value) {
    chip.deepTremolo = (value & 0x80) != 0;
    chip.deepVibrato = (value & 0x40) != 0;
    chip.rhythm = (value & 0x20) != 0;
    chip.rhythmKeys = value & 0x1F;
    for (const RhythmKey& k : kRhythmKeys) {
        bool on = chip.rhythm && (value & k.bit);
        for (int op : k.op) {
            if (op >= 0) SetKey(chip.op[op], kRhythmKey, on);
        }
    }
}

void WriteOperator(Opl2Chip& chip, uint8_t group, int index, uint8_t value) {
    OplOperator& o = chip.op[index];
    switch (group) {
        case 0x20:
            o.tremolo = (value & 0x80) != 0;
            o.vibrato = (value & 0x40) != 0;
            o.sustaining = (value & 0x20) != 0;
            o.ksr = (value & 0x10) != 0;
            o.mult = value & 0x0F;
            break;
        case 0x40:
            o.ksl = value >> 6;
            o.totalLevel = value & 0x3F;
            break;
        case 0x60:
            o.attack = value >> 4;
            o.decay = value & 0x0F;
            break;
        case 0x80:
            o.sustainLevel = value >> 4;
            o.release = value & 0x0F;
            break;
        case 0xE0:
            if (chip.waveSelect) o.waveform = value & 0x03;
            break;
        default:
            break;
    }
    UpdateOperator(chip, index);
}

void WriteChannel(Opl2Chip& chip, uint8_t group, int channel, uint8_t value) {
    OplChannel& ch = chip.ch[channel];
    switch (group) {
        case 0xA0:
            ch.fnum = static_cast<uint16_t>((ch.fnum & 0x300) | value);
            break;
        case 0xB0: {
            ch.fnum = static_cast<uint16_t>((ch.fnum & 0xFF) | ((value & 0x03) << 8));
            ch.block = (value >> 2) & 0x07;
            ch.keyOn = (value & kKeyOnBit) != 0;
            UpdateChannel(chip, channel);
            SetKey(chip.op[channel * 2], kChannelKey, ch.keyOn);
            SetKey(chip.op[channel * 2 + 1], kChannelKey, ch.keyOn);
            return;
        }
        case 0xC0:
            ch.feedback = (value >> 1) & 0x07;
            ch.additive = (value & 0x01) != 0;
            break;
        default:
            break;
    }
    UpdateChannel(chip, channel);
}

}  // namespace

void Opl2Reset(Opl2Chip& chip) {
    chip = Opl2Chip{};
    for (int c = 0; c < kOplChannels; ++c) UpdateChannel(chip, c);
}

void Opl2WriteRegister(Opl2Chip& chip, uint8_t reg, uint8_t value) {
    chip.regs[reg] = value;
    if (reg == kRegTest) {
        chip.waveSelect = (value & kWaveSelectBit) != 0;
        return;
    }
    if (reg == kRegNoteSelect) {
        chip.noteSelect = (value & kNoteSelectBit) != 0;
        for (int c = 0; c < kOplChannels; ++c) UpdateChannel(chip, c);
        return;
    }
    if (reg == kRegRhythm) {
        WriteRhythm(chip, value);
        return;
    }
    uint8_t group = reg & 0xE0;
    if (group == 0x20 || group == 0x40 || group == 0x60 || group == 0x80 || group == 0xE0) {
        int index = SlotOperator(reg & 0x1F);
        if (index >= 0) WriteOperator(chip, group, index, value);
        return;
    }
    uint8_t channelGroup = reg & 0xF0;
    int channel = reg & 0x0F;
    if ((channelGroup == 0xA0 || channelGroup == 0xB0 || channelGroup == 0xC0) && channel < kOplChannels) {
        WriteChannel(chip, channelGroup, channel, value);
    }
}

}  // namespace pc
