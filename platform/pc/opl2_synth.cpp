// The YM3812's sample loop: envelope generator, phase generator, operators,
// LFOs, the rhythm section and the output stage.
//
// Attenuation is carried in the log domain throughout, as in the chip: the
// wave's log-sine value (1/256 of an octave per unit) plus the envelope
// (0.1875 dB per step, 8 log-sine units) is turned into a linear amplitude
// by the exp ROM and a shift. An operator's output is 13 bits with sign,
// at most +-4084; negative halves are the one's complement, as the chip's
// adder makes them.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/pc/opl2_internal.h"
#include "platform/pc/opl2_synth.h"

namespace pc {
namespace {

constexpr uint32_t kPhaseMask = 0x7FFFF;  // 19-bit phase accumulator
constexpr int kPhaseToIndex = 9;          // top 10 bits address the wave
constexpr uint32_t kSilentLog = 12 << 8;  // 12 octaves down: the exp stage gives 0
constexpr uint16_t kNegate = 0x2000;      // wave table flag: negative half
constexpr int kEnvToLog = 3;              // one envelope step = 8 log-sine units

// Frequency multiplier x2 (register 0x20 bits 0-3): 1/2, 1 .. 10, 10, 12, 12, 15, 15.
constexpr uint8_t kMultX2[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

// Envelope increments: a rate's low two bits pick one of four patterns of
// eight steps; the high bits pick how often the pattern advances (rates
// below 48: one step every 2^(12 - rate/4) samples) and, from rate 52 up,
// how large the steps are.
constexpr uint8_t kEgSteps[4][4][8] = {
    {{0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1}},
    {{1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 2}, {1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 2, 2, 1, 2, 2, 2}},
    {{2, 2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 4, 2, 2, 2, 4}, {2, 4, 2, 4, 2, 4, 2, 4}, {2, 4, 4, 4, 2, 4, 4, 4}},
    {{4, 4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 4, 4, 4, 4, 4}},
};
constexpr int kEgEveryRateHigh = 12;  // rates 48 and up step every sample

// LFOs. Tremolo: a triangle over 210 positions, one every 64 samples
// (3.7 Hz), 0..105 envelope steps scaled down to 26 (4.875 dB, register
// 0xBD bit 7 set) or 6 (1.125 dB). Vibrato: eight positions, one every 1024
// samples (6.1 Hz), moving the F-number by up to its top three bits.
constexpr int kTremoloStepShift = 6;
constexpr uint32_t kTremoloPositions = 210;
constexpr int kVibratoStepShift = 10;
constexpr int kBlockSamples = 1 << kTremoloStepShift;  // LFOs hold within a block

// The noise generator: a 23-bit shift register fed back from bits 0 and 14.
// It shifts once every sample, in rhythm mode or not, so the noise the
// rhythm voices hear depends on the samples since reset. The data sheet and
// the die notes we know say nothing of its stepping; this is our choice.
constexpr int kNoiseTopBit = 22;
constexpr int kNoiseTap = 14;

// Output stage: the sum is clipped to 16 bits; the chip hands it to its DAC
// as a 10-bit mantissa with a 3-bit exponent, so larger values lose their
// low bits.
constexpr int kMantissaMax = 511;
constexpr int kMaxExponentShift = 6;

// The four waveforms over the full 1024-step cycle, built from the quarter
// log-sine ROM: the log value, with kNegate on a negative half.
//   0 sine; 1 half sine (negative half silent); 2 absolute sine;
//   3 the rising quarter of each half (pulse-sine), silent in between.
struct WaveTables {
    uint16_t wave[4][1024];
};

WaveTables BuildWaves() {
    WaveTables t{};
    for (uint32_t p = 0; p < 1024; ++p) {
        uint32_t quarter = (p & 0x100) ? (~p & 0xFF) : (p & 0xFF);
        uint16_t ls = kOplLogSinRom[quarter];
        bool negativeHalf = (p & 0x200) != 0;
        t.wave[0][p] = static_cast<uint16_t>(ls | (negativeHalf ? kNegate : 0));
        t.wave[1][p] = negativeHalf ? kSilentLog : ls;
        t.wave[2][p] = ls;
        t.wave[3][p] = (p & 0x100) ? kSilentLog : ls;
    }
    return t;
}

const WaveTables kWaves = BuildWaves();

// The exp stage unrolled over every log level an operator can produce
// (wave up to kSilentLog plus the envelope's 511 steps): level =
// integer.fraction in 1/256 steps of a power of two; the ROM gives the
// fraction, the integer part is a right shift; from 12 octaves down the
// result is 0. The upper half holds the same for a negative half-wave: the
// one's complement, as the chip's adder forms it.
constexpr uint32_t kLevels = kNegate;
static_assert(kSilentLog + (kEnvMax << kEnvToLog) < kLevels);
struct ExpTable {
    int16_t amp[2 * kLevels];
};

ExpTable BuildExp() {
    ExpTable t{};
    for (uint32_t level = 0; level < kLevels; ++level) {
        int v = level < kSilentLog ? static_cast<int>(((kOplExpRom[~level & 0xFF] | 0x400u) << 1) >> (level >> 8)) : 0;
        t.amp[level] = static_cast<int16_t>(v);
        t.amp[kNegate + level] = static_cast<int16_t>(~v);
    }
    return t;
}

const ExpTable kExp = BuildExp();

// Wave entry plus envelope attenuation (already in log units, steps << 3)
// to signed amplitude.
inline int Amplitude(uint32_t waveEntry, uint32_t attLog) { return kExp.amp[waveEntry + attLog]; }
inline uint16_t AttLog(uint32_t steps) { return static_cast<uint16_t>(std::min<uint32_t>(steps, kEnvMax) << kEnvToLog); }

// Whether the level has reached the end of the envelope's stage: attack at
// 0 dB, decay at the sustain level. Sustain and release end only by a key.
inline bool StageEnds(const OplOperator& o) {
    return (o.stage == OplEgStage::Attack && o.env == 0) || (o.stage == OplEgStage::Decay && o.env >= o.sustainEnv);
}

// One step of the level, on a sample where the stage's rate steps.
inline void StepEnvelope(OplOperator& o, uint32_t counter) {
    uint32_t inc = OplEnvelopeIncrement(o.rate[static_cast<int>(o.stage)], counter);
    if (inc == 0) return;
    if (o.stage == OplEgStage::Attack) {
        if (o.rate[static_cast<int>(OplEgStage::Attack)] >= kInstantAttackRate) {
            o.env = 0;
        } else {
            // Exponential approach: each step removes about inc/8 of the
            // remaining attenuation, at least one step.
            int env = o.env;
            env += ((-env - 1) * static_cast<int>(inc)) >> 3;
            o.env = static_cast<uint16_t>(std::max(env, 0));
        }
    } else {
        o.env = static_cast<uint16_t>(std::min<uint32_t>(o.env + inc, kEnvMax));
    }
    if (o.env == 0 || o.env >= o.sustainEnv) o.stageEnds = StageEnds(o);
}

// Attack gives way to decay, decay to sustain.
[[gnu::noinline]] void AdvanceStage(OplOperator& o) {
    o.stage = o.stage == OplEgStage::Attack ? OplEgStage::Decay : OplEgStage::Sustain;
    OplRefreshEnvelope(o);
}

// One sample of the envelope generator, a state machine clocked once a
// sample: the level steps at the rate of the stage it is in, and a stage
// whose end the last sample's level reached gives way to the next one,
// from the next sample. So after a key-on with an instant attack the level
// is at 0 dB at once, the change to decay comes a sample later and the
// change to sustain a sample after that; a decay that reaches the sustain
// level takes one more step of its own rate.
inline void EnvelopeSample(OplOperator& o, uint32_t counter) {
    bool ends = o.stageEnds;
    if ((counter & o.egMask) == 0) StepEnvelope(o, counter);
    if (ends) AdvanceStage(o);
}

int VibratoOffset(uint16_t fnum, uint32_t position, bool deep) {
    int range = (fnum >> 7) & 7;
    if ((position & 3) == 0) return 0;
    if (position & 1) range >>= 1;
    if (!deep) range >>= 1;
    return (position & 4) ? -range : range;
}

uint32_t TremoloValue(uint32_t counter, bool deep) {
    uint32_t pos = (counter >> kTremoloStepShift) % kTremoloPositions;
    uint32_t tri = pos < kTremoloPositions / 2 ? pos : kTremoloPositions - pos;
    return tri >> (deep ? 2 : 4);
}

// What one operator needs for a block in which the LFOs hold still.
struct OpBlock {
    uint32_t inc;      // phase increment per sample
    uint32_t level;    // total + key-scale level + tremolo
    const uint16_t* wave;
};

OpBlock PrepareOp(const Opl2Chip& chip, const OplOperator& o, const OplChannel& ch, uint32_t vibPos,
                  uint32_t tremolo) {
    int fnum = ch.fnum;
    if (o.vibrato) fnum += VibratoOffset(ch.fnum, vibPos, chip.deepVibrato);
    uint32_t base = (static_cast<uint32_t>(fnum) << ch.block) >> 1;
    OpBlock b;
    b.inc = (base * kMultX2[o.mult]) >> 1;
    b.level = o.levelBase + (o.tremolo ? tremolo : 0);
    b.wave = kWaves.wave[o.waveform];
    return b;
}

// Attenuation of each operator at each sample of a block. A row has room
// for kFillSlack more: a level held is filled four samples at a time, and
// may run over its end into samples worked out after it.
constexpr int kFillSlack = 3;
using BlockAttenuation = uint16_t[kOplOperators][kBlockSamples + kFillSlack];

// Sets att[from, to) to `a`, and possibly up to kFillSlack entries beyond.
inline void FillAttenuation(uint16_t* att, int from, int to, uint16_t a) {
    uint64_t four = a * 0x0001000100010001ull;
    for (int k = from; k < to; k += 4) std::memcpy(att + k, &four, sizeof four);
}

// The envelope runs apart from the signal path: it depends only on the
// sample counter and its own state. Between the samples at which its rate
// steps (every 2^k samples, k from the rate) nothing happens unless a
// stage has just ended, so the level is worked out at those samples only
// and held in between. Returns whether it held through the whole block;
// then only att[0] is written (most levels hold, and the held path reads
// no more: FillHeldRow writes the rest where it is needed).
bool RunEnvelope(OplOperator& o, uint32_t level, uint32_t counter, int n, uint16_t* att, bool everySample) {
    if (!everySample && OplParked(o)) {
        // Silent and unchanging (a sustain or release at 511 steps, if at
        // all, to 511): often the modulator of a note still playing, its
        // release stepping every sample.
        att[0] = AttLog(kEnvMax + level);
        return true;
    }
    int i = 0;
    if (o.restarting) {
        // The sample at which the key was seen going on still shows the
        // level from before: the generator works out this sample's level
        // before it restarts. The attack (or the jump to 0 dB of an instant
        // one) shows from the next sample.
        att[0] = AttLog(o.env + level);
        o.restarting = false;
        i = 1;
        ++counter;
    }
    bool held = true;
    while (i < n) {
        EnvelopeSample(o, counter);
        uint16_t a = AttLog(o.env + level);
        if (i == 0) {
            att[0] = a;
        } else if (held && a != att[0]) {
            held = false;
            FillAttenuation(att, 1, i, att[0]);
        }
        if (!held) att[i] = a;
        ++i;
        ++counter;
        // A stage that ended changes at the very next sample; otherwise
        // the next sample that can change anything is the next step. A
        // rate of 0 (egMask all ones) steps never.
        if (o.stageEnds || i >= n || everySample) continue;
        uint32_t hold = (0u - counter) & o.egMask;
        int until = hold >= static_cast<uint32_t>(n - i) ? n : i + static_cast<int>(hold);
        if (!held) FillAttenuation(att, i, until, a);
        counter += static_cast<uint32_t>(until - i);
        i = until;
    }
    return held;
}

// The whole row of a level that held (RunEnvelope wrote only its first).
inline void FillHeldRow(uint16_t* att, bool held, int n) {
    if (held) FillAttenuation(att, 1, n, att[0]);
}

// The melodic channels over a block. With feedback, each channel is one
// long chain of dependent table lookups from sample to sample, so channels
// run in pairs through one loop: the two chains overlap in the processor.
// The hot state is kept in locals so it stays in registers across the
// stores to the mix. The 19-bit accumulators are scaled to 32 bits, where
// they wrap by themselves and their top 10 bits are the wave index.
constexpr int kPhaseScale = 32 - 19;
constexpr int kIndexShift = 32 - 10;

// The modulator's feedback: the sum of its last two outputs, shifted right
// by 9 - feedback (register 0xC0+ bits 1-3; 0 is no feedback), so that
// feedback 7 is a modulation index of 4 pi and each step below halves it.
// The shift is done as a multiply by 2^(16 - shift) and a fixed shift by
// 16, which rounds the same (down) and takes no shift count register; the
// product stays below 2^27. Feedback 0 multiplies by 0.
constexpr int kFeedbackFixedShift = 16;
constexpr int kFeedbackShiftBase = 9;

constexpr int FeedbackScale(uint8_t feedback) {
    return feedback ? 1 << (kFeedbackFixedShift - (kFeedbackShiftBase - feedback)) : 0;
}

inline int FeedbackTerm(int sum, int scale) { return (sum * scale) >> kFeedbackFixedShift; }

struct ChannelRun {
    uint32_t mPhase, kPhase, mInc, kInc;
    int mOut, mPrev, kOut;
    const uint16_t* mWave;
    const uint16_t* kWave;
    const uint16_t* mAtt;
    const uint16_t* kAtt;
    // Both levels held through the block: where they begin in the exp table.
    const int16_t* mExp;
    const int16_t* kExp;
    int fbScale;          // the feedback term's scale; 0 without feedback
    int fmMask;           // -1: the carrier is modulated (connection 0)
    int addMask;          // -1: the modulator is heard too (connection 1)
};

ChannelRun LoadRun(const Opl2Chip& chip, int c, const OpBlock* blocks, const BlockAttenuation& att) {
    const OplChannel& ch = chip.ch[c];
    const OplOperator& m = chip.op[c * 2];
    const OplOperator& k = chip.op[c * 2 + 1];
    ChannelRun r;
    r.mPhase = m.phase << kPhaseScale;
    r.kPhase = k.phase << kPhaseScale;
    r.mInc = blocks[c * 2].inc << kPhaseScale;
    r.kInc = blocks[c * 2 + 1].inc << kPhaseScale;
    r.mOut = m.out;
    r.mPrev = m.prevOut;
    r.kOut = k.out;
    r.mWave = blocks[c * 2].wave;
    r.kWave = blocks[c * 2 + 1].wave;
    r.mAtt = att[c * 2];
    r.kAtt = att[c * 2 + 1];
    r.mExp = kExp.amp + r.mAtt[0];
    r.kExp = kExp.amp + r.kAtt[0];
    r.fbScale = FeedbackScale(ch.feedback);
    r.fmMask = ch.additive ? 0 : -1;
    r.addMask = ch.additive ? -1 : 0;
    return r;
}

void StoreRun(Opl2Chip& chip, int c, const ChannelRun& r) {
    OplOperator& m = chip.op[c * 2];
    OplOperator& k = chip.op[c * 2 + 1];
    m.phase = r.mPhase >> kPhaseScale;
    k.phase = r.kPhase >> kPhaseScale;
    m.out = static_cast<int16_t>(r.mOut);
    m.prevOut = static_cast<int16_t>(r.mPrev);
    // A carrier's past outputs feed nothing; only its last is kept.
    k.out = static_cast<int16_t>(r.kOut);
}

// One operator's output for a wave entry. A parked operator is at full
// attenuation, where the exp stage gives 0 for any entry and the one's
// complement -1 on a negative half: its output is only the entry's sign.
template <bool kParked>
inline int OpValue(uint32_t waveEntry, uint32_t attLog) {
    if constexpr (kParked) {
        return (waveEntry & kNegate) ? -1 : 0;
    } else {
        return Amplitude(waveEntry, attLog);
    }
}

// One channel's sample; returns what it adds to the mix. A parked channel
// (kParked) runs its phases, feedback and modulation exactly the same.
template <bool kParked>
inline int ChannelSample(uint32_t& mPhase, uint32_t& kPhase, int& mOut, int& mPrev, int& kOut, const ChannelRun& r,
                         int i) {
    // Modulator: phase moved by its own feedback (FeedbackTerm).
    int fb = FeedbackTerm(mOut + mPrev, r.fbScale);
    uint32_t mIndex = ((mPhase >> kIndexShift) + static_cast<uint32_t>(fb)) & 0x3FF;
    mPhase += r.mInc;
    int mv = OpValue<kParked>(r.mWave[mIndex], kParked ? 0 : r.mAtt[i]);
    mPrev = mOut;
    mOut = mv;
    // Carrier: phase moved by the modulator's output (connection 0).
    uint32_t kIndex = ((kPhase >> kIndexShift) + static_cast<uint32_t>(mv & r.fmMask)) & 0x3FF;
    kPhase += r.kInc;
    kOut = OpValue<kParked>(r.kWave[kIndex], kParked ? 0 : r.kAtt[i]);
    return kOut + (mv & r.addMask);
}

// One channel alone: a parked one (whose attenuations are not read: its
// envelopes were not run), or the bass drum, which reaches the mix
// kWeight = 2 times.
template <bool kParked, int kWeight = 1>
void RenderSingle(ChannelRun& a, int32_t* mix, int n) {
    uint32_t mPhase = a.mPhase, kPhase = a.kPhase;
    int mOut = a.mOut, mPrev = a.mPrev, kOut = a.kOut;
    for (int i = 0; i < n; ++i) mix[i] += kWeight * ChannelSample<kParked>(mPhase, kPhase, mOut, mPrev, kOut, a, i);
    a.mPhase = mPhase, a.kPhase = kPhase, a.mOut = mOut, a.mPrev = mPrev, a.kOut = kOut;
}

// A parked channel that stays at 0 through the block: both waves without a
// negative half (waveforms 1-3), or standing still at a positive entry
// with nothing fed back. Only the phases move, by whole multiples of their
// increments.
bool StaysSilent(const ChannelRun& r) {
    auto negative = [](const uint16_t* wave) { return wave == kWaves.wave[0]; };
    bool modulatorQuiet =
        !negative(r.mWave) ||
        (r.mInc == 0 && r.mOut == 0 && r.mPrev == 0 && (r.mWave[r.mPhase >> kIndexShift] & kNegate) == 0);
    bool carrierQuiet = !negative(r.kWave) || (r.kInc == 0 && (r.kWave[r.kPhase >> kIndexShift] & kNegate) == 0);
    return modulatorQuiet && carrierQuiet;
}

void SkipSilent(ChannelRun& r, int n) {
    r.mPhase += r.mInc * static_cast<uint32_t>(n);
    r.kPhase += r.kInc * static_cast<uint32_t>(n);
    r.mPrev = n >= 2 ? 0 : r.mOut;
    r.mOut = 0;
    r.kOut = 0;
}

// The channels that sound, K through one loop, each channel's state in
// locals. Held (kVarying false) is the common case of music that plays: a
// channel with feedback, its carrier modulated (connection 0), and both
// levels held through the block (a sustained note, or an envelope
// stepping at most every 64 samples). Then no mask, no attenuation array
// and no branch is needed in the loop: the modulator's chain is its
// feedback sum, the wave and the exp lookup, the carrier's is the same
// without the sum. Varying: any other channel, its levels read sample by
// sample and its feedback, modulation and modulator's output masked in or
// out.
template <int K, bool kVarying>
void RenderGroup(ChannelRun* runs, int32_t* mix, int n) {
    // Both 19-bit phases in one register, the modulator's at bit 32 and the
    // carrier's at bit 0, advanced by one add: the carries out of the
    // carrier's (at most one a sample) collect in the 13 bits above it.
    constexpr int kPackedModulator = 32;
    uint64_t phases[K], incs[K];
    int mOut[K], mPrev[K], kOut[K], fbScale[K], fmMask[K], addMask[K];
    const uint16_t* mWave[K];
    const uint16_t* kWave[K];
    const int16_t* mRow[K];
    const int16_t* kRow[K];
    const uint16_t* mAtt[K];
    const uint16_t* kAtt[K];
#pragma GCC unroll 16
    for (int k = 0; k < K; ++k) {
        const ChannelRun& r = runs[k];
        phases[k] = (uint64_t{r.mPhase >> kPhaseScale} << kPackedModulator) | (r.kPhase >> kPhaseScale);
        incs[k] = (uint64_t{r.mInc >> kPhaseScale} << kPackedModulator) | (r.kInc >> kPhaseScale);
        mOut[k] = r.mOut, mPrev[k] = r.mPrev, kOut[k] = r.kOut, fbScale[k] = r.fbScale;
        fmMask[k] = r.fmMask, addMask[k] = r.addMask;
        mWave[k] = r.mWave, kWave[k] = r.kWave, mRow[k] = r.mExp, kRow[k] = r.kExp;
        mAtt[k] = r.mAtt, kAtt[k] = r.kAtt;
    }
    for (int i = 0; i < n; ++i) {
        int sum = 0;
#pragma GCC unroll 16
        for (int k = 0; k < K; ++k) {
            int fb = FeedbackTerm(mOut[k] + mPrev[k], fbScale[k]);
            uint32_t mIndex = (static_cast<uint32_t>(phases[k] >> (kPackedModulator + kPhaseToIndex)) + static_cast<uint32_t>(fb)) & 0x3FF;
            int mv;
            if constexpr (kVarying) {
                mv = Amplitude(mWave[k][mIndex], mAtt[k][i]);
            } else {
                mv = mRow[k][mWave[k][mIndex]];
            }
            mPrev[k] = mOut[k];
            mOut[k] = mv;
            int fm = kVarying ? mv & fmMask[k] : mv;
            uint32_t kIndex = (static_cast<uint32_t>(phases[k] >> kPhaseToIndex) + static_cast<uint32_t>(fm)) & 0x3FF;
            phases[k] += incs[k];
            if constexpr (kVarying) {
                kOut[k] = Amplitude(kWave[k][kIndex], kAtt[k][i]);
                sum += kOut[k] + (mv & addMask[k]);
            } else {
                kOut[k] = kRow[k][kWave[k][kIndex]];
                sum += kOut[k];
            }
        }
        mix[i] += sum;
    }
#pragma GCC unroll 16
    for (int k = 0; k < K; ++k) {
        ChannelRun& r = runs[k];
        r.mPhase = static_cast<uint32_t>(phases[k] >> kPackedModulator) << kPhaseScale;
        r.kPhase = static_cast<uint32_t>(phases[k]) << kPhaseScale;
        r.mOut = mOut[k], r.mPrev = mPrev[k], r.kOut = kOut[k];
    }
}

// The last `count` (at most K) channels of a kind.
template <int K, bool kVarying>
void RenderGroupRest(ChannelRun* runs, int count, int32_t* mix, int n) {
    if (count == K) {
        RenderGroup<K, kVarying>(runs, mix, n);
    } else if constexpr (K > 1) {
        RenderGroupRest<K - 1, kVarying>(runs, count, mix, n);
    }
}

// Any number of channels of one kind, kWays at a time. Each channel's
// modulator is a chain of dependent steps from sample to sample (feedback,
// wave, exp), so the more chains one loop runs side by side, the more of
// them overlap in the processor: every held channel runs in one loop. The
// varying ones are few at a time and their loop needs more registers: in
// threes.
template <bool kVarying>
void RenderGroups(ChannelRun* runs, int count, int32_t* mix, int n) {
    constexpr int kWays = kVarying ? 3 : kOplChannels;
    for (; count >= kWays; count -= kWays, runs += kWays) RenderGroup<kWays, kVarying>(runs, mix, n);
    RenderGroupRest<kWays - 1, kVarying>(runs, count, mix, n);
}

bool ChannelParked(const Opl2Chip& chip, int c) { return OplParked(chip.op[2 * c]) && OplParked(chip.op[2 * c + 1]); }

// `held[o]`: operator o's level holds through the block (only its first
// attenuation is written).
void RenderMelodic(Opl2Chip& chip, int channels, const OpBlock* blocks, BlockAttenuation& att,
                   const bool* parked, const bool* held, int32_t* mix, int n) {
    // Parked channels first, each on its own; then the held ones and the
    // varying ones, each kind in groups (see RenderGroup).
    ChannelRun heldRuns[kOplChannels], varyingRuns[kOplChannels];
    int heldChannels[kOplChannels], varyingChannels[kOplChannels];
    int heldCount = 0, varyingCount = 0;
    for (int c = 0; c < channels; ++c) {
        if (!parked[c]) {
            const OplChannel& ch = chip.ch[c];
            if (!chip.alwaysFull && ch.feedback && !ch.additive && held[2 * c] && held[2 * c + 1]) {
                heldRuns[heldCount] = LoadRun(chip, c, blocks, att);
                heldChannels[heldCount++] = c;
            } else {
                FillHeldRow(att[2 * c], held[2 * c], n);
                FillHeldRow(att[2 * c + 1], held[2 * c + 1], n);
                varyingRuns[varyingCount] = LoadRun(chip, c, blocks, att);
                varyingChannels[varyingCount++] = c;
            }
            continue;
        }
        ChannelRun r = LoadRun(chip, c, blocks, att);
        if (StaysSilent(r)) {
            SkipSilent(r, n);
        } else {
            RenderSingle<true>(r, mix, n);
        }
        StoreRun(chip, c, r);
    }
    RenderGroups<false>(heldRuns, heldCount, mix, n);
    for (int h = 0; h < heldCount; ++h) StoreRun(chip, heldChannels[h], heldRuns[h]);
    RenderGroups<true>(varyingRuns, varyingCount, mix, n);
    for (int v = 0; v < varyingCount; ++v) StoreRun(chip, varyingChannels[v], varyingRuns[v]);
}

inline uint32_t Bit(uint32_t v, int n) { return (v >> n) & 1; }

// The noise register's next state: one shift, fed back from bits 0 and 14.
inline uint32_t NextNoise(uint32_t noise) {
    uint32_t fb = (noise ^ (noise >> kNoiseTap)) & 1;
    return (noise >> 1) | (fb << kNoiseTopBit);
}

// One operator's sample at a given 10-bit phase; the accumulator advances.
inline int OpAt(OplOperator& o, const OpBlock& b, uint32_t index, uint32_t attenuation) {
    o.phase = (o.phase + b.inc) & kPhaseMask;
    int v = Amplitude(b.wave[index & 0x3FF], attenuation);
    o.prevOut = o.out;
    o.out = static_cast<int16_t>(v);
    return v;
}

inline uint32_t PhaseIndex(const OplOperator& o) { return o.phase >> kPhaseToIndex; }

// Rhythm mode: channel 6 is the bass drum; channel 7's operators are the
// hi-hat and the snare, channel 8's the tom-tom and the cymbal. Hi-hat,
// snare and cymbal take their phase from bits of the hi-hat's and the
// cymbal's phase accumulators and the noise generator. Every rhythm voice
// reaches the output twice.
void RenderRhythm(Opl2Chip& chip, const OpBlock* blocks, BlockAttenuation& att, const bool* held, int32_t* mix,
                  int n) {
    constexpr int kBdChannel = 6, kHh = 14, kSd = 15, kTt = 16, kCy = 17;
    constexpr int kRhythmWeight = 2;
    for (int o = 2 * kBdChannel; o < kOplOperators; ++o) FillHeldRow(att[o], held[o], n);
    // Bass drum: an ordinary two-operator voice of which only the carrier
    // is heard (with connection 1 it is not modulated).
    ChannelRun bd = LoadRun(chip, kBdChannel, blocks, att);
    bd.addMask = 0;
    RenderSingle<false, kRhythmWeight>(bd, mix, n);
    StoreRun(chip, kBdChannel, bd);

    OplOperator& hh = chip.op[kHh];
    OplOperator& sd = chip.op[kSd];
    OplOperator& tt = chip.op[kTt];
    OplOperator& cy = chip.op[kCy];
    for (int i = 0; i < n; ++i) {
        uint32_t hp = PhaseIndex(hh);
        uint32_t cp = PhaseIndex(cy);
        uint32_t noiseBit = chip.noise & 1;
        uint32_t ring = (Bit(hp, 2) ^ Bit(hp, 7)) | (Bit(hp, 3) ^ Bit(cp, 5)) | (Bit(cp, 3) ^ Bit(cp, 5));
        uint32_t hhPhase = (ring << 9) | ((ring ^ noiseBit) ? 0xD0 : 0x34);
        uint32_t sdPhase = (Bit(hp, 8) << 9) | ((Bit(hp, 8) ^ noiseBit) << 8);
        uint32_t cyPhase = (ring << 9) | 0x80;

        int hv = OpAt(hh, blocks[kHh], hhPhase, att[kHh][i]);
        int sv = OpAt(sd, blocks[kSd], sdPhase, att[kSd][i]);
        int tv = OpAt(tt, blocks[kTt], PhaseIndex(tt), att[kTt][i]);
        int cv = OpAt(cy, blocks[kCy], cyPhase, att[kCy][i]);

        mix[i] += kRhythmWeight * (hv + sv + tv + cv);

        chip.noise = NextNoise(chip.noise);
    }
}

// The noise register over n samples, up to kNoiseJump shifts at a time:
// the bits fed back by the next shifts are bits 0.. and 14.. of the
// register as it stands, as long as the bit at 14 + k - 1 has not itself
// been shifted in (k <= 23 - 14).
constexpr int kNoiseJump = kNoiseTopBit + 1 - kNoiseTap;

void AdvanceNoise(Opl2Chip& chip, int n) {
    uint32_t noise = chip.noise;
    for (; n > 0; n -= kNoiseJump) {
        int k = std::min(n, kNoiseJump);
        uint32_t fed = (noise ^ (noise >> kNoiseTap)) & ((1u << k) - 1);
        noise = (noise >> k) | (fed << (kNoiseTopBit + 1 - k));
    }
    chip.noise = noise;
}

// The envelope generator reads each operator's key inputs once a sample.
// Register writes come only between Opl2Render calls, so within one call
// the keys hold and only its first sample can see a change. A key that
// went off and on again (or on and off) between two samples is no change.
// Returns the operators keyed on at this sample, one bit each.
uint32_t SampleKeys(Opl2Chip& chip) {
    uint32_t keyedOn = 0;
    for (int i = 0; i < kOplOperators; ++i) {
        OplOperator& o = chip.op[i];
        bool key = o.keys != 0;
        if (key == o.keySampled) continue;
        o.keySampled = key;
        if (key) {
            // Off at the last sample, on at this one: the envelope restarts
            // in attack, from the level it is at.
            o.stage = OplEgStage::Attack;
            o.restarting = true;
            keyedOn |= 1u << i;
        } else {
            o.restarting = false;
            o.stage = OplEgStage::Release;
        }
        OplRefreshEnvelope(o);
    }
    return keyedOn;
}

// The output stage over a block, without a branch so the loop vectorizes:
// past the mantissa's range, a value loses as many low bits as its
// magnitude has bits above the mantissa's nine (at most
// kMaxExponentShift): the magnitude's bits from bit 9 up, smeared down,
// are the bits lost. (Clearing them is an arithmetic shift right and
// back.) The magnitude of a negative value is its one's complement.
constexpr int kMantissaBits = 9;
static_assert(kMantissaMax == (1 << kMantissaBits) - 1);
static_assert((32767 >> kMantissaBits) == (1 << kMaxExponentShift) - 1);

void OutputStage(const int32_t* mix, int16_t* out, int n) {
    for (int i = 0; i < n; ++i) {
        int32_t v = std::clamp(mix[i], -32768, 32767);
        int32_t lost = (v ^ (v >> 31)) >> kMantissaBits;
        lost |= lost >> 1;
        lost |= lost >> 2;
        lost |= lost >> 4;
        out[i] = static_cast<int16_t>(v & ~lost);
    }
}

}  // namespace

bool OplParked(const OplOperator& o) {
    if (o.env != kEnvMax || o.restarting || o.stageEnds) return false;
    // A decay at 511 is past its end (at most 496) and becomes sustain at
    // the next sample; a step of sustain or release adds to 511 and is
    // clipped back.
    return o.stage != OplEgStage::Attack || o.rate[static_cast<int>(OplEgStage::Attack)] == 0;
}

void OplRefreshEnvelope(OplOperator& o) {
    o.stageEnds = StageEnds(o);
    uint8_t rate = o.rate[static_cast<int>(o.stage)];
    int high = rate >> 2;
    if (rate == 0) {
        o.egMask = ~0u;  // never steps (a lone call at counter 0 adds nothing)
    } else if (high < kEgEveryRateHigh) {
        o.egMask = (1u << (kEgEveryRateHigh - high)) - 1;
    } else {
        o.egMask = 0;
    }
}

uint32_t OplEnvelopeIncrement(uint8_t rate, uint32_t counter) {
    if (rate == 0) return 0;
    int high = rate >> 2;
    int low = rate & 3;
    if (high < kEgEveryRateHigh) {
        int shift = kEgEveryRateHigh - high;
        if (counter & ((1u << shift) - 1)) return 0;
        return kEgSteps[0][low][(counter >> shift) & 7];
    }
    return kEgSteps[high - kEgEveryRateHigh][low][counter & 7];
}

int OplOperatorOutput(uint32_t phase10, uint32_t attenuation, uint8_t waveform) {
    return Amplitude(kWaves.wave[waveform & 3][phase10 & 0x3FF], AttLog(attenuation));
}

void Opl2WarmUp() {
    // One load a cache line, all independent: the processor has many of
    // them in flight at once, where the synthesis would miss one at a time
    // in the middle of its chains.
    constexpr size_t kLine = 64;
    uint32_t sum = 0;
    const auto* exp = reinterpret_cast<const volatile uint8_t*>(&kExp);
    for (size_t i = 0; i < sizeof kExp; i += kLine) sum += exp[i];
    const auto* waves = reinterpret_cast<const volatile uint8_t*>(&kWaves);
    for (size_t i = 0; i < sizeof kWaves; i += kLine) sum += waves[i];
    (void)sum;
}

void Opl2Render(Opl2Chip& chip, int16_t* out, size_t count) {
    if (count == 0) return;
    uint32_t phaseResets = SampleKeys(chip);
    while (count > 0) {
        int n = kBlockSamples - static_cast<int>(chip.counter & (kBlockSamples - 1));
        if (static_cast<size_t>(n) > count) n = static_cast<int>(count);
        // A key-on sample is a block of its own: the phase generator still
        // gives the old phase at it, and its reset to 0 takes effect from
        // the next sample.
        if (phaseResets != 0) n = 1;
        uint32_t vibPos = (chip.counter >> kVibratoStepShift) & 7;
        uint32_t tremolo = TremoloValue(chip.counter, chip.deepTremolo);
        const int melodic = chip.rhythm ? 6 : kOplChannels;
        // A parked channel's envelopes would not change in the block: they
        // are not run, and the channel takes the short path. The rhythm
        // channels always take the full one.
        bool parked[kOplChannels] = {};
        for (int c = 0; c < melodic; ++c) parked[c] = !chip.alwaysFull && ChannelParked(chip, c);
        OpBlock blocks[kOplOperators];
        BlockAttenuation att;
        bool held[kOplOperators] = {};
        for (int o = 0; o < kOplOperators; ++o) {
            blocks[o] = PrepareOp(chip, chip.op[o], chip.ch[o / 2], vibPos, tremolo);
            if (!parked[o / 2]) held[o] = RunEnvelope(chip.op[o], blocks[o].level, chip.counter, n, att[o], chip.alwaysFull);
        }
        std::array<int32_t, kBlockSamples> mix{};
        RenderMelodic(chip, melodic, blocks, att, parked, held, mix.data(), n);
        if (chip.rhythm) {
            RenderRhythm(chip, blocks, att, held, mix.data(), n);
        } else {
            AdvanceNoise(chip, n);
        }
        OutputStage(mix.data(), out, n);
        for (int o = 0; phaseResets != 0; ++o, phaseResets >>= 1) {
            // Reset, then advanced by this sample's increment as usual.
            if (phaseResets & 1) chip.op[o].phase = blocks[o].inc & kPhaseMask;
        }
        chip.counter += static_cast<uint32_t>(n);
        out += n;
        count -= static_cast<size_t>(n);
    }
}

}  // namespace pc
