// radtool vgm MODULE -o OUT.vgm [--seconds N]
// The chip writes of the player, from power-on, as a VGM 1.51 file for a
// YM3812 at 3,579,545 Hz: any VGM player can play the music. Each write is
// at its own machine time, in 44,100 Hz samples. Without --seconds the file
// holds the song once through: up to where its order list jumps back, with
// the loop marked from the line it jumps to, or up to where a song without
// a jump would start again. With --seconds it holds that long a stretch of
// play and no loop. A GD3 tag names the track after the module's file and
// carries the module's description.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/sound/sound_attach.h"
#include "tools/radtool/arguments.h"
#include "tools/radtool/commands.h"
#include "tools/radtool/module_session.h"
#include "tools/radtool/song_walk.h"
#include "tools/radtool/vgm_writer.h"

namespace {

constexpr double kMaxSeconds = 3600;     // also how far a song is followed to find where it comes back
constexpr pc::Ticks kStep = pc::kPitHz;  // the clock is moved on a second at a time
constexpr const char* kSystem = "IBM PC / AdLib";

std::vector<VgmChipWrite>* recording = nullptr;

// The machine's sound target: its chip writes (the speaker has no place in
// a YM3812's file).
void RecordWrite(void*, const audio::SoundEvent& e) {
    if (recording && e.kind == audio::SoundEventKind::ChipWrite) recording->push_back({e.time, e.reg, e.value});
}

}  // namespace

int CmdVgm(int argc, char** argv) {
    std::string input, output;
    double seconds = 0;
    CLI::App app{"Exports the chip writes of the program's player, from power-on, as a VGM 1.51 file for a "
                 "YM3812: by default the song once through, its loop marked where its order list jumps back.",
                 "radtool vgm"};
    app.add_option("MODULE", input, "the RAD module to play")->required();
    app.add_option("-o,--output", output, "the VGM file to write")->required()->type_name("OUT.vgm");
    app.add_option("--seconds", seconds, "play this long instead (the file then has no loop)")
        ->check(NumberUpTo(kMaxSeconds))
        ->type_name("N");
    if (int code = cli::ParseArguments(app, argc, argv); code != cli::kGoOn) return code;
    if (int code = RefuseOutputOverInput(app, input, output); code != cli::kGoOn) return code;

    VgmExport e;
    recording = &e.writes;
    audio::AttachSound(audio::SoundTarget{RecordWrite, nullptr});
    std::string error;
    SongWalk walk;
    bool playing = StartModuleSession(input, pc::ClockMode::Virtual, error);
    bool cutAtLimit = false;
    if (playing) {
        e.tag[vgm::kGd3Track] = TrackName(input);
        e.tag[vgm::kGd3System] = kSystem;
        e.tag[vgm::kGd3Notes] = LoadedModuleDescription();
        WatchSong(walk);
        const pc::Ticks limit = static_cast<pc::Ticks>((seconds > 0 ? seconds : kMaxSeconds) * pc::kPitHz);
        while (pc::Now() < limit && (seconds > 0 || walk.passEnds.empty())) {
            pc::AdvanceClock(std::min(kStep, limit - pc::Now()));
        }
        if (seconds > 0) {
            e.end = limit;
            EndModuleSession();  // the chip's silencing reset closes the log
        } else {
            cutAtLimit = walk.passEnds.empty();
            e.end = cutAtLimit ? limit : walk.passEnds.front();
            e.loops = !cutAtLimit && walk.loops;
            e.loopStart = walk.loopStart;
            EndModuleSession();
            // What was played from the coming back on belongs to the next pass.
            e.writes.erase(std::find_if(e.writes.begin(), e.writes.end(),
                                        [&](const VgmChipWrite& w) { return w.time >= e.end; }),
                           e.writes.end());
        }
        UnwatchSong();
    }
    audio::DetachSound();
    recording = nullptr;
    if (!playing) {
        std::fprintf(stderr, "radtool vgm: %s\n", error.c_str());
        return 1;
    }
    if (cutAtLimit) {
        std::fprintf(stderr, "radtool vgm: %s does not come back to where it was within %.0f s; cut there\n",
                     input.c_str(), kMaxSeconds);
    }

    std::vector<uint8_t> file = BuildVgm(e);
    if (!WriteOutputFile(output, file, error)) {
        std::fprintf(stderr, "radtool vgm: %s\n", error.c_str());
        return 1;
    }
    double length = static_cast<double>(e.end) / pc::kPitHz;
    if (e.loops) {
        std::printf("%s: %zu chip writes, %.2f s, looping from %.2f s\n", output.c_str(), e.writes.size(), length,
                    static_cast<double>(e.loopStart) / pc::kPitHz);
    } else {
        std::printf("%s: %zu chip writes, %.2f s\n", output.c_str(), e.writes.size(), length);
    }
    return 0;
}
