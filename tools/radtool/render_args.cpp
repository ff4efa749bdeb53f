// radtool render's command line.
#include "tools/radtool/render_args.h"

#include "cli/command_line.h"
#include "tools/radtool/arguments.h"

namespace {

// Below 8 kHz the music is muffled past use; above 192 kHz no sound card plays.
constexpr uint32_t kMinRate = 8000;
constexpr uint32_t kMaxRate = 192000;

}  // namespace

int ParseRenderArgs(int argc, char** argv, RenderArgs& a) {
    CLI::App app{"Renders a VGM file's YM3812 writes, or a RAD module played by the program's player, "
                 "through the emulated chip into a 16-bit mono WAV file.",
                 "radtool render"};
    app.add_option("IN", a.input, "a VGM file, or a RAD module")->required();
    app.add_option("-o,--output", a.output, "the WAV file to write")->required()->type_name("OUT.wav");
    CLI::Option* seconds =
        app.add_option("--seconds", a.seconds,
                       "how long to render (a module: by default once through its loop, then a fade of a few "
                       "seconds; a VGM file: its own length)")
            ->check(NumberUpTo(kMaxRenderSeconds))
            ->type_name("N");
    app.add_option("--loops", a.loops, "a module: play it this many times through its loop before the fade")
        ->check(WholeNumberFrom(1, kMaxLoops))
        ->excludes(seconds)
        ->type_name("N");
    app.add_option("--rate", a.rate, "the WAV file's sample rate (default: the chip's own, 49,716 Hz)")
        ->check(NumberUpTo(kMaxRate, kMinRate))
        ->type_name("HZ");
    if (int code = cli::ParseArguments(app, argc, argv); code != cli::kGoOn) return code;
    return RefuseOutputOverInput(app, a.input, a.output);
}
