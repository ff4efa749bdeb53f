// Key sampling: the envelope generator looks at each operator's key once a
// sample. A key-off and a key-on written between the same two samples are
// no key-off at all; with a sample between them the envelope restarts. The
// sample that sees a key go on still shows the level from before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "platform/pc/opl2_synth.h"
#include "tests/opl2_test_util.h"

namespace {

using namespace opl2test;

// A voice that attacks at once, decays to sustain level 5 (15 dB, 80
// envelope steps) and holds there while keyed; decay 10 steps at most
// every fourth sample, so it stops on the level itself, and release 4 is
// slow enough that one released sample moves nothing.
OpRegs HeldAt15Db() {
    OpRegs r;
    r.r20 = 0x21;  // sustaining, x1
    r.r60 = 0xFA;  // instant attack, decay 10
    r.r80 = 0x54;  // sustain level 5, release 4
    return r;
}
constexpr uint16_t kSustainSteps = 5 << 4;

struct KeyCase {
    const char* name;
    std::function<void(pc::Opl2Chip&)> setUp;  // ends with the key written on
    std::function<void(pc::Opl2Chip&)> keyOff;
    std::function<void(pc::Opl2Chip&)> keyOn;
    int op;  // the operator that is heard (its envelope is checked)
};

const KeyCase kCases[] = {
    {"melodic channel 0",
     [](pc::Opl2Chip& c) {
         pc::Opl2Reset(c);
         CarrierOnly(c, 0, HeldAt15Db());
         KeyOn(c, 0, 0x200, 4);
     },
     [](pc::Opl2Chip& c) { KeyOff(c, 0, 0x200, 4); }, [](pc::Opl2Chip& c) { KeyOn(c, 0, 0x200, 4); }, 1},
    {"bass drum",
     [](pc::Opl2Chip& c) {
         pc::Opl2Reset(c);
         SetOp(c, kSlot[6], SilentOp());
         SetOp(c, kSlot[6] + 3, HeldAt15Db());
         pc::Opl2WriteRegister(c, 0xC0 + 6, 0x01);
         pc::Opl2WriteRegister(c, 0xA0 + 6, 0x00);
         pc::Opl2WriteRegister(c, 0xB0 + 6, 0x12);  // block 4, F-number 0x200, channel key off
         pc::Opl2WriteRegister(c, 0xBD, 0x30);      // rhythm, bass drum key
     },
     [](pc::Opl2Chip& c) { pc::Opl2WriteRegister(c, 0xBD, 0x20); }, [](pc::Opl2Chip& c) { pc::Opl2WriteRegister(c, 0xBD, 0x30); },
     13},
    {"snare drum",
     [](pc::Opl2Chip& c) {
         pc::Opl2Reset(c);
         SetOp(c, kSlot[7] + 3, HeldAt15Db());
         pc::Opl2WriteRegister(c, 0xA0 + 7, 0x00);
         pc::Opl2WriteRegister(c, 0xB0 + 7, 0x12);
         pc::Opl2WriteRegister(c, 0xBD, 0x28);  // rhythm, snare key
     },
     [](pc::Opl2Chip& c) { pc::Opl2WriteRegister(c, 0xBD, 0x20); }, [](pc::Opl2Chip& c) { pc::Opl2WriteRegister(c, 0xBD, 0x28); },
     15},
};

// The voice keyed and held at its sustain level.
void Held(const KeyCase& k, pc::Opl2Chip& chip) {
    k.setUp(chip);
    Render(chip, 4000);
    ASSERT_EQ(chip.op[k.op].stage, pc::OplEgStage::Sustain) << k.name;
    ASSERT_EQ(chip.op[k.op].env, kSustainSteps) << k.name;
}

TEST(Opl2Keys, OffAndOnBetweenTheSameTwoSamplesIsNoKeyOff) {
    for (const KeyCase& k : kCases) {
        pc::Opl2Chip chip;
        Held(k, chip);
        pc::Opl2Chip untouched = chip;
        k.keyOff(chip);
        k.keyOn(chip);
        // The same samples as a voice never written to: no restart, no
        // release, no phase reset.
        EXPECT_EQ(Render(chip, 2000), Render(untouched, 2000)) << k.name;
        EXPECT_EQ(chip.op[k.op].stage, pc::OplEgStage::Sustain) << k.name;
        EXPECT_EQ(chip.op[k.op].env, kSustainSteps) << k.name;
    }
}

TEST(Opl2Keys, OnAndOffBetweenTheSameTwoSamplesIsNoKeyOn) {
    for (const KeyCase& k : kCases) {
        pc::Opl2Chip chip;
        Held(k, chip);
        k.keyOff(chip);
        Render(chip, 20000);  // released
        ASSERT_EQ(chip.op[k.op].stage, pc::OplEgStage::Release) << k.name;
        pc::Opl2Chip untouched = chip;
        k.keyOn(chip);
        k.keyOff(chip);
        EXPECT_EQ(Render(chip, 2000), Render(untouched, 2000)) << k.name;
        EXPECT_EQ(chip.op[k.op].stage, pc::OplEgStage::Release) << k.name;
    }
}

TEST(Opl2Keys, OffAndOnOneSampleApartRestartsTheEnvelope) {
    for (const KeyCase& k : kCases) {
        pc::Opl2Chip chip;
        Held(k, chip);
        pc::Opl2Chip untouched = chip;
        k.keyOff(chip);
        SeeKeys(chip);
        EXPECT_EQ(chip.op[k.op].stage, pc::OplEgStage::Release) << k.name;
        k.keyOn(chip);
        SeeKeys(chip);
        EXPECT_EQ(chip.op[k.op].stage, pc::OplEgStage::Attack) << k.name;
        // The instant attack takes it back to 0 dB, from where it decays
        // again to the sustain level: 15 dB louder for a while.
        SeeKeys(chip);
        EXPECT_EQ(chip.op[k.op].env, 0) << k.name;
        SeeKeys(chip);
        EXPECT_EQ(chip.op[k.op].stage, pc::OplEgStage::Decay) << k.name;
        Render(untouched, 4);
        auto restarted = Render(chip, 32);
        auto held = Render(untouched, 32);
        EXPECT_GT(Rms(restarted), 2 * Rms(held)) << k.name;
    }
}

// The tone of the voices above: F-number 0x200 at block 4, multiplier 1,
// moves the phase 8 of the wave's 1024 steps a sample.
constexpr uint32_t kWaveStepsPerSample = 8;

TEST(Opl2Keys, TheSampleThatSeesTheKeyOnShowsTheOldLevelAtTheOldPhase) {
    // A held voice keyed off for a sample and on again. At the sample that
    // sees the key the operator still gives its old level at the old phase:
    // the phase has run on since the first key-on, at sample 0. The reset
    // to phase 0 and the instant attack's 0 dB show from the next sample,
    // which is one increment on from 0.
    for (const KeyCase& k : {kCases[0], kCases[1]}) {
        pc::Opl2Chip chip;
        Held(k, chip);  // samples 0-3999
        k.keyOff(chip);
        SeeKeys(chip);  // sample 4000
        uint16_t before = chip.op[k.op].env;
        ASSERT_EQ(before, kSustainSteps) << k.name;
        k.keyOn(chip);
        SeeKeys(chip);  // sample 4001
        uint32_t oldPhase = (4001 * kWaveStepsPerSample) % 1024;  // 264: near the positive peak
        EXPECT_EQ(chip.op[k.op].out, pc::OplOperatorOutput(oldPhase, before, 0)) << k.name;
        SeeKeys(chip);
        EXPECT_EQ(chip.op[k.op].out, pc::OplOperatorOutput(kWaveStepsPerSample, 0, 0)) << k.name;
        SeeKeys(chip);
        EXPECT_EQ(chip.op[k.op].out, pc::OplOperatorOutput(2 * kWaveStepsPerSample, 0, 0)) << k.name;
        // The restarted phase at the key-on sample would have given about a
        // twentieth of that.
        EXPECT_GT(pc::OplOperatorOutput(oldPhase, before, 0), 10 * pc::OplOperatorOutput(0, before, 0));
    }
}

}  // namespace
