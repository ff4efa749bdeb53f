// A build without SDL (cmake -DQVX_SDL=OFF): the terminal alone, silent.
// The window and the audio device are SDL's, so here the window is never
// available and says why when asked for, and the audio device never
// starts (the terminal's bell stands in for the beeps). What qvxapp_main
// calls of the window, the audio device and the viewer is here: a change of
// those calls changes this file too (make terminal-only builds it).
#include <cstdio>
#include <string>
#include <vector>

#include "frontends/audio/audio_output.h"
#include "frontends/viewer/art_file.h"
#include "frontends/window/window.h"

namespace {

constexpr const char* kNoWindow = "this build has no window (it was built without SDL: -DQVX_SDL=OFF)";

}  // namespace

bool WindowAvailable() { return false; }

bool WindowStart(const WindowOptions&, std::string& why) {
    why = kNoWindow;
    return false;
}

namespace audio {

bool AudioStart() { return false; }
void AudioStop() {}
bool AudioLive() { return false; }

}  // namespace audio

namespace viewer {

int ViewArtFiles(const std::vector<std::string>&, const WindowOptions&) {
    std::fprintf(stderr, "qvxapp: cannot open a window: %s\n", kNoWindow);
    return 2;
}

}  // namespace viewer
