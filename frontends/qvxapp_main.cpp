// qvxapp: the emulated PC running the program, shown in the terminal or in
// a window and heard through the audio device; or, with --screenshot-at,
// run on the virtual clock for a picture of one moment.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/program_flow.h"
#include "frontends/audio/audio_output.h"
#include "cli/command_line.h"
#include "frontends/screenshot/screenshot_run.h"
#include "frontends/terminal/terminal.h"
#include "frontends/viewer/art_file.h"
#include "frontends/window/window.h"
#include "host/run_end.h"
#include "platform/pc/machine.h"
#include "platform/sound/sound_attach.h"

// The tests' own build of the program (qvxapp-test) links a translation
// unit that defines this and adds the options its hooks take; the shipped
// program has none.
[[gnu::weak]] void AddTestOptions(CLI::App& app);

// The tests' own build of the program (qvxapp-test) links a translation
// unit that defines this and adds the options its key and beep hooks take
// (tests/hooks/); the shipped program has none.
[[gnu::weak]] void AddKeyTestOptions(CLI::App& app);

namespace {

constexpr int kNotATerminalExit = 2;
constexpr double kLongestScreenshotSeconds = 24 * 3600;

// Without an audio device a tone is the terminal's bell, once per tone.
void BellForTone(void*, const audio::SoundEvent& e) {
    if (e.kind == audio::SoundEventKind::SpeakerOn && pc::GetHostHooks().bell) pc::GetHostHooks().bell();
}

// Everything the command line sets.
struct Options {
    TerminalOptions terminal;
    bool window = false;
    WindowOptions windowOptions;
    std::vector<std::string> screenshot;  // SECONDS, FILE.png
    std::vector<std::string> keys;
    std::vector<std::string> view;  // ANSI art files
};

// Every option of qvxapp is declared here.
void DeclareOptions(CLI::App& app, Options& o) {
    app.add_option_function<std::string>(
           "--colors",
           [&o](const std::string& v) { o.terminal.colours = v == "256" ? ColourMode::Palette256 : ColourMode::Rgb24; },
           "colour sequences for the terminal: 24bit, or 256 (the nearest palette colours); by default 24bit where "
           "COLORTERM or the terminfo entry says the terminal has it, else 256")
        ->check(CLI::IsMember({"24bit", "256"}).description(""))
        ->type_name("24bit|256");
    app.add_flag("--window", o.window,
                 "show the program in a window, the VGA's 720x400 picture on a 4:3 screen, instead of the "
                 "terminal (Alt+Enter: full screen); taken by itself when standard input is not a terminal and "
                 "there is a display");
    app.add_flag("--square-pixels", o.windowOptions.squarePixels,
                 "in the window, square dots enlarged by a whole number instead of the 4:3 monitor's shape");
    app.add_option("--screenshot-at", o.screenshot,
                   "run on the virtual clock without display or sound and write the picture shown at SECONDS "
                   "to FILE.png (after the program's end, its last screen)")
        ->expected(2)
        ->type_name("SECONDS FILE.png");
    app.add_option("--keys", o.keys,
                   "with --screenshot-at: keys typed from SECONDS on, 0.15 s apart, as 2:x or 4:Ann<Enter> (key "
                   "names <Enter> <Esc> <Backspace> <Tab> <Left> <Right> <Up> <Down> <Home> <End> <Ins> <Del> "
                   "<Ctrl-Y> <lt>); may be given again")
        ->type_name("SECONDS:KEYS");
    app.add_option("--view", o.view,
                   "show ANSI art files (code page 437 text with ANSI.SYS sequences, SAUCE) in a window instead "
                   "of running the program: Up/Down, Page Up/Down, Home/End scroll, Left/Right change the file, "
                   "Esc ends; with --screenshot-at, one FILE's whole art as one PNG")
        ->type_name("FILE...");
    if (AddTestOptions) AddTestOptions(app);
    if (AddKeyTestOptions) AddKeyTestOptions(app);
}

// --screenshot-at: checks its values and runs; returns only on a usage error.
int Screenshot(const CLI::App& app, const Options& o) {
    char* end = nullptr;
    double seconds = std::strtod(o.screenshot[0].c_str(), &end);
    // Written so that NaN fails too.
    bool inRange = seconds >= 0 && seconds <= kLongestScreenshotSeconds;
    if (end == o.screenshot[0].c_str() || *end != '\0' || !inRange)
        return cli::UsageError(app, "--screenshot-at: SECONDS is a time from 0 to 86400, not " + o.screenshot[0]);
    if (!o.view.empty()) {
        if (o.view.size() != 1 || !o.keys.empty())
            return cli::UsageError(app, "--view with --screenshot-at takes one FILE and no --keys");
        return viewer::WriteArtPicture(o.view[0], seconds, o.screenshot[1]);
    }
    std::vector<screenshot::ScriptedKey> keys;
    for (const std::string& item : o.keys) {
        std::string error;
        if (!screenshot::ParseKeyScript(item, keys, error)) return cli::UsageError(app, "--keys " + item + ": " + error);
    }
    screenshot::RunScreenshot(seconds, o.screenshot[1], keys);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"The QVX application generator: a title screen with music, a twelve-field form written to the "
                 "application file XY-QVX.APP in the current folder, and the credits. Runs in a terminal of at "
                 "least 80x25 or in a window; Ctrl-C ends it (exit code 255).",
                 "qvxapp"};
    cli::AddVersionFlag(app);
    Options options;
    DeclareOptions(app, options);
    if (int code = cli::Parse(app, argc, argv); code != cli::kGoOn) return code;
    if (!options.screenshot.empty()) return Screenshot(app, options);
    if (!options.keys.empty()) return cli::UsageError(app, "--keys goes with --screenshot-at");
    if (!options.view.empty()) return viewer::ViewArtFiles(options.view, options.windowOptions);

    bool terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    bool window = options.window || (!isatty(STDIN_FILENO) && WindowAvailable());
    if (!window && !terminal) {
        std::fprintf(stderr, "qvxapp: standard input and output must be a terminal\n");
        return kNotATerminalExit;
    }
    pc::PowerOn(pc::ClockMode::Host);
    if (window) {
        std::string why;
        if (!WindowStart(options.windowOptions, why)) {
            std::fprintf(stderr, "qvxapp: cannot open a window: %s\n", why.c_str());
            return kNotATerminalExit;
        }
        audio::AudioStart();  // without a device the run is silent, the beep too
    } else {
        if (!TerminalStart(options.terminal)) {
            std::fprintf(stderr, "qvxapp: cannot set up the terminal\n");
            return kNotATerminalExit;
        }
        if (!audio::AudioStart()) audio::AttachSound(audio::SoundTarget{BellForTone, nullptr});
    }
    host::RunEndStart();
    ProgramMain();
}
