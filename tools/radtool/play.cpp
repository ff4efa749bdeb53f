// radtool play MODULE [--seconds N], run as radtool-play (play_launch.cpp).
// Plays a module live: the machine on the host clock, the player on its
// timer interrupt, the chip heard through the audio output. One status
// line shows the order position, the line and each channel (note and
// level) until a key, Ctrl-C or the given time ends it. The terminal is put
// back on every way out.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontends/audio/audio_output.h"
#include "cli/command_line.h"
#include "music/player_timer.h"
#include "music/sequencer.h"
#include "music/voice.h"
#include "tools/radtool/arguments.h"
#include "tools/radtool/commands.h"
#include "tools/radtool/module_session.h"

namespace {

constexpr double kMaxSeconds = 24 * 3600;
constexpr uint64_t kRefreshMs = 100;

volatile std::sig_atomic_t stopSignal = 0;
void OnSignal(int) { stopSignal = 1; }

struct TerminalState {
    bool saved = false;
    termios original{};
};
TerminalState terminal;

void RestoreTerminal() {
    if (terminal.saved) {
        tcsetattr(STDIN_FILENO, TCSANOW, &terminal.original);
        terminal.saved = false;
    }
    std::fputs("\x1b[?25h\n", stdout);  // cursor visible again
    std::fflush(stdout);
}

// Keys arrive one by one, unechoed; Ctrl-C stays a signal.
void KeysWithoutEcho() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &terminal.original) != 0) return;
    termios raw = terminal.original;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) terminal.saved = true;
}

bool KeyPressed() {
    if (!terminal.saved) return false;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    char c;
    return read(STDIN_FILENO, &c, 1) == 1;
}

// A keyed-on channel as its nearest note name; a level bar of 0..63.
std::string ChannelView(uint8_t channel) {
    static const char* names[12] = {"C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-", "C-"};
    static const char bar[] = " .:-=+*#%@";
    const VoiceState& v = Voices[channel];
    std::string out;
    if (v.keyBlockReg & kKeyOn) {
        int fnum = (v.keyBlockReg & kFnumHighMask) << 8 | v.freqLowReg;
        int block = (v.keyBlockReg >> kBlockShift) & kBlockMask;
        int best = 0;
        for (int n = 1; n < 12; ++n)
            if (std::abs(NoteFrequencyTable[n] - fnum) < std::abs(NoteFrequencyTable[best] - fnum)) best = n;
        out = std::string(names[best]) + static_cast<char>('0' + block);
    } else {
        return "--- ";
    }
    out += bar[ChannelLevel(channel) * (sizeof bar - 2) / kLoudestLevel];
    return out;
}

void ShowStatus(const std::string& name) {
    std::string line = "\r\x1b[K" + name + "  ord " + std::to_string(Sequencer.orderPosition) + "/" +
                       std::to_string(Sequencer.orderCount) + " line " + std::to_string(Sequencer.currentLine) + " |";
    for (uint8_t c = 0; c < kChannels; ++c) {
        line += ' ';
        line += ChannelView(c);
    }
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int CmdPlayLive(int argc, char** argv) {
    std::string input;
    double seconds = 0;
    CLI::App app{"Plays a module live on the emulated chip through the audio device, showing the order, the line "
                 "and each channel, until a key, Ctrl-C or the given time ends it.",
                 "radtool play"};
    app.add_option("MODULE", input, "the RAD module to play")->required();
    app.add_option("--seconds", seconds, "stop after this long")->check(NumberUpTo(kMaxSeconds))->type_name("N");
    if (int code = cli::ParseArguments(app, argc, argv); code != cli::kGoOn) return code;

    PowerOnSession(pc::ClockMode::Host);
    bool live = audio::AudioStart();
    std::string error;
    if (!LoadSession(input, error)) {
        audio::AudioStop();
        std::fprintf(stderr, "radtool play: %s\n", error.c_str());
        return 1;
    }
    if (!live) {
        std::string log = audio::AudioLogPath();
        std::fprintf(stderr, "radtool play: no audio device%s%s%s: playing silently\n", log.empty() ? "" : " (see ",
                     log.c_str(), log.empty() ? "" : ")");
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    KeysWithoutEcho();
    std::fputs("\x1b[?25l", stdout);  // no cursor over the status line
    size_t slash = input.find_last_of('/');
    std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
    pc::Ticks end = seconds > 0 ? pc::Now() + static_cast<pc::Ticks>(seconds * pc::kPitHz) : ~pc::Ticks{0};
    while (stopSignal == 0 && pc::Now() < end && !KeyPressed()) {
        pc::Ticks next = pc::Now() + pc::MsToTicks(kRefreshMs);
        while (stopSignal == 0 && pc::Now() < next) pc::WaitUntil(next);
        ShowStatus(name);
    }
    EndModuleSession();
    audio::AudioStop();
    RestoreTerminal();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return 0;
}
