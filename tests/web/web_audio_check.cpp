// Checks what the page played against our own rendering: given the page's
// recording (its sound events with their machine times, and every block its
// audio worklet played with the block's place in the stream, the events
// taken before it and the stream's mapping from machine time before and
// after it: the one those events were placed by), it checks that
//   1. the blocks are, sample for sample, the offline renderer's samples of
//      the page's events, each at the stream time its block's mapping gave
//      it; the mapping's moves are shown: later where a batch came later
//      than its lead (the stream re-placed, a note held longer), and back
//      towards the page's latency at most six samples a block while the
//      music sounds;
//   2. every event reached the renderer before its sample was due: none
//      was squeezed onto a block's first sample;
//   3. the page's events are those of the module played by the program's
//      player on the virtual clock: the player's set-up writes, and after
//      them the music's, each at the same distance from the first of them
//      to within the fraction of a PIT clock that the bus's timing carries
//      (the tempo is exact).
// Together: the page played what `radtool render` of the module renders,
// up to where the host's clock put the start.
//
//   web_audio_check MODULE RECORDING.txt SAMPLES.s16
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sound/offline_renderer.h"
#include "platform/pc/machine.h"
#include "platform/sound/sound_attach.h"
#include "tools/radtool/module_session.h"

namespace {

constexpr uint16_t kPitChannel0Port = 0x40;
// How far the worklet may bring its mapping back in one block while the
// music sounds (after a late batch moved it later): six samples, the music
// 4.7% faster for a while.
constexpr int64_t kMostReturnClocks = 6 * pc::kPitClocksPerOplSample;

struct Block {
    int64_t start;          // stream sample of the block's first sample
    size_t eventsBefore;    // events recorded before the block was rendered
    int64_t offsetBefore;   // stream time - machine time, PIT clocks
    int64_t offsetAfter;
};

// A write to the timer's channel 0, and how many sound events came before.
struct TimerWrite {
    pc::Ticks time;
    size_t eventsBefore;
};

struct Recording {
    std::vector<audio::SoundEvent> events;
    std::vector<Block> blocks;
    size_t blockSize = 0;
    std::vector<int16_t> samples;
};

bool ReadRecording(const char* text, const char* samples, Recording& r) {
    std::ifstream in(text);
    std::string word;
    size_t n = 0;
    if (!(in >> word >> n) || word != "events") return false;
    for (size_t i = 0; i < n; ++i) {
        double t, kind, reg, value, divisor;
        if (!(in >> t >> kind >> reg >> value >> divisor)) return false;
        r.events.push_back(audio::SoundEvent{static_cast<pc::Ticks>(t), static_cast<audio::SoundEventKind>(kind),
                                             static_cast<uint8_t>(reg), static_cast<uint8_t>(value),
                                             static_cast<uint16_t>(divisor)});
    }
    if (!(in >> word >> n >> r.blockSize) || word != "blocks") return false;
    for (size_t i = 0; i < n; ++i) {
        double s, e, a, b;
        if (!(in >> s >> e >> a >> b)) return false;
        r.blocks.push_back(Block{static_cast<int64_t>(s), static_cast<size_t>(e), static_cast<int64_t>(a),
                                 static_cast<int64_t>(b)});
    }
    std::ifstream raw(samples, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    r.samples.resize(bytes.size() / 2);
    for (size_t i = 0; i < r.samples.size(); ++i) {
        r.samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    }
    return r.samples.size() == r.blocks.size() * r.blockSize;
}

// The module played by the program's player on the virtual clock.
struct Session {
    std::vector<audio::SoundEvent> events;
    std::vector<TimerWrite> timerWrites;
};
Session heard;

void Hear(const audio::SoundEvent& e) { heard.events.push_back(e); }
void WatchTimer(const pc::PortAccess& a) {
    if (a.write && a.port == kPitChannel0Port) heard.timerWrites.push_back(TimerWrite{a.time, heard.events.size()});
}

bool PlayVirtual(const std::string& module, pc::Ticks playFor) {
    PowerOnSession(pc::ClockMode::Virtual);
    audio::ObserveSound(Hear);
    pc::SetPortLog(WatchTimer);
    std::string error;
    if (!LoadSession(module, error)) {
        std::fprintf(stderr, "%s: %s\n", module.c_str(), error.c_str());
        return false;
    }
    pc::Ticks end = heard.timerWrites.empty() ? playFor : heard.timerWrites.back().time + playFor;
    while (pc::Now() < end) pc::WaitUntil(end);
    size_t programmed = heard.timerWrites.size();
    EndModuleSession();
    heard.timerWrites.resize(programmed);  // not the exit hook's restore
    pc::SetPortLog(nullptr);
    audio::ObserveSound(nullptr);
    return true;
}

int Fail(const char* what) {
    std::fprintf(stderr, "web_audio_check: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Fail("usage: web_audio_check MODULE RECORDING.txt SAMPLES.s16");
    Recording page;
    if (!ReadRecording(argv[2], argv[3], page)) return Fail("cannot read the recording");
    if (page.events.empty() || page.blocks.empty()) return Fail("nothing recorded");

    // 1. Each event at the stream time the mapping gave it when the block
    // after it took it in: the first block that took any set the mapping.
    std::vector<pc::Ticks> streamTimes(page.events.size(), 0);
    std::vector<int64_t> leads(page.events.size(), 0);  // samples ahead of the block that took it
    size_t taken = 0, hiccups = 0;
    int64_t held = 0, previous = 0, placed = 0;  // placed: the first mapping
    bool synced = false;
    for (size_t k = 0; k < page.blocks.size(); ++k) {
        const Block& b = page.blocks[k];
        if (k > 0 && b.start != page.blocks[k - 1].start + static_cast<int64_t>(page.blockSize))
            return Fail("the blocks are not one stream");
        size_t upTo = std::min(b.eventsBefore, page.events.size());
        int64_t offset = b.offsetAfter;
        for (; taken < upTo; ++taken) {
            streamTimes[taken] = static_cast<pc::Ticks>(static_cast<int64_t>(page.events[taken].time) + offset);
            leads[taken] = static_cast<int64_t>(audio::SampleOf(streamTimes[taken])) - b.start;
        }
        if (synced && offset != previous) {
            int64_t by = offset - previous;
            bool sounding = std::any_of(page.samples.begin() + static_cast<std::ptrdiff_t>((k - 1) * page.blockSize),
                                        page.samples.begin() + static_cast<std::ptrdiff_t>(k * page.blockSize),
                                        [](int16_t v) { return v != 0; });
            if (by > 0) {
                std::printf("block %zu (%.2f s): a late batch moved the stream %+.2f ms\n", k,
                            static_cast<double>(b.start) / pc::kOplSampleRate,
                            static_cast<double>(by) * 1000.0 / pc::kPitHz);
                ++hiccups;
                held += by;
            } else if (sounding && -by > kMostReturnClocks) {
                std::fprintf(stderr, "block %zu: the stream came back %.2f ms at once while sounding\n", k,
                             static_cast<double>(-by) * 1000.0 / pc::kPitHz);
                return Fail("the music's tempo jumped");
            }
        }
        if (upTo > 0 && !synced) {
            synced = true;
            placed = offset;
        }
        previous = offset;
    }
    if (taken == 0) return Fail("no block took an event");
    std::printf("mapping: %zu late batches moved it %.2f ms later in all; it came back %.2f ms\n", hiccups,
                static_cast<double>(held) * 1000.0 / pc::kPitHz,
                static_cast<double>(held - (previous - placed)) * 1000.0 / pc::kPitHz);

    // No event came after its sample was due (it would have been squeezed
    // onto the block's first sample, out of its place).
    size_t late = 0;
    int64_t worst = 0;
    for (size_t i = 0; i < taken; ++i) {
        if (leads[i] >= 0) continue;
        if (late++ == 0) std::fprintf(stderr, "event %zu (at %.1f ms) came %lld samples late\n", i,
                                      static_cast<double>(page.events[i].time) * 1000.0 / pc::kPitHz,
                                      static_cast<long long>(-leads[i]));
        worst = std::min(worst, leads[i]);
    }
    std::printf("events taken after their sample was due: %zu (the worst %.1f ms)\n", late,
                static_cast<double>(-worst) * 1000.0 / pc::kOplSampleRate);
    if (late > 0) return Fail("events reached the renderer after their sample was due");

    // The blocks against the offline render of those events in stream time,
    // from the first event's sample to the end of the last block.
    int64_t streamEnd = page.blocks.back().start + static_cast<int64_t>(page.blockSize);
    audio::OfflineRenderer r;
    audio::OfflineBegin(r, streamTimes[0]);
    for (size_t i = 0; i < taken; ++i) {
        const audio::SoundEvent& e = page.events[i];
        if (static_cast<int64_t>(audio::SampleOf(streamTimes[i])) >= streamEnd) break;
        if (e.kind == audio::SoundEventKind::ChipWrite) {
            audio::OfflineChipWrite(r, streamTimes[i], e.reg, e.value);
        } else {
            audio::OfflineSpeaker(r, streamTimes[i], e.kind == audio::SoundEventKind::SpeakerOn, e.divisor);
        }
    }
    audio::OfflineRenderUntil(r, static_cast<pc::Ticks>(streamEnd) * pc::kPitClocksPerOplSample);
    int64_t at = static_cast<int64_t>(r.firstSample) - page.blocks.front().start;  // index into page.samples
    if (at < 0) return Fail("the first event's sample is before the recording");
    size_t compared = 0, differ = 0, firstDiffer = 0, loud = 0;
    for (size_t i = 0; i < r.samples.size() && static_cast<size_t>(at) + i < page.samples.size(); ++i) {
        int16_t played = page.samples[static_cast<size_t>(at) + i];
        if (played != r.samples[i] && differ++ == 0) firstDiffer = i;
        if (std::abs(played) > 1000) ++loud;
        ++compared;
    }
    std::printf("samples: %zu compared (%.2f s), %zu differ, %zu loud\n", compared,
                static_cast<double>(compared) / pc::kOplSampleRate, differ, loud);
    if (differ != 0) {
        std::fprintf(stderr, "first difference at sample %zu of the render\n", firstDiffer);
        return Fail("the page's samples are not the offline render of its events");
    }
    if (loud == 0) return Fail("the recording is silent");

    // 2. The page's events against the virtual clock's. The program's first
    // sound is the player's set-up, as the session's; the music's writes
    // follow, and both are measured from the first of them.
    constexpr pc::Ticks kTick = pc::kPitHz / 50;  // the player's 50 Hz tick
    pc::Ticks recordedSpan = page.events.back().time - page.events.front().time;
    if (!PlayVirtual(argv[1], recordedSpan + 10 * kTick)) return 1;
    if (heard.timerWrites.size() < 2) return Fail("the virtual session did not program the timer");
    // The player's rate took effect at the last count byte it wrote.
    const TimerWrite virtualStart = heard.timerWrites.back();
    const size_t setUp = virtualStart.eventsBefore;
    if (setUp >= heard.events.size()) return Fail("the virtual session played no music");
    if (page.events.size() <= setUp + 1) return Fail("too little music recorded");
    const pc::Ticks pageMusic = page.events[setUp].time, virtualMusic = heard.events[setUp].time;
    // To the middle between two ticks before the page's last write, so that
    // no write sits on the boundary.
    pc::Ticks recorded = page.events.back().time - pageMusic;
    if (recorded < 2 * kTick) return Fail("too little music recorded");
    pc::Ticks span = (recorded / kTick - 1) * kTick + kTick / 2;
    std::printf("timer programmed at %.1f ms on the virtual clock, its music from %.1f ms; the page's from %.1f ms\n",
                static_cast<double>(virtualStart.time) * 1000.0 / pc::kPitHz,
                static_cast<double>(virtualMusic) * 1000.0 / pc::kPitHz,
                static_cast<double>(pageMusic) * 1000.0 / pc::kPitHz);
    struct Relative {
        int64_t time;
        audio::SoundEventKind kind;
        uint8_t reg, value;
        bool operator==(const Relative&) const = default;
    };
    // Before: the set-up writes, in order; after: each music write's
    // distance from the first.
    auto split = [setUp](const std::vector<audio::SoundEvent>& events, pc::Ticks length,
                         std::vector<std::pair<uint8_t, uint8_t>>& before, std::vector<Relative>& after) {
        pc::Ticks start = events[setUp].time;
        for (size_t i = 0; i < events.size(); ++i) {
            const audio::SoundEvent& e = events[i];
            if (i < setUp) {
                before.push_back({e.reg, e.value});
            } else if (e.time < start + length) {
                after.push_back({static_cast<int64_t>(e.time - start), e.kind, e.reg, e.value});
            }
        }
    };
    std::vector<std::pair<uint8_t, uint8_t>> pageBefore, virtualBefore;
    std::vector<Relative> pageAfter, virtualAfter;
    split(page.events, span, pageBefore, pageAfter);
    split(heard.events, span, virtualBefore, virtualAfter);
    std::printf("events: %zu of the set-up, %zu in %.2f s of music\n", pageBefore.size(), pageAfter.size(),
                static_cast<double>(span) / pc::kPitHz);
    if (pageBefore != virtualBefore) {
        size_t i = 0;
        while (i < pageBefore.size() && i < virtualBefore.size() && pageBefore[i] == virtualBefore[i]) ++i;
        std::fprintf(stderr, "%zu set-up writes in the page, %zu in the virtual session; the first difference at %zu\n",
                     pageBefore.size(), virtualBefore.size(), i);
        return Fail("the set-up writes differ from the virtual session's");
    }
    if (pageAfter.size() != virtualAfter.size()) {
        std::fprintf(stderr, "%zu events in the page, %zu in the virtual session\n", pageAfter.size(), virtualAfter.size());
        return Fail("the music's writes differ in number");
    }
    // A port access costs a fraction of a PIT clock, and the fraction left
    // over at a tick depends on every access the program made before (the
    // page runs the whole program, polling ports between the ticks; the
    // session only the player): each write lands at its tick's time plus
    // the bus time since, rounded down from a fraction of its own, so it is
    // within one PIT clock (0.84 us) of the session's write once both are
    // put on a common time origin, never more. The recording does not say
    // when the page's timer was programmed, so the origin is the one that
    // fits (the writes' distances spread over at most three clocks).
    size_t offByOne = 0;
    int64_t lo = 0, hi = 0;
    for (size_t i = 0; i < pageAfter.size(); ++i) {
        Relative p = pageAfter[i], v = virtualAfter[i];
        int64_t apart = p.time - v.time;
        lo = i == 0 ? apart : std::min(lo, apart);
        hi = i == 0 ? apart : std::max(hi, apart);
        p.time = v.time;
        if (!(p == v) || hi - lo > 2) {
            std::fprintf(stderr, "write %zu: page at %lld reg %02X=%02X, virtual at %lld reg %02X=%02X\n", i,
                         static_cast<long long>(pageAfter[i].time), pageAfter[i].reg, pageAfter[i].value,
                         static_cast<long long>(virtualAfter[i].time), virtualAfter[i].reg, virtualAfter[i].value);
            return Fail("the music's writes differ from the virtual session's");
        }
    }
    int64_t origin = hi - lo == 2 ? lo + 1 : lo;
    for (size_t i = 0; i < pageAfter.size(); ++i) offByOne += pageAfter[i].time - virtualAfter[i].time != origin;
    std::printf("music writes: all at the virtual session's times, %zu of them one PIT clock off\n", offByOne);
    std::printf("PASS\n");
    return 0;
}
