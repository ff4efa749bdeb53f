// Synthesis speed of the emulated OPL2, in samples a second (real time is
// 49,716 a second): all nine channels keyed on, envelopes moving, vibrato,
// tremolo and feedback on; and the title's song as the live output renders
// it, in callbacks of 2048 samples (what the native output asks for) split
// at each of the player's chip writes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc/opl2_synth.h"
#include "platform/sound/sound_attach.h"
#include "platform/sound/sound_state.h"
#include "tools/radtool/module_session.h"

namespace {

constexpr uint8_t kSlot[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};

void KeyAllChannels(pc::Opl2Chip& chip, bool rhythm) {
    pc::Opl2Reset(chip);
    pc::Opl2WriteRegister(chip, 0x01, 0x20);
    pc::Opl2WriteRegister(chip, 0xBD, rhythm ? 0xFF : 0xC0);  // deep tremolo and vibrato
    for (int c = 0; c < 9; ++c) {
        uint8_t s = kSlot[c];
        pc::Opl2WriteRegister(chip, 0x20 + s, 0xE1);      // tremolo, vibrato, sustain, x1
        pc::Opl2WriteRegister(chip, 0x23 + s, 0x62);      // vibrato, sustain, x2
        pc::Opl2WriteRegister(chip, 0x40 + s, 0x50);      // ksl, some level on the modulator
        pc::Opl2WriteRegister(chip, 0x43 + s, 0x00);
        pc::Opl2WriteRegister(chip, 0x60 + s, 0xA4);      // attack 10, decay 4: envelopes keep moving
        pc::Opl2WriteRegister(chip, 0x63 + s, 0x93);
        pc::Opl2WriteRegister(chip, 0x80 + s, 0x57);
        pc::Opl2WriteRegister(chip, 0x83 + s, 0x46);
        pc::Opl2WriteRegister(chip, 0xE0 + s, static_cast<uint8_t>(c & 3));
        pc::Opl2WriteRegister(chip, 0xE3 + s, 0x00);
        pc::Opl2WriteRegister(chip, 0xC0 + c, 0x0C);      // feedback 6, FM
        uint16_t fnum = static_cast<uint16_t>(0x200 + c * 37);
        pc::Opl2WriteRegister(chip, 0xA0 + c, fnum & 0xFF);
        pc::Opl2WriteRegister(chip, 0xB0 + c, static_cast<uint8_t>(0x20 | (4 << 2) | (fnum >> 8)));
    }
}

void ReportRate(benchmark::State& state, uint64_t samples) {
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
    state.counters["x realtime"] =
        benchmark::Counter(static_cast<double>(samples) / pc::kOplSampleRate, benchmark::Counter::kIsRate);
}

void BenchSynthesis(benchmark::State& state, bool rhythm) {
    pc::Opl2Chip chip;
    std::vector<int16_t> buffer(1024);
    uint64_t samples = 0;
    int round = 0;
    for (auto _ : state) {
        // Retrigger now and then so attack and decay run, not only sustain.
        if ((round++ & 63) == 0) KeyAllChannels(chip, rhythm);
        pc::Opl2Render(chip, buffer.data(), buffer.size());
        benchmark::DoNotOptimize(buffer.data());
        samples += buffer.size();
    }
    ReportRate(state, samples);
}

void BM_Opl2NineChannels(benchmark::State& state) { BenchSynthesis(state, false); }
void BM_Opl2RhythmMode(benchmark::State& state) { BenchSynthesis(state, true); }

// The song's first kSongSeconds of chip writes, as the program's player
// makes them on a virtual clock; empty when the song cannot be played.
constexpr double kSongSeconds = 20;

std::vector<audio::SoundEvent> SongEvents(std::string& error) {
    static std::vector<audio::SoundEvent> events;
    static std::string failure;
    static bool made = false;
    if (!made) {
        made = true;
        PowerOnSession(pc::ClockMode::Virtual);
        audio::AttachSound(audio::SoundTarget{
            [](void*, const audio::SoundEvent& e) { events.push_back(e); }, nullptr});
        if (LoadSession(QVX_SONG_PATH, failure)) {
            pc::AdvanceClock(static_cast<pc::Ticks>(kSongSeconds * pc::kPitHz));
            EndModuleSession();
        }
        audio::DetachSound();
    }
    error = failure;
    return events;
}

constexpr size_t kCallbackSamples = 2048;  // frontends/audio/audio_output.cpp: kWantFrames

// One callback of kCallbackSamples into `out`: the writes from events[next]
// on that are due in it applied at their samples.
void RenderCallback(audio::SoundState& sound, const std::vector<audio::SoundEvent>& events, size_t& next,
                    int16_t* out) {
    const uint64_t stop = sound.sample + kCallbackSamples;
    while (sound.sample < stop) {
        while (next < events.size() && audio::SampleOf(events[next].time) <= sound.sample) {
            audio::SoundApply(sound, events[next++]);
        }
        uint64_t until = stop;
        if (next < events.size()) until = std::min(until, audio::SampleOf(events[next].time));
        size_t n = static_cast<size_t>(until - sound.sample);
        audio::SoundRender(sound, out, n);
        out += n;
    }
}

void BM_Opl2TitleSong(benchmark::State& state) {
    std::string error;
    const std::vector<audio::SoundEvent> events = SongEvents(error);
    if (events.empty()) {
        state.SkipWithError(("no song: " + error).c_str());
        return;
    }
    const uint64_t total = static_cast<uint64_t>(kSongSeconds * pc::kOplSampleRate);
    std::vector<int16_t> buffer(kCallbackSamples);
    uint64_t samples = 0;
    audio::SoundState sound;
    for (auto _ : state) {
        audio::SoundReset(sound, audio::SampleOf(events.front().time));
        const uint64_t end = sound.sample + total;
        size_t next = 0;
        while (sound.sample < end) {
            RenderCallback(sound, events, next, buffer.data());
            benchmark::DoNotOptimize(buffer.data());
        }
        samples += total;
    }
    ReportRate(state, samples);
}

// The same, each callback timed alone after a pause of a callback's length,
// as the live output runs: the thread sleeps between callbacks and finds
// its tables cooled off in the caches. warm:1 fetches the tables first
// (Opl2WarmUp), as the native output's callback does.
void BM_Opl2TitleSongPaced(benchmark::State& state) {
    std::string error;
    const std::vector<audio::SoundEvent> events = SongEvents(error);
    if (events.empty()) {
        state.SkipWithError(("no song: " + error).c_str());
        return;
    }
    std::vector<int16_t> buffer(kCallbackSamples);
    audio::SoundState sound;
    audio::SoundReset(sound, audio::SampleOf(events.front().time));
    const uint64_t first = sound.sample;
    size_t next = 0;
    uint64_t samples = 0;
    for (auto _ : state) {
        if (next >= events.size()) {
            audio::SoundReset(sound, first);
            next = 0;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(
            static_cast<int64_t>(1e6 * kCallbackSamples / pc::kOplSampleRate)));
        auto start = std::chrono::steady_clock::now();
        if (state.range(0)) pc::Opl2WarmUp();
        RenderCallback(sound, events, next, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        samples += kCallbackSamples;
    }
    ReportRate(state, samples);
}

}  // namespace

BENCHMARK(BM_Opl2NineChannels);
BENCHMARK(BM_Opl2RhythmMode);
BENCHMARK(BM_Opl2TitleSong)->Unit(benchmark::kMillisecond);
// A fixed count: each iteration sleeps a callback (41 ms) first.
BENCHMARK(BM_Opl2TitleSongPaced)->ArgName("warm")->Arg(0)->Arg(1)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
