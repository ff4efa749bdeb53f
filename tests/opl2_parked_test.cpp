// The short paths must give the samples and the chip state of the full
// path (every channel sample by sample) exactly. Parked channels (both
// operators silent and unchanging): the -1 of a silent negative half-wave,
// feedback and modulation of those -1s, phases that go on turning,
// vibrato, the noise generator, and the moment a write wakes a channel up.
// Held channels (feedback, connection 0, both levels unchanged through a
// block) and envelopes worked out only at the samples where their rates
// step: every rate, stage changes inside a block, levels written between
// blocks.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/pc/opl2_synth.h"
#include "tests/opl2_test_util.h"

namespace {

using namespace opl2test;

// Two chips fed the same writes, one rendering every channel in full.
struct Twins {
    pc::Opl2Chip fast, full;
    Twins() {
        pc::Opl2Reset(fast);
        pc::Opl2Reset(full);
        full.alwaysFull = true;
    }
    void Write(uint8_t reg, uint8_t value) {
        pc::Opl2WriteRegister(fast, reg, value);
        pc::Opl2WriteRegister(full, reg, value);
    }
    // Renders `n` samples on both in pieces of odd sizes, so blocks are cut
    // everywhere; stops at the first difference.
    void RenderAndCompare(size_t n, const char* when) {
        static const size_t kPieces[] = {1, 7, 64, 63, 100, 3, 1000, 2};
        size_t done = 0;
        for (size_t k = 0; done < n; ++k) {
            size_t piece = std::min(n - done, kPieces[k % std::size(kPieces)]);
            std::vector<int16_t> a(piece), b(piece);
            pc::Opl2Render(fast, a.data(), piece);
            pc::Opl2Render(full, b.data(), piece);
            for (size_t i = 0; i < piece; ++i) {
                ASSERT_EQ(a[i], b[i]) << when << ": sample " << done + i;
            }
            done += piece;
        }
        ExpectSameState(when);
    }
    void ExpectSameState(const char* when) {
        for (int o = 0; o < pc::kOplOperators; ++o) {
            const pc::OplOperator& x = fast.op[o];
            const pc::OplOperator& y = full.op[o];
            EXPECT_EQ(x.phase, y.phase) << when << " op " << o;
            EXPECT_EQ(x.env, y.env) << when << " op " << o;
            EXPECT_EQ(x.stage, y.stage) << when << " op " << o;
            EXPECT_EQ(x.egMask, y.egMask) << when << " op " << o;
            EXPECT_EQ(x.out, y.out) << when << " op " << o;
            EXPECT_EQ(x.prevOut, y.prevOut) << when << " op " << o;
        }
        EXPECT_EQ(fast.noise, full.noise) << when;
        EXPECT_EQ(fast.counter, full.counter) << when;
    }
};

// Every channel a different voice: waveforms 0-3, feedback 0-7, both
// connections, vibrato and tremolo on some, release 15 to park quickly.
void SetUpVoices(Twins& t) {
    t.Write(0x01, 0x20);
    t.Write(0xBD, 0xC0);
    for (int c = 0; c < pc::kOplChannels; ++c) {
        uint8_t s = kSlot[c];
        t.Write(0x20 + s, static_cast<uint8_t>((c & 1 ? 0xC0 : 0x00) | 0x01));
        t.Write(0x23 + s, static_cast<uint8_t>((c & 2 ? 0x40 : 0x00) | 0x02));
        t.Write(0x40 + s, 0x10);
        t.Write(0x43 + s, 0x00);
        t.Write(0x60 + s, 0xF4);
        t.Write(0x63 + s, 0xF4);
        t.Write(0x80 + s, 0x1F);
        t.Write(0x83 + s, 0x1F);
        t.Write(0xE0 + s, static_cast<uint8_t>(c & 3));
        t.Write(0xE3 + s, static_cast<uint8_t>((c / 2) & 3));
        t.Write(0xC0 + c, static_cast<uint8_t>(((c % 8) << 1) | (c % 3 == 0 ? 1 : 0)));
    }
}

void KeyAll(Twins& t, bool on) {
    for (int c = 0; c < pc::kOplChannels; ++c) {
        uint16_t fnum = static_cast<uint16_t>(0x150 + 61 * c);
        t.Write(0xA0 + c, fnum & 0xFF);
        t.Write(0xB0 + c, static_cast<uint8_t>((on ? 0x20 : 0) | (3 << 2) | (fnum >> 8)));
    }
}

// The voices played for `play` samples, then keyed off for `release`.
void PlayAndRelease(Twins& t, size_t play, size_t release) {
    SetUpVoices(t);
    KeyAll(t, true);
    t.RenderAndCompare(play, "playing");
    KeyAll(t, false);
    t.RenderAndCompare(release, "releasing");
}

TEST(Opl2Parked, ResetChipIsSilentAndStaysInStep) {
    Twins t;
    EXPECT_TRUE(pc::OplParked(t.fast.op[0]));
    t.RenderAndCompare(5000, "after reset");
    std::vector<int16_t> s = Render(t.fast, 1000);
    EXPECT_EQ(Peak(s), 0);
}

TEST(Opl2Parked, ReleasedVoicesKeepTheirTurningPhasesAndSignBits) {
    Twins t;
    PlayAndRelease(t, 3000, 3000);
    for (int o = 0; o < pc::kOplOperators; ++o) ASSERT_TRUE(pc::OplParked(t.fast.op[o])) << o;
    // Parked with F-numbers set: the -1s of the negative half-waves come
    // and go with the phases; the output is not all zero.
    std::vector<int16_t> s = Render(t.full, 4000);
    Render(t.fast, 4000);
    EXPECT_GT(Peak(s), 0);
    EXPECT_LE(Peak(s), 2 * pc::kOplChannels);
    t.RenderAndCompare(20000, "parked");  // across vibrato and tremolo steps
}

TEST(Opl2Parked, AWriteWakesAParkedChannelWhereTheFullPathWould) {
    Twins t;
    PlayAndRelease(t, 500, 2000);
    // Channel 4 keyed with attack rate 0: keyed, yet parked at 511...
    t.Write(0x60 + kSlot[4], 0x04);
    t.Write(0x63 + kSlot[4], 0x04);
    t.Write(0xB0 + 4, 0x2E);
    EXPECT_TRUE(pc::OplParked(t.fast.op[9]));
    t.RenderAndCompare(777, "keyed at attack rate 0");
    // ... until the attack rate is raised without a new key-on: the phase
    // it has reached meanwhile is heard.
    t.Write(0x63 + kSlot[4], 0xA4);
    EXPECT_FALSE(pc::OplParked(t.fast.op[9]));
    t.RenderAndCompare(3000, "attack raised");
    // One channel playing among parked ones.
    t.Write(0xB0 + 2, 0x2D);
    t.RenderAndCompare(3000, "one playing");
}

TEST(Opl2Parked, RhythmModeKeepsItsVoicesOnTheFullPath) {
    Twins t;
    PlayAndRelease(t, 500, 0);
    t.Write(0xBD, 0xE0);  // rhythm on, no drum keyed
    t.RenderAndCompare(3000, "rhythm, silent");
    t.Write(0xBD, 0xE5);  // snare and hi-hat (noise) over parked melodic channels
    t.RenderAndCompare(3000, "drums");
    t.Write(0xBD, 0x00);
    t.RenderAndCompare(3000, "rhythm off");
}

// Envelope cases: attack/decay (0x60), sustain/release (0x80), and the
// 0x20 register's sustaining and key-scale-rate bits with multiplier 1.
struct EnvelopeCase {
    uint8_t attackDecay, sustainRelease, flags;
};
constexpr EnvelopeCase kEnvelopeCases[] = {
    {0xF0, 0x0F, 0x21},  // instant attack, no decay, sustained: held from the start
    {0xA4, 0x57, 0x21},  // a slow attack and decay: steps every few samples
    {0xFF, 0x3F, 0x01},  // decay at the top rate, every sample, into release
    {0x5C, 0x2A, 0x31},  // key-scale rate: rates moved up by the block
    {0x12, 0xF1, 0x21},  // the slowest rates: a step every 2^11 samples
    {0xD8, 0x84, 0x01},  // not sustaining: decay runs on into release
};

TEST(Opl2Parked, HeldChannelsAndSteppingEnvelopesMatchTheFullPath) {
    for (const EnvelopeCase& e : kEnvelopeCases) {
        SCOPED_TRACE(testing::Message() << "envelope 0x" << std::hex << int{e.attackDecay} << " 0x"
                                        << int{e.sustainRelease});
        Twins t;
        SetUpVoices(t);
        for (int c = 0; c < pc::kOplChannels; ++c) {
            for (uint8_t s : {kSlot[c], static_cast<uint8_t>(kSlot[c] + 3)}) {
                t.Write(0x20 + s, static_cast<uint8_t>(e.flags | (c & 1 ? 0x80 : 0)));  // tremolo on odd channels
                t.Write(0x60 + s, e.attackDecay);
                t.Write(0x80 + s, e.sustainRelease);
            }
            // Feedback 1-7 with connection 0 on most channels: the held path.
            t.Write(0xC0 + c, static_cast<uint8_t>((((c % 7) + 1) << 1) | (c == 8 ? 1 : 0)));
        }
        KeyAll(t, true);
        t.RenderAndCompare(6000, "playing");
        // Levels written between blocks, as a player's volume changes are.
        for (int c = 0; c < pc::kOplChannels; ++c) t.Write(0x43 + kSlot[c], static_cast<uint8_t>(4 * c));
        t.RenderAndCompare(3000, "levels changed");
        KeyAll(t, false);
        t.RenderAndCompare(6000, "released");
    }
}

}  // namespace
