// radtool render MODULE -o OUT.wav [--seconds N | --loops N] [--rate HZ]
// The program's player on the virtual clock, from power-on: the timer
// interrupt ticks the module, the chip's time-stamped writes go to the
// offline renderer, which makes the same samples the live output makes
// from the same writes. The WAV is at the chip's rate, or resampled.
//
// With --seconds the render is that long. Without it, the song plays once
// through to where it comes back (its order list's jump back, or its start
// again) and on for a fade of a few seconds; --loops N plays it N times
// through before the fade. A render that takes more than a second shows how
// far it is on standard error when that is a terminal.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "cli/command_line.h"
#include "platform/sound/offline_renderer.h"
#include "tools/radtool/chip_wav.h"
#include "tools/radtool/module_session.h"
#include "tools/radtool/render_module.h"
#include "tools/radtool/song_walk.h"

namespace {

constexpr pc::Ticks kChunk = pc::kPitHz;           // rendered and written a second at a time
constexpr pc::Ticks kFade = 5 * pc::kPitHz;        // the fade after the last pass
constexpr double kProgressAfterSeconds = 1.0;      // quicker renders show nothing
constexpr double kProgressEverySeconds = 0.2;

using Clock = std::chrono::steady_clock;

double SecondsOf(pc::Ticks t) { return static_cast<double>(t) / pc::kPitHz; }

// The progress line on standard error, when it is a terminal.
struct Progress {
    bool terminal = isatty(STDERR_FILENO) != 0;
    Clock::time_point start = Clock::now();
    double lastShown = -1;
    bool shown = false;

    void Show(pc::Ticks done, pc::Ticks end, bool endKnown) {
        if (!terminal) return;
        double wall = std::chrono::duration<double>(Clock::now() - start).count();
        if (wall < kProgressAfterSeconds || wall - lastShown < kProgressEverySeconds) return;
        lastShown = wall;
        shown = true;
        if (endKnown) {
            std::fprintf(stderr, "\rradtool render: %.0f s of %.0f s rendered", SecondsOf(done), SecondsOf(end));
        } else {
            std::fprintf(stderr, "\rradtool render: %.0f s rendered", SecondsOf(done));
        }
        std::fflush(stderr);
    }
    void Done() {
        if (shown) std::fputs("\r\x1b[K", stderr);
    }
};

// The fade: the level falls linearly from full at `from` to nothing at
// `from` + kFade, sample by sample (each at its start time).
void Fade(std::vector<int16_t>& samples, uint64_t firstSample, pc::Ticks from) {
    for (size_t i = 0; i < samples.size(); ++i) {
        pc::Ticks t = (firstSample + i) * pc::kPitClocksPerOplSample;
        if (t < from) continue;
        double gain = t >= from + kFade ? 0.0 : 1.0 - static_cast<double>(t - from) / kFade;
        samples[i] = static_cast<int16_t>(std::lround(samples[i] * gain));
    }
}

}  // namespace

int RenderModuleCommand(const RenderArgs& a) {
    audio::OfflineRenderer r;
    PowerOnSession(pc::ClockMode::Virtual);
    audio::OfflineBegin(r, pc::Now());
    audio::AttachSound(audio::OfflineTarget(r));
    std::string error;
    if (!LoadSession(a.input, error)) {
        audio::DetachSound();
        std::fprintf(stderr, "radtool render: %s\n", error.c_str());
        return 1;
    }
    ChipWav out;
    if (!ChipWavOpen(out, a.output, a.rate)) {
        EndModuleSession();
        audio::DetachSound();
        std::fprintf(stderr, "radtool render: %s\n", cli::CannotCreate(a.output, errno).c_str());
        return 1;
    }
    SongWalk walk;
    WatchSong(walk);
    const bool fixed = a.seconds > 0;
    const size_t passes = static_cast<size_t>(a.loops > 0 ? a.loops : 1);
    const pc::Ticks limit = static_cast<pc::Ticks>(std::llround((fixed ? a.seconds : kMaxRenderSeconds) * pc::kPitHz));
    pc::Ticks end = limit;
    bool fading = false;
    pc::Ticks fadeFrom = 0;
    Progress progress;
    while (pc::Now() < end) {
        pc::AdvanceClock(std::min(kChunk, end - pc::Now()));
        if (!fixed && !fading && walk.passEnds.size() >= passes) {
            fading = true;
            fadeFrom = walk.passEnds[passes - 1];
            end = std::min(limit, fadeFrom + kFade);
        }
        audio::OfflineRenderUntil(r, std::min(pc::Now(), end));
        std::vector<int16_t> samples = audio::OfflineTake(r);
        if (fading) Fade(samples, r.firstSample + r.taken - samples.size(), fadeFrom);
        ChipWavAppend(out, samples);
        progress.Show(pc::Now(), end, fixed || fading);
    }
    progress.Done();
    UnwatchSong();
    EndModuleSession();
    audio::DetachSound();
    if (!ChipWavClose(out)) {
        std::fprintf(stderr, "radtool render: %s\n", cli::CannotWrite(a.output, out.wav.error).c_str());
        return 1;
    }
    if (!fixed && !fading && walk.passEnds.empty()) {
        std::fprintf(stderr, "radtool render: %s does not come back to where it was within %.0f s; cut there\n",
                     a.input.c_str(), kMaxRenderSeconds);
    } else if (!fixed && !fading) {
        std::fprintf(stderr, "radtool render: %s goes through only %zu times in %.0f s; cut there\n",
                     a.input.c_str(), walk.passEnds.size(), kMaxRenderSeconds);
    }
    std::printf("%s: %.2f s, %u Hz\n", a.output.c_str(), SecondsOf(end), ChipWavRate(out));
    return 0;
}
