// The envelope generator: rates and their increment patterns, attack and
// decay times against the data sheet, sustain, key-off and release.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/pc/opl2_internal.h"
#include "platform/pc/opl2_synth.h"
#include "tests/opl2_test_util.h"

namespace {

using namespace opl2test;

// Samples until the carrier of channel 0 satisfies `done`, at most about
// `limit`. `done` must stay true once it holds (an envelope moving one way),
// so a stretch that a copy of the chip renders without reaching it can be
// taken whole; the last stretch goes a sample at a time.
template <typename Done>
long SamplesUntil(pc::Opl2Chip& chip, Done done, long limit) {
    constexpr long kStretch = 1024;
    static int16_t scratch[kStretch];
    long n = 0;
    while (n < limit && !done(chip.op[1])) {
        pc::Opl2Chip ahead = chip;
        pc::Opl2Render(ahead, scratch, kStretch);
        if (!done(ahead.op[1])) {
            chip = ahead;
            n += kStretch;
            continue;
        }
        for (; !done(chip.op[1]); ++n) pc::Opl2Render(chip, scratch, 1);
    }
    return n < limit ? n : -1;
}

// Yamaha's envelope tables (YMF278B application manual, FM part, the same
// envelope generator as the YM3812 and YMF262) give, for each effective
// rate, the attack time 0-100% and 10-90% and the decay time 0-100% and
// 10-90% in ms. They are worked out for a 3.6 MHz master clock, a sample
// every 72 clocks: 50,000 samples a second. In samples they hold for any
// clock; at 3.58 MHz every time is 0.57% longer.
constexpr double kDataSheetSamplesPerMs = 3.6e6 / 72 / 1000;

// Amplitude 10% and 90% in envelope steps of 0.1875 dB: 20 dB and 0.915 dB.
constexpr int kStepsAt10Percent = 107;  // 106.7
constexpr int kStepsAt90Percent = 5;    // 4.88
// The decay tables' 0-100% is 90 dB (480 steps): each figure is the mean
// time of 480 steps from a random start in the counter's period (479.5
// periods at rate 4). The chip itself goes on to 511 steps (95.8 dB).
constexpr int kDecayTableSteps = 480;

struct RateCase {
    uint8_t rate;  // effective rate 4..63
    double fullMs, midMs;  // 0-100% and 10-90%
};

// Sets the carrier of channel 0 up with `regs` and keys it on at an F-number
// and block whose key-scale number, added whole (KSR), makes `rate` from a
// register value of rate / 4 for `stage`.
void KeyOnAtRate(pc::Opl2Chip& chip, OpRegs regs, pc::OplEgStage stage, uint8_t rate) {
    regs.r20 |= 0x10;  // key-scale rate
    CarrierOnly(chip, 0, regs);
    int ksn = rate & 3;  // block * 2 + F-number bit 9
    KeyOn(chip, 0, (ksn & 1) ? 0x200 : 0x100, static_cast<uint8_t>(ksn >> 1));
    SeeKeys(chip);
    ASSERT_EQ(chip.op[1].rate[static_cast<int>(stage)], rate);
}

// The two figures are within `fullTol` and `midTol` of the data sheet's
// (fractions), or half a sample where the figure is that short.
void ExpectNearTable(const char* what, const RateCase& c, long full, long mid, double fullTol, double midTol) {
    double wantFull = c.fullMs * kDataSheetSamplesPerMs, wantMid = c.midMs * kDataSheetSamplesPerMs;
    EXPECT_NEAR(full, wantFull, std::max(wantFull * fullTol, 1.0)) << what << " 0-100% at rate " << int(c.rate);
    EXPECT_NEAR(mid, wantMid, std::max(wantMid * midTol, 1.0)) << what << " 10-90% at rate " << int(c.rate);
}

TEST(Opl2Envelope, AttackTimesMatchTheDataSheet) {
    // Rates 4-7 show the quarter steps of the low two bits; 43-59 the fast
    // end, where the increments grow beyond one a sample.
    const RateCase cases[] = {
        {4, 2826.24, 1482.75}, {5, 2252.80, 1155.07}, {6, 1884.16, 991.23}, {7, 1597.44, 868.35},
        {8, 1413.12, 741.38},  {12, 706.56, 370.69},  {43, 3.12, 1.70},    {44, 2.76, 1.45},
        {45, 2.20, 1.13},      {46, 1.84, 0.97},      {47, 1.56, 0.85},    {48, 1.40, 0.73},
        {50, 0.92, 0.49},      {52, 0.70, 0.37},      {54, 0.46, 0.26},    {56, 0.38, 0.19},
        {57, 0.30, 0.14},      {58, 0.24, 0.11},      {59, 0.20, 0.11},
    };
    for (const RateCase& c : cases) {
        pc::Opl2Chip chip;
        pc::Opl2Reset(chip);
        OpRegs car;
        car.r60 = static_cast<uint8_t>((c.rate >> 2) << 4);
        KeyOnAtRate(chip, car, pc::OplEgStage::Attack, c.rate);
        long at10 = SamplesUntil(chip, [](const pc::OplOperator& o) { return o.env < kStepsAt10Percent; }, 1 << 20);
        long at90 = at10 + SamplesUntil(chip, [](const pc::OplOperator& o) { return o.env < kStepsAt90Percent; }, 1 << 20);
        long full = at90 + SamplesUntil(chip, [](const pc::OplOperator& o) { return o.env == 0; }, 1 << 20);
        ASSERT_GT(at10, 0) << "attack rate " << int(c.rate);
        // The whole attack within 2%. The data sheet's 10-90% figures come
        // from a smooth curve; the chip's steps land within 10% of them (an
        // attack linear in dB would take 60% less).
        ExpectNearTable("attack", c, full, at90 - at10, 0.02, 0.10);
    }
}

TEST(Opl2Envelope, AttackRate15IsInstantAndRate0NeverStarts) {
    pc::Opl2Chip chip;
    pc::Opl2Reset(chip);
    OpRegs car;
    car.r60 = 0xF0;
    CarrierOnly(chip, 0, car);
    KeyOn(chip, 0, 0x200, 0);
    SeeKeys(chip);
    EXPECT_EQ(chip.op[1].env, 511) << "the key-on sample shows the level from before";
    SeeKeys(chip);
    EXPECT_EQ(chip.op[1].env, 0);
    car.r60 = 0x00;
    CarrierOnly(chip, 1, car);
    KeyOn(chip, 1, 0x200, 0);
    Render(chip, 50000);
    EXPECT_EQ(chip.op[3].env, 511);
}

TEST(Opl2Envelope, DecayTimesMatchTheDataSheet) {
    // Decay all the way down: sustain level 15 and a non-sustaining envelope
    // that carries on at the same rate as release. Rates 21 and 30 are left
    // out: their printed 0-100% figures (1936.52, 488.96) break the halving
    // every other entry keeps and are misprints.
    const RateCase cases[] = {
        {4, 39280.64, 8212.48}, {16, 4910.08, 1026.56}, {17, 3927.04, 821.76}, {18, 3271.68, 688.64},
        {19, 2805.76, 591.36},  {28, 613.76, 128.32},   {29, 490.88, 102.72},  {32, 306.88, 64.16},
        {36, 153.44, 32.08},    {40, 76.72, 16.04},     {44, 38.36, 8.02},     {48, 19.20, 4.02},
        {52, 9.60, 2.02},       {56, 4.80, 1.01},       {57, 3.84, 0.81},      {58, 3.20, 0.69},
        {59, 2.74, 0.58},       {60, 2.40, 0.51},       {63, 2.40, 0.51},
    };
    for (const RateCase& c : cases) {
        pc::Opl2Chip chip;
        pc::Opl2Reset(chip);
        OpRegs car;
        car.r20 = 0x00;
        uint8_t reg = static_cast<uint8_t>(c.rate >> 2);
        car.r60 = static_cast<uint8_t>(0xF0 | reg);
        car.r80 = static_cast<uint8_t>(0xF0 | reg);
        KeyOnAtRate(chip, car, pc::OplEgStage::Decay, c.rate);
        // The decay starts when the instant attack has given way to it.
        ASSERT_GT(SamplesUntil(chip, [](const pc::OplOperator& o) { return o.stage != pc::OplEgStage::Attack; }, 8), 0);
        long at90 = SamplesUntil(chip, [](const pc::OplOperator& o) { return o.env >= kStepsAt90Percent; }, 1 << 22);
        long at10 = at90 + SamplesUntil(chip, [](const pc::OplOperator& o) { return o.env >= kStepsAt10Percent; }, 1 << 22);
        long full = at10 + SamplesUntil(chip, [](const pc::OplOperator& o) { return o.env >= kDecayTableSteps; }, 1 << 22);
        long silent = full + SamplesUntil(chip, [](const pc::OplOperator& o) { return o.env == pc::kEnvMax; }, 1 << 22);
        ASSERT_GT(at90, 0) << "decay rate " << int(c.rate);
        ExpectNearTable("decay", c, full, at10 - at90, 0.01, 0.03);
        // On to silence at the same pace.
        EXPECT_NEAR(silent, full * 511.0 / kDecayTableSteps, full * 0.01 + 4) << "decay rate " << int(c.rate);
    }
}

// The envelope generator is a state machine clocked once a sample: the
// level steps at the rate of the stage it is in, and the stage changes at
// most once a sample, at the sample after the level reached its end. From
// a key-on with attack rate 15 the level is at 0 dB at once, attack gives
// way to decay at the next sample and decay to sustain at the one after;
// a decay that reaches the sustain level takes one more step. Rate 15
// steps 4 a sample. Channel 0's carrier at block 0 (no key-scale offset),
// sample by sample from the one that sees the key-on.
TEST(Opl2Envelope, TheStageChangesAtMostOnceASample) {
    struct Case {
        const char* name;
        uint8_t r20, r60, r80;
        std::vector<uint16_t> levels;
        const char* stages;  // A attack, D decay, S sustain, at each sample
    };
    const Case cases[] = {
        // Sustain level 0, not sustaining: sustain steps at the release
        // rate, here 15, from the fourth sample after the key-on.
        {"attack 15, sustain level 0, release 15", 0x01, 0xF0, 0x0F, {511, 0, 0, 0, 4, 8, 12}, "AADSSSS"},
        // The one decay step before sustain, which holds (release 0).
        {"attack 15, decay 15, sustain level 0, release 0", 0x01, 0xFF, 0x00, {511, 0, 0, 4, 4, 4, 4}, "AADSSSS"},
        // Decay 15 towards sustain level 1 (16 steps): at 16 it steps once
        // more, then the sustaining envelope holds.
        {"decay 15 to sustain level 1, sustaining", 0x21, 0xFF, 0x10, {511, 0, 0, 4, 8, 12, 16, 20, 20, 20},
         "AADDDDDSSS"},
        // Rates 0: nothing steps, and the stages move on all the same.
        {"attack 15, decay 0, sustain level 0, sustaining", 0x21, 0xF0, 0x00, {511, 0, 0, 0, 0}, "AADSS"},
    };
    for (const Case& c : cases) {
        pc::Opl2Chip chip;
        pc::Opl2Reset(chip);
        OpRegs car;
        car.r20 = c.r20;
        car.r60 = c.r60;
        car.r80 = c.r80;
        CarrierOnly(chip, 0, car);
        KeyOn(chip, 0, 0x100, 0);
        std::vector<uint16_t> levels;
        std::string stages;
        for (size_t i = 0; i < c.levels.size(); ++i) {
            SeeKeys(chip);
            levels.push_back(chip.op[1].env);
            stages.push_back("ADSR"[static_cast<int>(chip.op[1].stage)]);
        }
        EXPECT_EQ(levels, c.levels) << c.name;
        EXPECT_EQ(stages, c.stages) << c.name;
    }
}

TEST(Opl2Envelope, IncrementPatternsAverageToTheRate) {
    // Each rate step of four doubles the speed; the two low bits add
    // quarters: rates 4n..4n+3 average (4 + low) / 8 steps every
    // 2^(12 - n) samples, and from rate 52 the steps grow to 2, 4 and 8 ... up
    // to 4 a sample at rates 60-63.
    for (int rate = 4; rate < 64; ++rate) {
        uint64_t sum = 0;
        const uint32_t n = 1 << 16;
        for (uint32_t c = 0; c < n; ++c) sum += pc::OplEnvelopeIncrement(static_cast<uint8_t>(rate), c);
        int high = rate >> 2, low = rate & 3;
        double expected = (4.0 + low) / 8.0 * std::pow(2.0, high - 12);
        if (high == 15) expected = 4.0;
        EXPECT_DOUBLE_EQ(static_cast<double>(sum) / n, expected) << "rate " << rate;
    }
    for (uint32_t c = 0; c < 1000; ++c) EXPECT_EQ(pc::OplEnvelopeIncrement(0, c), 0u);
}

TEST(Opl2Envelope, SustainHoldsUntilKeyOffThenReleases) {
    pc::Opl2Chip chip;
    pc::Opl2Reset(chip);
    OpRegs car;
    car.r20 = 0x21;  // sustaining, x1
    car.r60 = 0xF8;  // instant attack, decay 8
    car.r80 = 0x36;  // sustain level 3 (9 dB = 48 steps), release 6
    CarrierOnly(chip, 0, car);
    KeyOn(chip, 0, 0x200, 4);
    Render(chip, 20000);
    EXPECT_EQ(chip.op[1].stage, pc::OplEgStage::Sustain);
    EXPECT_EQ(chip.op[1].env, 48);
    auto held = Render(chip, 20000);
    EXPECT_EQ(chip.op[1].env, 48);
    EXPECT_GT(Rms(held), 1000);

    KeyOff(chip, 0, 0x200, 4);
    EXPECT_EQ(chip.op[1].stage, pc::OplEgStage::Sustain);  // until the next sample looks at the key
    SeeKeys(chip);
    EXPECT_EQ(chip.op[1].stage, pc::OplEgStage::Release);
    // Release 6 at block 4 (key-scale number 9, a quarter of it added):
    // rate 26, 6/8 of a step every 64 samples, for 463 steps.
    long n = SamplesUntil(chip, [](const pc::OplOperator& o) { return o.env == 511; }, 1 << 22);
    EXPECT_NEAR(n, 463 * 64 * 8 / 6, 463 * 64 * 8 / 6 * 0.01);
    auto after = Render(chip, 2000);
    // Silence: each silent operator's negative half is the one's
    // complement of 0, so the two of an additive channel leave -2.
    EXPECT_LE(Peak(after), 2);
}

TEST(Opl2Envelope, NonSustainingEnvelopeDecaysOnWithTheReleaseRate) {
    pc::Opl2Chip chip;
    pc::Opl2Reset(chip);
    OpRegs car;
    car.r20 = 0x01;  // not sustaining
    car.r60 = 0xFF;
    car.r80 = 0x3A;  // sustain level 3, release 10
    CarrierOnly(chip, 0, car);
    KeyOn(chip, 0, 0x200, 4);
    SeeKeys(chip);
    SeeKeys(chip);
    ASSERT_EQ(chip.op[1].env, 0);
    long n = SamplesUntil(chip, [](const pc::OplOperator& o) { return o.env == 511; }, 1 << 22);
    EXPECT_GT(n, 0);  // reached silence with the key still on
    EXPECT_TRUE(chip.ch[0].keyOn);
}

TEST(Opl2Envelope, KeyScaleRateRaisesTheRateWithTheOctave) {
    // Key-scale number = block * 2 + F-number bit 9 (bit 8 with note
    // select); KSR adds it whole to the rate, otherwise a quarter of it.
    struct Case {
        bool ksr, noteSelect;
        uint16_t fnum;
        uint8_t block;
        uint8_t expectedRate;  // decay 4: 16 + offset
    };
    const Case cases[] = {
        {false, false, 0x200, 7, 16 + 3}, {true, false, 0x200, 7, 16 + 15}, {true, false, 0x1FF, 7, 16 + 14},
        {true, true, 0x1FF, 7, 16 + 15},  {true, true, 0x0FF, 0, 16 + 0},   {true, false, 0x3FF, 0, 16 + 1},
    };
    for (const Case& c : cases) {
        pc::Opl2Chip chip;
        pc::Opl2Reset(chip);
        pc::Opl2WriteRegister(chip, 0x08, c.noteSelect ? 0x40 : 0x00);
        OpRegs car;
        car.r20 = static_cast<uint8_t>(0x21 | (c.ksr ? 0x10 : 0));
        car.r60 = 0xF4;
        CarrierOnly(chip, 0, car);
        KeyOn(chip, 0, c.fnum, c.block);
        EXPECT_EQ(chip.op[1].rate[static_cast<int>(pc::OplEgStage::Decay)], c.expectedRate)
            << "ksr " << c.ksr << " nts " << c.noteSelect << " fnum " << c.fnum << " block " << int(c.block);
    }
}

TEST(Opl2Envelope, KeyScaleLevelFollowsTheDataSheetTable) {
    // Attenuation in envelope steps (0.1875 dB) at block 7, F-number top
    // bits 15 and 8: 21 dB and 18 dB at 3 dB/octave.
    struct Case {
        uint8_t ksl;
        uint16_t fnum;
        uint8_t block;
        uint16_t steps;
    };
    const Case cases[] = {
        {1, 0x3FF, 7, 112},  // 21 dB at 3 dB/oct
        {1, 0x200, 7, 96},   // 18 dB
        {2, 0x3FF, 7, 56},   // 1.5 dB/oct: half
        {3, 0x3FF, 7, 224},  // 6 dB/oct: double
        {1, 0x3FF, 6, 96},   // an octave lower: 3 dB less
        {1, 0x040, 4, 0},    // low notes are never boosted
        {0, 0x3FF, 7, 0},
    };
    for (const Case& c : cases) {
        pc::Opl2Chip chip;
        pc::Opl2Reset(chip);
        OpRegs car;
        car.r40 = static_cast<uint8_t>(c.ksl << 6);
        CarrierOnly(chip, 0, car);
        KeyOn(chip, 0, c.fnum, c.block);
        EXPECT_EQ(chip.op[1].levelBase, c.steps) << "ksl " << int(c.ksl) << " fnum " << c.fnum;
    }
}

}  // namespace
