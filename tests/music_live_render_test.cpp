// A module played live sounds as `radtool render` renders it: the player's
// time-stamped chip writes are the same on the host clock as on the virtual
// one, and the live output's chip path turns a stream of writes into the
// same chip-rate samples as the offline renderer, sample for sample.
//
// No sound device is used: the live renderer is driven callback by
// callback, the machine running one callback period plus the margin ahead
// of the stream, as the audio output arranges it.
#include <memory>
#include <string>
#include <vector>

#include "tests/music_fixture.h"
#include "tests/radtool_command.h"

#include "platform/sound/live_render.h"
#include "platform/sound/offline_renderer.h"
#include "platform/sound/sound_attach.h"
#include "tools/radtool/commands.h"
#include "tools/radtool/module_session.h"
#include "tools/radtool/wav.h"

namespace {

using namespace musictest;
using modbuild::Entry;
using modbuild::Module;

constexpr uint16_t kPitChannel0Port = 0x40;
constexpr size_t kFrames = 128;  // chip samples a simulated callback takes
constexpr pc::Ticks kSampleTicks = pc::kPitClocksPerOplSample;

// Three voices that write the chip on nearly every tick: a pitch slide, a
// volume slide and a tone portamento, then key-offs.
Module BusySong() {
    Module m;
    m.flags = 0x03;  // speed 3, 50 Hz
    m.instruments = {{1, {0x21, 0x21, 0x08, 0x14, 0xF3, 0xF2, 0x54, 0x65, 0x06, 0x00, 0x01}},
                     {2, {0x01, 0x12, 0x00, 0x1C, 0xC4, 0xF5, 0x24, 0x35, 0x0A, 0x01, 0x00}}};
    m.orders = {0, 1};
    m.patterns = {
        {{0, {Entry{.channel = 0, .note = 1, .octave = 4, .instrument = 1, .effect = 1, .param = 3},
              Entry{.channel = 1, .note = 8, .octave = 3, .instrument = 2, .effect = 10, .param = 4}}},
         {4, {Entry{.channel = 2, .note = 5, .octave = 5, .instrument = 1}}},
         {6, {Entry{.channel = 2, .note = 10, .octave = 5, .effect = 3, .param = 8}}},
         {12, {Entry{.channel = 0, .note = 15}, Entry{.channel = 1, .note = 3, .octave = 4, .instrument = 1}}}},
        {{2, {Entry{.channel = 1, .note = 15}, Entry{.channel = 2, .note = 15}}}},
    };
    return m;
}

// What the sound sink heard, and when the player's timer rate was set.
struct Heard {
    std::vector<audio::SoundEvent> events;
    std::vector<pc::Ticks> pitCounts;  // times of the channel 0 count writes
    pc::Ticks timerStart = 0;          // the player's rate took effect
    size_t eventsBeforeTimer = 0;      // events written before that
};

Heard& Recording() {
    static Heard heard;
    return heard;
}

void Hear(const audio::SoundEvent& e) { Recording().events.push_back(e); }

void WatchPit(const pc::PortAccess& a) {
    if (a.write && a.port == kPitChannel0Port) Recording().pitCounts.push_back(a.time);
}

// Plays `module` from power-on on `mode` until `playFor` after the timer
// was set to the player's rate, as radtool render and radtool play do.
Heard PlaySession(const std::string& module, pc::ClockMode mode, pc::Ticks playFor) {
    Recording() = Heard{};
    PowerOnSession(mode);
    audio::ObserveSound(Hear);
    pc::SetPortLog(WatchPit);
    std::string error;
    EXPECT_TRUE(LoadSession(module, error)) << error;
    EXPECT_EQ(Recording().pitCounts.size(), 2u) << "the timer's low and high count bytes";
    Recording().timerStart = Recording().pitCounts.empty() ? pc::Now() : Recording().pitCounts.back();
    Recording().eventsBeforeTimer = Recording().events.size();
    pc::Ticks end = Recording().timerStart + playFor;
    while (pc::Now() < end) pc::WaitUntil(end);
    EndModuleSession();
    pc::SetPortLog(nullptr);
    audio::ObserveSound(nullptr);
    pc::PowerOn(pc::ClockMode::Virtual);
    return Recording();
}

// The chip-rate samples the live renderer makes from `events`, and the
// stream sample that holds machine time 0's sample.
struct LiveResult {
    std::vector<int16_t> chip;
    int64_t streamOfMachineSample0 = 0;
    bool steady = true;  // the mapping never moved
};

LiveResult RenderLive(const std::vector<audio::SoundEvent>& events, size_t samples) {
    auto lr = std::make_unique<audio::LiveRender>();  // too large for the stack
    audio::LiveInit(*lr, pc::kOplSampleRate, kFrames);
    LiveResult result;
    std::vector<float> device(kFrames);
    size_t next = 0;
    pc::Ticks first = events.empty() ? 0 : events.front().time;
    for (uint64_t callback = 0; result.chip.size() < samples; ++callback) {
        // What the machine has reached when this callback comes: it keeps
        // pace with the stream.
        pc::Ticks reached = first + lr->sound.sample * kSampleTicks;
        while (next < events.size() && events[next].time <= reached) audio::LivePush(*lr, events[next++]);
        uint64_t before = lr->sound.sample;
        int64_t offset = lr->offset;
        audio::LiveFill(*lr, device.data(), kFrames);
        // All the chip samples of this callback are in chipBuffer.
        EXPECT_EQ(lr->sound.sample - before, lr->chipBuffer.size());
        result.chip.insert(result.chip.end(), lr->chipBuffer.begin(), lr->chipBuffer.end());
        if (callback > 0 && lr->offset != offset) result.steady = false;
    }
    EXPECT_EQ(lr->resyncs.load(), 0u);
    // Stream sample of an event = SampleOf(machine time + offset).
    result.streamOfMachineSample0 = static_cast<int64_t>(audio::SampleOf(first + static_cast<pc::Ticks>(lr->offset))) -
                                    static_cast<int64_t>(audio::SampleOf(first));
    return result;
}

// The samples before `end`'s own: an event at or after `end` that still
// falls in that sample is then left out on both sides.
std::vector<int16_t> RenderOffline(const std::vector<audio::SoundEvent>& events, pc::Ticks start, pc::Ticks end) {
    end = audio::SampleOf(end) * kSampleTicks;
    audio::OfflineRenderer r;
    audio::OfflineBegin(r, start);
    for (const audio::SoundEvent& e : events) {
        if (e.time >= end) break;
        if (e.kind == audio::SoundEventKind::ChipWrite) {
            audio::OfflineChipWrite(r, e.time, e.reg, e.value);
        } else {
            audio::OfflineSpeaker(r, e.time, e.kind == audio::SoundEventKind::SpeakerOn, e.divisor);
        }
    }
    audio::OfflineRenderUntil(r, end);
    return r.samples;
}

// The live samples that stand for machine samples [first, first + count).
std::vector<int16_t> LiveSpan(const LiveResult& live, uint64_t first, size_t count) {
    int64_t at = live.streamOfMachineSample0 + static_cast<int64_t>(first);
    if (at < 0 || static_cast<size_t>(at) + count > live.chip.size()) return {};
    return std::vector<int16_t>(live.chip.begin() + at, live.chip.begin() + at + static_cast<int64_t>(count));
}

int Peak(const std::vector<int16_t>& s) {
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
}

class LiveRenderTest : public MusicFilesTest {
protected:
    std::string SaveSong() {
        std::string path = dir_ + "/busy.rad";
        std::vector<uint8_t> bytes = modbuild::Build(BusySong()).bytes;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }
};

TEST_F(LiveRenderTest, RadtoolRenderEqualsTheLiveChipSamplesOfTheSameRun) {
    std::string module = SaveSong();
    std::string wav = dir_ + "/busy.wav";
    ASSERT_EQ(test::RunCommand(CmdRender, {module, "-o", wav, "--seconds", "3"}, dir_ + "/stdout"), 0);
    uint32_t rate = 0;
    std::vector<int16_t> rendered;
    ASSERT_TRUE(WavReadFile(wav, rate, rendered));
    ASSERT_GT(rendered.size(), 3 * pc::kPitHz / kSampleTicks - 2);
    EXPECT_GT(Peak(rendered), 1000);

    // The same session on the virtual clock, its writes through the live path.
    Heard heard = PlaySession(module, pc::ClockMode::Virtual, 3 * pc::kPitHz);
    ASSERT_FALSE(heard.events.empty());
    LiveResult live = RenderLive(heard.events, rendered.size() + 2 * kFrames + 1000);
    EXPECT_TRUE(live.steady);
    std::vector<int16_t> heardLive = LiveSpan(live, 0, rendered.size());
    ASSERT_EQ(heardLive.size(), rendered.size());
    for (size_t i = 0; i < rendered.size(); ++i) ASSERT_EQ(heardLive[i], rendered[i]) << "sample " << i;
}

// The first write of a live session falls wherever the host's time is: in
// any clock of a sample. The writes after it must still land in the same
// samples relative to each other as the offline renderer puts them.
TEST_F(LiveRenderTest, LiveAndOfflineAgreeWhereverTheStreamStarts) {
    Heard heard = PlaySession(SaveSong(), pc::ClockMode::Virtual, 2 * pc::kPitHz);
    ASSERT_FALSE(heard.events.empty());
    const pc::Ticks span = heard.timerStart + 2 * pc::kPitHz;
    for (pc::Ticks shift : {pc::Ticks{0}, pc::Ticks{1}, pc::Ticks{7}, pc::Ticks{23}, pc::Ticks{24 * 1000 + 13}}) {
        std::vector<audio::SoundEvent> events = heard.events;
        for (audio::SoundEvent& e : events) e.time += shift;
        // Both chips start counting their samples with the first write's
        // sample (the live one at the first event it hears).
        const pc::Ticks from = events.front().time;
        std::vector<int16_t> offline = RenderOffline(events, from, shift + span);
        EXPECT_GT(Peak(offline), 1000);
        LiveResult live = RenderLive(events, offline.size() + 2 * kFrames + 1000);
        EXPECT_TRUE(live.steady) << "shift " << shift;
        std::vector<int16_t> heardLive = LiveSpan(live, audio::SampleOf(from), offline.size());
        ASSERT_EQ(heardLive.size(), offline.size()) << "shift " << shift;
        size_t differ = 0, firstDiffer = 0;
        for (size_t i = 0; i < offline.size(); ++i) {
            if (heardLive[i] != offline[i] && differ++ == 0) firstDiffer = i;
        }
        EXPECT_EQ(differ, 0u) << "shift " << shift << ": first at sample " << firstDiffer;
    }
}

// On the host clock the player's interrupts run at their due times, so
// from the timer's start on the chip hears the same writes at the same
// distances from it as on the virtual clock. Only the set-up before (the
// presence test's wait, loading the file) takes the host's own time.
TEST_F(LiveRenderTest, HostClockRunWritesAsTheVirtualRunDoes) {
    std::string module = SaveSong();
    const pc::Ticks playFor = pc::MsToTicks(600);
    pc::HostHooks saved = pc::GetHostHooks();
    pc::SetHostHooks(pc::HostHooks{});
    Heard host = PlaySession(module, pc::ClockMode::Host, playFor);
    pc::SetHostHooks(saved);
    Heard virt = PlaySession(module, pc::ClockMode::Virtual, playFor);

    struct Relative {
        int64_t time;  // from the timer's start
        audio::SoundEventKind kind;
        uint8_t reg, value;
        bool operator==(const Relative&) const = default;
    };
    auto split = [&](const Heard& h, std::vector<ChipWrite>& before, std::vector<Relative>& after) {
        pc::Ticks start = h.timerStart;
        for (size_t i = 0; i < h.events.size(); ++i) {
            const audio::SoundEvent& e = h.events[i];
            if (i < h.eventsBeforeTimer) {
                before.push_back({e.reg, e.value});
            } else if (e.time < start + playFor) {
                after.push_back({static_cast<int64_t>(e.time - start), e.kind, e.reg, e.value});
            }
        }
    };
    std::vector<ChipWrite> hostBefore, virtBefore;
    std::vector<Relative> hostAfter, virtAfter;
    split(host, hostBefore, hostAfter);
    split(virt, virtBefore, virtAfter);
    EXPECT_EQ(hostBefore, virtBefore);
    ASSERT_GT(virtAfter.size(), 40u);
    ASSERT_EQ(hostAfter.size(), virtAfter.size());
    for (size_t i = 0; i < virtAfter.size(); ++i) {
        ASSERT_EQ(hostAfter[i].time, virtAfter[i].time) << "write " << i;
        ASSERT_TRUE(hostAfter[i] == virtAfter[i]) << "write " << i;
    }
}

}  // namespace
