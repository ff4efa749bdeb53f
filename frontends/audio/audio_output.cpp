// SDL2 audio device, opened with the library's diagnostics sent to a log.
#include "frontends/audio/audio_output.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/pc/opl2_synth.h"
#include "platform/sound/live_render.h"

namespace audio {
namespace {

// The chip's own rate (3,579,545 / 72 Hz, whole hertz: SDL counts so): a
// device that takes it plays the chip's samples as they are, with no
// resampling; one that does not says what it runs at and the renderer
// resamples to that.
constexpr int kWantRate = static_cast<int>(pc::kOplSampleRate + 0.5);
// 41 ms a callback at the chip's rate. Each callback wakes the sound thread
// and finds the chip's tables and code gone cold in the caches, a cost that
// is about that of rendering 500 samples; at 2048 a callback, waiting with
// music costs about a third less than at 512. A chip write is heard about
// a callback and the renderer's margin after it is made.
constexpr int kWantFrames = 2048;

LiveRender live;
SDL_AudioDeviceID device = 0;

void Callback(void*, Uint8* stream, int len) {
    // A callback comes every 41 ms, long enough for the chip's tables to
    // have left the caches: fetched all at once first, they are not missed
    // one at a time inside the sample loop.
    pc::Opl2WarmUp();
    LiveFill(live, reinterpret_cast<float*>(stream), static_cast<size_t>(len) / sizeof(float));
}

// The audio log, opened for appending: created for this user alone, never
// through a symbolic link, and only when it is a plain file (a FIFO of that
// name would hold the open up). -1 when it cannot be had.
int OpenLog(const std::string& path) {
    if (path.empty()) return -1;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, O_APPEND);
    return fd;
}

// While alive, file descriptor 2 writes to the audio log (or nowhere).
struct StderrToLog {
    int saved = -1;
    StderrToLog() {
        std::fflush(stderr);
        int fd = OpenLog(AudioLogPath());
        if (fd < 0) fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        saved = dup(2);
        dup2(fd, 2);
        close(fd);
    }
    ~StderrToLog() {
        std::fflush(stderr);
        if (saved < 0) return;
        dup2(saved, 2);
        close(saved);
    }
};

// One line of our own in the log (stderr is the log while this runs).
void Log(const char* what, const char* detail) {
    std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    std::fprintf(stderr, "%s qvxapp audio: %s%s%s\n", stamp, what, detail && *detail ? ": " : "", detail ? detail : "");
}

}  // namespace

std::string AudioLogPathFor(const char* state, const char* home) {
    // The user's state folder: $XDG_STATE_HOME when it is an absolute path
    // (a relative one counts as unset), else ~/.local/state, made for the
    // user alone when missing.
    std::string candidate;
    if (state && state[0] == '/') {
        candidate = std::string(state) + "/qvxapp-audio.log";
    } else if (home && home[0] == '/') {
        std::string local = std::string(home) + "/.local";
        mkdir(local.c_str(), 0700);
        mkdir((local + "/state").c_str(), 0700);
        candidate = local + "/state/qvxapp-audio.log";
    }
    int fd = OpenLog(candidate);
    if (fd < 0) return std::string();
    close(fd);
    return candidate;
}

std::string AudioLogPath() {
    static bool chosen = false;
    static std::string path;
    if (!chosen) path = AudioLogPathFor(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    chosen = true;
    return path;
}

bool AudioStart() {
    if (device) return true;
    StderrToLog quiet;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log("no sound system, running silent", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kWantRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kWantFrames;
    want.callback = Callback;
    SDL_AudioSpec have{};
    // The callback must not run before the renderer is ready: the device
    // opens paused, the renderer is set up for what was obtained, then it
    // starts.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                               SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (id == 0) {
        Log("no audio device, running silent", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    LiveInit(live, have.freq, static_cast<size_t>(have.samples));
    device = id;
    AttachSound(LiveTarget(live));
    SDL_PauseAudioDevice(device, 0);
    char detail[160];
    std::snprintf(detail, sizeof detail, "driver %s, %d Hz%s, %d frames a callback",
                  SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?", have.freq,
                  live.passThrough ? " (the chip's own rate)" : " (resampled from the chip's rate)", have.samples);
    Log("playing", detail);
    pc::AddShutdownStep(AudioStop, pc::ShutdownPhase::BeforeExitHooks);
    return true;
}

void AudioStop() {
    if (!device) return;
    DetachSound();
    StderrToLog quiet;
    SDL_CloseAudioDevice(device);  // waits for a running callback
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    char detail[80];
    std::snprintf(detail, sizeof detail, "%u events dropped, %u resyncs", live.queue.dropped.load(),
                  live.resyncs.load());
    Log("stopped", detail);
}

bool AudioLive() { return device != 0; }

}  // namespace audio
