// The YM3812's sound generation: 18 operators in 9 two-operator channels,
// run one sample at a time at the chip's own rate (3,579,545 / 72 Hz, one
// sample every 24 PIT clocks), the way the chip computes them: phase
// accumulators, log-sine and exponential ROM lookups, the envelope
// generator's counter-driven steps, the two LFOs and the rhythm section's
// noise.
//
// The struct is plain data; Opl2Reset/Opl2WriteRegister/Opl2Render are the whole
// interface. Timers and status live with the port device (opl2.h).
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc {

// The chip runs from the PC's 14.31818 MHz crystal divided by 4
// (3,579,545 Hz) and makes one sample every 72 of its clocks: 49,715.90 Hz.
// The PIT runs from the same crystal divided by 12, so a sample is exactly
// 24 PIT clocks.
constexpr double kOplSampleRate = 3579545.0 / 72.0;
constexpr uint32_t kPitClocksPerOplSample = 24;
constexpr int kOplChannels = 9;
constexpr int kOplOperators = 18;

// The two ROMs of the chip, 256 entries each (opl2_tables.cpp).
// Quarter-wave log-sine: round(-log2(sin((i + 0.5) * pi / 512)) * 256), the
// attenuation of one quarter of a sine wave in 1/256 steps of a power of 2.
extern const uint16_t kOplLogSinRom[256];
// Exponential: round((2^(i / 256) - 1) * 1024), the fraction of a power of 2
// that turns an attenuation back into a linear amplitude.
extern const uint16_t kOplExpRom[256];

enum class OplEgStage : uint8_t { Attack, Decay, Sustain, Release };

struct OplOperator {
    // Register 0x20+: bit 7 tremolo (AM), bit 6 vibrato, bit 5 sustaining
    // envelope (EG type), bit 4 key-scale rate, bits 0-3 multiplier.
    bool tremolo = false, vibrato = false, sustaining = false, ksr = false;
    uint8_t mult = 0;
    // Register 0x40+: bits 6-7 key-scale level, bits 0-5 total level.
    uint8_t ksl = 0, totalLevel = 0;
    // Registers 0x60+ (attack, decay) and 0x80+ (sustain level, release).
    uint8_t attack = 0, decay = 0, sustainLevel = 0, release = 0;
    uint8_t waveform = 0;  // register 0xE0+ bits 0-1

    // Key inputs: bit 0 from the channel's key-on, bit 1 from a rhythm key.
    // Register writes only set these; the envelope generator reads them once
    // a sample (see Opl2Render).
    uint8_t keys = 0;
    bool keySampled = false;  // the key as the envelope generator saw it at its last sample
    bool restarting = false;  // keyed on at this sample: it still shows the old level and phase
    // The level shown at the last sample is the end of the stage (attack
    // at 0 dB, decay at the sustain level): the stage changes at the next
    // sample. The envelope changes stage at most once a sample.
    bool stageEnds = false;

    uint32_t phase = 0;       // 19-bit accumulator; its top 10 bits index the wave
    uint16_t env = 511;       // attenuation 0..511 in steps of 0.1875 dB
    OplEgStage stage = OplEgStage::Release;
    uint16_t levelBase = 0;   // total level + key-scale level, in envelope steps
    uint8_t keyScale = 0;     // the channel's key-scale number (0..15)
    uint8_t rate[4] = {};     // effective rate 0..63 of each stage
    uint16_t sustainEnv = 0;  // attenuation where decay gives way to sustain
    uint32_t egMask = ~0u;    // the envelope steps where (counter & egMask) == 0
    int16_t out = 0, prevOut = 0;  // this and the previous output, for feedback
};

struct OplChannel {
    uint16_t fnum = 0;   // registers 0xA0+ (bits 0-7) and 0xB0+ bits 0-1
    uint8_t block = 0;   // register 0xB0+ bits 2-4
    bool keyOn = false;  // register 0xB0+ bit 5
    uint8_t feedback = 0;  // register 0xC0+ bits 1-3
    bool additive = false; // register 0xC0+ bit 0: 1 = both operators heard
};

struct Opl2Chip {
    OplOperator op[kOplOperators];  // channel c: op[2c] modulator, op[2c+1] carrier
    OplChannel ch[kOplChannels];
    bool waveSelect = false;   // register 0x01 bit 5: writes to 0xE0-0xF5 take effect
    bool noteSelect = false;   // register 0x08 bit 6
    bool deepTremolo = false;  // register 0xBD bit 7
    bool deepVibrato = false;  // register 0xBD bit 6
    bool rhythm = false;       // register 0xBD bit 5
    uint8_t rhythmKeys = 0;    // register 0xBD bits 0-4
    uint32_t counter = 0;      // samples since reset: drives envelopes and LFOs
    uint32_t noise = 1;        // 23-bit noise shift register
    uint8_t regs[256] = {};    // last value written to each register
    // Tests: every channel through the full path, sample by sample, none
    // through the short paths (parked: silent and unchanging; held: levels
    // that hold through a block; envelopes worked out only where they
    // step). The samples are the same.
    bool alwaysFull = false;
};

void Opl2Reset(Opl2Chip& chip);
// A register write between two samples. A key bit written here is seen by
// the envelope generator at the next sample: a key-off and a key-on written
// between the same two samples are no key-off at all.
void Opl2WriteRegister(Opl2Chip& chip, uint8_t reg, uint8_t value);
// Renders `count` samples into `out`: the nine channels summed, clipped to
// 16 bits and reduced to the precision of the chip's floating-point output.
void Opl2Render(Opl2Chip& chip, int16_t* out, size_t count);
// Brings the synthesis's tables into the caches, for a caller about to
// render after a pause long enough for them to have gone cold (an audio
// callback): fetched all at once they cost a fraction of what missing
// them one at a time in the sample loop does.
void Opl2WarmUp();

// Pieces of the chip exposed for tests.
// One operator's output for a 10-bit phase, an attenuation in envelope steps
// (0..511) and a waveform (0..3): the chip's log-sine / exp path.
int OplOperatorOutput(uint32_t phase10, uint32_t attenuation, uint8_t waveform);
// The envelope's increment at sample counter `counter` for effective rate
// 0..63 (0 = no change).
uint32_t OplEnvelopeIncrement(uint8_t rate, uint32_t counter);
// True while an operator is at full attenuation and its envelope cannot
// move until a register is written: released or sustaining at 511, or
// keyed with attack rate 0. Its output is then 0, or -1 on a negative
// half-wave.
bool OplParked(const OplOperator& o);

}  // namespace pc
