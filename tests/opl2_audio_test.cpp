// The sound library: the offline renderer's timing, the speaker's tone, the
// resampler, the live renderer's scheduling and drift.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/sound_sink.h"
#include "platform/ports.h"
#include "platform/sound/live_render.h"
#include "platform/sound/offline_renderer.h"
#include "platform/sound/resampler.h"
#include "tests/opl2_sine_voice.h"
#include "tests/opl2_test_util.h"

namespace {

using opl2test::kKeyOff;
using opl2test::kKeyOn;
using opl2test::kSineSetup;
using opl2test::Write;

TEST(Opl2Offline, AWriteAtTimeTLandsAtSampleTOver24) {
    audio::OfflineRenderer r;
    audio::OfflineBegin(r, 0);
    for (const Write& w : kSineSetup) audio::OfflineChipWrite(r, 0, w.reg, w.value);
    const pc::Ticks t = 24 * 1000 + 23;  // inside sample 1000
    audio::OfflineChipWrite(r, t, kKeyOn.reg, kKeyOn.value);
    audio::OfflineRenderUntil(r, 24 * 2000);
    ASSERT_EQ(r.samples.size(), 2000u);
    // Sample 1000 sees the key and still shows the silence before it; from
    // 1001 the sine rises from phase 0.
    EXPECT_LE(opl2test::Peak(r.samples, 0, 1001), 2);
    EXPECT_GT(r.samples[1001], 0);
    EXPECT_GT(r.samples[1004], 300);
    // RenderUntil renders every sample that begins before the time given.
    audio::OfflineRenderUntil(r, 24 * 2000 + 1);
    EXPECT_EQ(r.samples.size(), 2001u);
    auto taken = audio::OfflineTake(r);
    EXPECT_EQ(taken.size(), 2001u);
    EXPECT_TRUE(r.samples.empty());
    EXPECT_EQ(r.taken, 2001u);
}

TEST(Opl2Offline, RendererStartingLaterNumbersFromItsStart) {
    audio::OfflineRenderer r;
    audio::OfflineBegin(r, 24 * 500 + 7);
    EXPECT_EQ(r.firstSample, 500u);
    audio::OfflineRenderUntil(r, 24 * 600);
    EXPECT_EQ(r.samples.size(), 100u);
}

TEST(Opl2Offline, AttachedRendererHearsTheChipPorts) {
    pc::PowerOn(pc::ClockMode::Virtual);
    audio::OfflineRenderer r;
    audio::OfflineBegin(r, pc::Now());
    audio::AttachSound(audio::OfflineTarget(r));
    for (const Write& w : kSineSetup) PortWrite(0x388, w.reg), PortWrite(0x389, w.value);
    PortWrite(0x388, kKeyOn.reg);
    PortWrite(0x389, kKeyOn.value);
    pc::AdvanceClock(pc::MsToTicks(100));
    audio::OfflineRenderUntil(r, pc::Now());
    audio::DetachSound();
    EXPECT_EQ(pc::GetSoundSink().chipWrite, nullptr);
    EXPECT_NEAR(opl2test::MeasureFrequency(r.samples, pc::kOplSampleRate), 0x244 * 16 * pc::kOplSampleRate / (1 << 20),
                1.0);
}

TEST(Opl2Offline, SpeakerBeepIsA300HertzToneFor30Milliseconds) {
    audio::OfflineRenderer r;
    audio::OfflineBegin(r, 0);
    const uint16_t divisor = static_cast<uint16_t>(pc::kPitHz / 300);
    audio::OfflineSpeaker(r, pc::MsToTicks(10), true, divisor);
    audio::OfflineSpeaker(r, pc::MsToTicks(40), false, divisor);
    audio::OfflineRenderUntil(r, pc::MsToTicks(60));
    const size_t on = static_cast<size_t>(0.010 * pc::kOplSampleRate), off = static_cast<size_t>(0.040 * pc::kOplSampleRate);
    EXPECT_LE(opl2test::Peak(r.samples, 0, on - 2), 2);
    EXPECT_LE(opl2test::Peak(r.samples, off + 2), 2);
    std::vector<int16_t> tone(r.samples.begin() + on, r.samples.begin() + off);
    // A square wave around zero: nine whole cycles, at the divisor's pitch.
    double f = opl2test::MeasureFrequency(tone, pc::kOplSampleRate);
    EXPECT_NEAR(f, static_cast<double>(pc::kPitHz) / divisor, 1.0);
    EXPECT_NEAR(opl2test::Rms(tone), audio::kSpeakerAmplitude, audio::kSpeakerAmplitude * 0.05);
}

TEST(Opl2Resampler, KeepsPitchAndLevelAndPassesConstantsExactly) {
    const double inRate = pc::kOplSampleRate;
    for (double outRate : {44100.0, 48000.0, 96000.0, 22050.0}) {
        std::vector<int16_t> in(49716);
        for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * 1000 * i / inRate)));
        auto out = audio::Resample(in, inRate, outRate);
        EXPECT_NEAR(static_cast<double>(out.size()), in.size() * outRate / inRate, 2) << outRate;
        std::vector<int16_t> mid(out.begin() + 200, out.end() - 200);
        EXPECT_NEAR(opl2test::MeasureFrequency(mid, outRate), 1000.0, 0.05) << outRate;
        EXPECT_NEAR(opl2test::Rms(mid), 8000 / std::sqrt(2.0), 10) << outRate;

        std::vector<int16_t> flat(5000, 1234);
        auto flatOut = audio::Resample(flat, inRate, outRate);
        for (size_t i = 100; i + 100 < flatOut.size(); ++i) ASSERT_EQ(flatOut[i], 1234) << outRate;
    }
}

TEST(Opl2Resampler, RemovesWhatWouldFoldBackIntoTheAudibleBand) {
    // 23 kHz at the chip's rate would alias to 21.1 kHz at 44.1 kHz.
    std::vector<int16_t> in(49716);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * 23000 * i / pc::kOplSampleRate)));
    auto out = audio::Resample(in, pc::kOplSampleRate, 44100);
    std::vector<int16_t> mid(out.begin() + 200, out.end() - 200);
    EXPECT_LT(opl2test::Rms(mid), 8000 / std::sqrt(2.0) * 0.01);  // -40 dB or better
}

// The taps as the resampler applies them, for output position `pos` of
// `history`: the two neighbouring phases' sums, interpolated.
float ReferenceOutput(const audio::Resampler& r, double pos) {
    constexpr int kTaps = 64, kPhases = 256;
    size_t n0 = static_cast<size_t>(pos);
    double fracPhase = (pos - static_cast<double>(n0)) * kPhases;
    int p = static_cast<int>(fracPhase);
    float mix = static_cast<float>(fracPhase - p);
    const float* a = &r.table[static_cast<size_t>(p) * kTaps];
    const float* x = &r.history[n0 + 1 - kTaps / 2];
    float sa = 0.0f, sb = 0.0f;
    for (int j = 0; j < kTaps; ++j) sa += a[j] * x[j], sb += a[kTaps + j] * x[j];
    return sa + (sb - sa) * mix;
}

TEST(Opl2Resampler, SilenceSkipsTheTapsWithoutChangingABit) {
    // Lone clicks and short bursts among long silences, streamed the way
    // the callback does, past many compactions of the history: every
    // output, the skipped zeros included, is what the full sums give.
    std::vector<int16_t> in(60000, 0);
    // Clicks closer than a callback's input, so one is often the last
    // non-zero sample when the history is compacted under it.
    size_t clicks = 0;
    for (size_t at = 100; at < 30000; at += 331, ++clicks) in[at] = static_cast<int16_t>(at % 2 ? 1000 : -1);
    for (size_t i = 40000; i < 40300; ++i) in[i] = static_cast<int16_t>(i % 7 == 0 ? -3 : 0);
    for (size_t i = 45000; i < 52000; ++i) in[i] = static_cast<int16_t>(std::lround(9000 * std::sin(i * 0.05)));
    audio::Resampler r;
    audio::ResamplerInit(r, pc::kOplSampleRate, 48000);
    size_t fed = 0, heard = 0, checked = 0;
    std::vector<float> out(256);
    while (fed < in.size()) {
        size_t need = std::min(audio::ResamplerInputNeeded(r, out.size()), in.size() - fed);
        audio::ResamplerPush(r, in.data() + fed, need);
        fed += need;
        audio::Resampler before = r;
        size_t got = audio::ResamplerPull(r, out.data(), out.size());
        double pos = before.pos;
        for (size_t i = 0; i < got; ++i, pos += before.step) {
            float want = ReferenceOutput(before, pos);
            ASSERT_EQ(out[i], want) << "output " << checked + i;  // bit for bit, +0 for -0 included
            ASSERT_EQ(std::signbit(out[i]), std::signbit(want)) << "output " << checked + i;
            if (out[i] != 0.0f) ++heard;
        }
        checked += got;
        if (got == 0 && need == 0) break;
    }
    EXPECT_GT(checked, 57000u);
    // Each click spreads over the 64 taps: about 62 outputs at 48 kHz.
    EXPECT_GE(heard, clicks * 60u);
}

// --- live rendering, without a device ---

constexpr double kDeviceRate = 48000;
constexpr size_t kFrames = 512;

struct LiveRun {
    std::unique_ptr<audio::LiveRender> lr = std::make_unique<audio::LiveRender>();
    std::vector<float> out;
    LiveRun() { audio::LiveInit(*lr, kDeviceRate, kFrames); }
    void Push(pc::Ticks t, Write w) { audio::LivePush(*lr, audio::ChipWriteEvent(t, w.reg, w.value)); }
    void Fill() {
        size_t at = out.size();
        out.resize(at + kFrames);
        audio::LiveFill(*lr, out.data() + at, kFrames);
    }
};

// First and last device sample louder than `level`, from `from` on.
std::pair<long, long> Sounding(const std::vector<float>& s, size_t from, float level = 0.01f) {
    long first = -1, last = -1;
    for (size_t i = from; i < s.size(); ++i) {
        if (std::fabs(s[i]) > level) {
            if (first < 0) first = static_cast<long>(i);
            last = static_cast<long>(i);
        }
    }
    return {first, last};
}

// Machine time runs `speed` times as fast as the device: a note of 200 ms
// every second. As on the host, an event is queued once the machine has
// reached its time, so a callback finds the events of the period before it
// and never one from its future. All time is simulated: the result does not
// depend on how fast the host runs the test.
void PlayNotes(LiveRun& run, double speed, int seconds, std::vector<std::pair<long, long>>& notes) {
    const double ticksPerCallback = kFrames / kDeviceRate * pc::kPitHz * speed;
    for (const Write& w : kSineSetup) run.Push(0, w);
    double machine = 0;  // machine time when the callback starts
    int next = 0;
    for (int cb = 0; cb < static_cast<int>(seconds * kDeviceRate / kFrames); ++cb) {
        while (next < seconds * 2) {
            pc::Ticks t = static_cast<pc::Ticks>(next / 2) * pc::kPitHz + (next % 2 ? pc::MsToTicks(200) : 0) + 1000;
            if (static_cast<double>(t) > machine) break;
            run.Push(t, next % 2 ? kKeyOff : kKeyOn);
            ++next;
        }
        run.Fill();
        machine += ticksPerCallback;
    }
    for (int s = 0; s < seconds; ++s) {
        // From a little before the note is due, so an early start is seen.
        size_t from = static_cast<size_t>((s / speed + (s ? -0.05 : 0)) * kDeviceRate);
        auto n = Sounding(std::vector<float>(run.out.begin() + from,
                                             run.out.begin() + std::min(run.out.size(), from + static_cast<size_t>(kDeviceRate * 0.9))),
                          0);
        notes.push_back({n.first < 0 ? -1 : n.first + static_cast<long>(from), n.second + static_cast<long>(from)});
    }
}

TEST(Opl2Live, NotesAreHeardSoonAndKeepTheirLength) {
    LiveRun run;
    std::vector<std::pair<long, long>> notes;
    PlayNotes(run, 1.0, 5, notes);
    ASSERT_EQ(notes.size(), 5u);
    for (size_t i = 0; i < notes.size(); ++i) {
        ASSERT_GE(notes[i].first, 0) << "note " << i;
        double startMs = (notes[i].first / kDeviceRate - static_cast<double>(i)) * 1000;
        double lengthMs = (notes[i].second - notes[i].first) / kDeviceRate * 1000;
        // Heard one callback period plus a small margin after its machine
        // time (the device's own buffering comes on top).
        EXPECT_GE(startMs, 0) << "note " << i;
        EXPECT_LT(startMs, 30) << "note " << i;
        EXPECT_NEAR(lengthMs, 200 + 2, 4) << "note " << i;  // plus the release's tail
    }
    EXPECT_EQ(run.lr->resyncs.load(), 0u);
}

TEST(Opl2Live, FollowsAHostClockThatDriftsFromTheDevice) {
    for (double speed : {1.001, 0.999}) {  // 1000 ppm, ten times a poor crystal's
        LiveRun run;
        std::vector<std::pair<long, long>> notes;
        PlayNotes(run, speed, 20, notes);
        for (size_t i = 0; i < notes.size(); ++i) {
            ASSERT_GE(notes[i].first, 0) << "speed " << speed << " note " << i;
            double startMs = (notes[i].first / kDeviceRate - i / speed) * 1000;
            double lengthMs = (notes[i].second - notes[i].first) / kDeviceRate * 1000;
            // Never before its time, whichever way the clocks drift.
            EXPECT_GE(startMs, 0) << "speed " << speed << " note " << i;
            EXPECT_LT(startMs, 40) << "speed " << speed << " note " << i;
            EXPECT_NEAR(lengthMs, 200 + 2, 4) << "speed " << speed << " note " << i;
        }
        EXPECT_EQ(run.lr->resyncs.load(), 0u) << speed;
    }
}

// A batch of events that waited before it was sent: its clock, not its
// oldest event, sets the mapping, so the wait does not go into the
// latency; the events keep their distances, each ahead of the stream by
// the lead less its age.
TEST(Opl2Live, ABatchsClockSetsTheMappingWhateverItsEventsWaited) {
    struct Case {
        const char* name;
        int waitedMs;  // from the key-on's machine time to the batch's clock
    };
    const Case cases[] = {{"sent at once", 0}, {"waited 20 ms", 20}, {"waited 45 ms", 45}};
    const pc::Ticks keyOn = pc::MsToTicks(100);
    for (const Case& c : cases) {
        auto lr = std::make_unique<audio::LiveRender>();
        audio::LiveTiming timing;
        timing.marginSeconds = 0.005;
        timing.firstExtraSeconds = 0.040;
        audio::LiveInit(*lr, pc::kOplSampleRate, 128, timing);
        const pc::Ticks clock = keyOn + pc::MsToTicks(c.waitedMs);
        audio::LiveClock(*lr, clock);
        for (const Write& w : kSineSetup) audio::LivePush(*lr, audio::ChipWriteEvent(keyOn - 1000, w.reg, w.value));
        audio::LivePush(*lr, audio::ChipWriteEvent(keyOn, kKeyOn.reg, kKeyOn.value));
        std::vector<float> out(128 * 40);
        for (size_t at = 0; at < out.size(); at += 128) audio::LiveFill(*lr, out.data() + at, 128);
        // The clock's moment is heard a quantum, the margin and the extra
        // after the first fill took it: 2.6 + 5 + 40 ms; the key-on as
        // long before that as the batch waited.
        long first = Sounding(out, 0, 0.001f).first;
        ASSERT_GE(first, 0) << c.name;
        double expectMs = 2.6 + 5 + 40 - c.waitedMs;
        EXPECT_NEAR(first * 1000.0 / pc::kOplSampleRate, expectMs, 0.1) << c.name;
    }
}

TEST(Opl2Live, AFullQueueDropsInsteadOfWaiting) {
    LiveRun run;
    for (size_t i = 0; i < audio::kEventQueueSize + 10; ++i) run.Push(0, {0xA0, 0x00});
    EXPECT_EQ(run.lr->queue.dropped.load(), 10u);
    run.Fill();  // takes them all; the queue is free again
    run.Push(1, {0xA0, 0x00});
    EXPECT_EQ(run.lr->queue.dropped.load(), 10u);
}

}  // namespace
