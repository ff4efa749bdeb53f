// radtool render IN.vgm -o OUT.wav [--rate HZ] [--seconds N]
// Plays the YM3812 writes of a VGM file through the emulated chip into a
// 16-bit mono WAV file at the chip's rate, or resampled to --rate: the
// file's own length, or --seconds, going round the file's loop when it has
// one. An input that is not a VGM goes to module rendering with the same
// arguments.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/sound/offline_renderer.h"
#include "tools/radtool/arguments.h"
#include "tools/radtool/chip_wav.h"
#include "tools/radtool/commands.h"
#include "tools/radtool/render_args.h"
#include "tools/radtool/render_module.h"
#include "tools/radtool/vgm_format.h"
#include "tools/radtool/vgm_reader.h"

namespace {

constexpr size_t kMaxInputBytes = 64 << 20;  // larger files are not VGM logs of one chip
constexpr uint64_t kChunkSamples = 1 << 16;  // rendered, resampled and written in pieces

// False, with the reason in `error`, when `path` cannot be read; otherwise
// `isVgm` tells whether it starts with the VGM magic.
bool ProbeInput(const std::string& path, bool& isVgm, std::string& error) {
    std::vector<uint8_t> head;
    size_t fileSize = 0;
    if (!ReadInputFile(path, sizeof vgm::kMagic, head, fileSize, error)) return false;
    isVgm = head.size() == sizeof vgm::kMagic && std::memcmp(head.data(), vgm::kMagic, sizeof vgm::kMagic) == 0;
    return true;
}

// VGM time (44,100 Hz samples) to machine time (PIT clocks).
pc::Ticks VgmTicks(uint64_t sample) { return sample * pc::kPitHz / vgm::kSampleRate; }

int RenderVgmCommand(const RenderArgs& a) {
    std::vector<uint8_t> data;
    std::string error;
    if (!ReadInputFile(a.input, kMaxInputBytes, data, error)) {
        std::fprintf(stderr, "radtool render: %s\n", error.c_str());
        return 1;
    }
    VgmSong song;
    if (!ParseVgm(data, song, error)) {
        std::fprintf(stderr, "radtool render: %s: %s\n", a.input.c_str(), error.c_str());
        return 1;
    }
    if (song.ym3812Clock == 0) {
        std::fprintf(stderr, "radtool render: %s has no YM3812 part\n", a.input.c_str());
        return 1;
    }
    if (song.ym3812Clock != vgm::kYm3812Clock) {
        std::fprintf(stderr, "radtool render: note: the file's YM3812 runs at %u Hz; rendered at %u Hz\n",
                     song.ym3812Clock, vgm::kYm3812Clock);
    }
    if (!song.warning.empty()) std::fprintf(stderr, "radtool render: %s: %s\n", a.input.c_str(), song.warning.c_str());

    double seconds = a.seconds > 0 ? a.seconds : static_cast<double>(song.totalSamples) / vgm::kSampleRate;
    if (seconds > kMaxRenderSeconds) {
        std::fprintf(stderr, "radtool render: rendering only the first %.0f seconds\n", kMaxRenderSeconds);
        seconds = kMaxRenderSeconds;
    }
    pc::Ticks end = static_cast<pc::Ticks>(std::llround(seconds * pc::kPitHz));

    ChipWav out;
    if (!ChipWavOpen(out, a.output, a.rate)) {
        std::fprintf(stderr, "radtool render: %s\n", cli::CannotCreate(a.output, errno).c_str());
        return 1;
    }

    audio::OfflineRenderer r;
    audio::OfflineBegin(r, 0);
    // Past its end a looping file goes on from its loop: a longer --seconds
    // hears the loop again, as a VGM player plays it.
    const uint64_t loopPeriod = song.loops ? song.totalSamples - song.loopSample : 0;
    uint64_t passOffset = 0;
    for (size_t i = 0;; ++i) {
        if (i == song.writes.size()) {
            if (loopPeriod == 0 || song.loopWrite >= song.writes.size()) break;
            i = song.loopWrite;
            passOffset += loopPeriod;
        }
        const VgmWrite& w = song.writes[i];
        pc::Ticks t = VgmTicks(w.sample + passOffset);
        if (t >= end) break;
        // A long wait is rendered in pieces, so memory stays bounded.
        while (audio::SampleOf(t) > r.state.sample + kChunkSamples) {
            audio::OfflineRenderUntil(r, (r.state.sample + kChunkSamples) * pc::kPitClocksPerOplSample);
            ChipWavAppend(out, audio::OfflineTake(r));
        }
        audio::OfflineChipWrite(r, t, w.reg, w.value);
        if (r.samples.size() >= kChunkSamples) ChipWavAppend(out, audio::OfflineTake(r));
    }
    // The rest, in pieces too.
    for (pc::Ticks t = 0; t < end;) {
        t = std::min<pc::Ticks>(end, (r.state.sample + kChunkSamples) * pc::kPitClocksPerOplSample);
        audio::OfflineRenderUntil(r, t);
        ChipWavAppend(out, audio::OfflineTake(r));
    }
    if (!ChipWavClose(out)) {
        std::fprintf(stderr, "radtool render: %s\n", cli::CannotWrite(a.output, out.wav.error).c_str());
        return 1;
    }
    std::printf("%s: %zu chip writes, %.2f s, %u Hz\n", a.output.c_str(), song.writes.size(), seconds,
                ChipWavRate(out));
    return 0;
}

}  // namespace

int CmdRender(int argc, char** argv) {
    RenderArgs a;
    if (int code = ParseRenderArgs(argc, argv, a); code != cli::kGoOn) return code;
    bool isVgm = false;
    std::string error;
    if (!ProbeInput(a.input, isVgm, error)) {
        std::fprintf(stderr, "radtool render: %s\n", error.c_str());
        return 1;
    }
    return isVgm ? RenderVgmCommand(a) : RenderModuleCommand(a);
}
