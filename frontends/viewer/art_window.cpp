// The art in a window: a screenful (80x25 cells, the VGA's 720x400 picture)
// of the art at a time, shown through the window's own view (sharp 4:3
// scaling), scrolled by whole text rows. Blinking characters blink at the
// VGA's rate unless the art has iCE colours.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontends/ansi/art_picture.h"
#include "frontends/picture/picture.h"
#include "frontends/picture/png_file.h"
#include "frontends/viewer/art_file.h"
#include "frontends/window/layout.h"
#include "frontends/window/view.h"
#include "frontends/window/window.h"
#include "platform/pc/vga.h"

namespace viewer {
namespace {

constexpr int kFailed = 1;
constexpr int kWheelRows = 3;
// One blink phase: 16 frames of the VGA's 70 a second.
constexpr uint32_t kBlinkPhaseMs = static_cast<uint32_t>(pc::kFramesPerBlinkPhase * 1000 / pc::kFrameHz);

struct Viewer {
    std::vector<std::string> paths;
    std::vector<ansi::Art> arts;
    int file = 0;     // the file shown
    int top = 0;      // its text row at the window's top
    bool blinkHidden = false;
    std::vector<uint8_t> frame = std::vector<uint8_t>(picture::kFrameBytes);
    SDL_Window* window = nullptr;
    window::View view;
};

bool Blinks(const ansi::Art& art) {
    if (art.iceColours) return false;
    for (size_t i = 1; i < art.cells.size(); i += ansi::kCellBytes)
        if (art.cells[i] & 0x80) return true;
    return false;
}

int LastTop(const ansi::Art& art) { return std::max(0, art.rows - ansi::kScreenRows); }

void SetTitle(Viewer& v) {
    const ansi::Art& art = v.arts[v.file];
    std::string title = "qvxapp --view: " + v.paths[v.file];
    if (!art.sauce.title.empty()) title += " - " + ansi::Utf8Of(art.sauce.title);
    if (!art.sauce.author.empty()) title += " by " + ansi::Utf8Of(art.sauce.author);
    if (v.arts.size() > 1) title += " (" + std::to_string(v.file + 1) + " of " + std::to_string(v.arts.size()) + ")";
    SDL_SetWindowTitle(v.window, title.c_str());
}

void Show(Viewer& v) {
    ansi::DrawArtRows(v.arts[v.file], v.top, ansi::kScreenRows, v.frame.data(), v.blinkHidden);
    window::ViewUpload(v.view, v.frame.data(), 0, picture::kHeight - 1);
    window::ViewInvalidate(v.view);
    window::ViewDraw(v.view);
    if (FrameObserver observe = GetFrameObserver()) observe(v.frame.data());
}

void ScrollTo(Viewer& v, int top) { v.top = std::clamp(top, 0, LastTop(v.arts[v.file])); }

void ShowFile(Viewer& v, int file) {
    v.file = std::clamp(file, 0, static_cast<int>(v.arts.size()) - 1);
    v.top = 0;
    SetTitle(v);
}

// A key: false when it ends the viewing.
bool Key(Viewer& v, SDL_Keycode key) {
    const int page = ansi::kScreenRows;
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_q: return false;
        case SDLK_UP: ScrollTo(v, v.top - 1); break;
        case SDLK_DOWN: ScrollTo(v, v.top + 1); break;
        case SDLK_PAGEUP: ScrollTo(v, v.top - page); break;
        case SDLK_PAGEDOWN: ScrollTo(v, v.top + page); break;
        case SDLK_HOME: ScrollTo(v, 0); break;
        case SDLK_END: ScrollTo(v, LastTop(v.arts[v.file])); break;
        case SDLK_LEFT:
        case SDLK_BACKSPACE: ShowFile(v, v.file - 1); break;
        case SDLK_RIGHT:
        case SDLK_SPACE: ShowFile(v, v.file + 1); break;
        default: break;
    }
    return true;
}

}  // namespace

int ViewArtFiles(const std::vector<std::string>& paths, const WindowOptions& options) {
    Viewer v;
    v.paths = paths;
    for (const std::string& path : paths) {
        ansi::Art art;
        std::string error;
        if (!LoadArtFile(path, art, error)) {
            std::fprintf(stderr, "qvxapp: %s\n", error.c_str());
            return kFailed;
        }
        v.arts.push_back(std::move(art));
    }
    // Without a display SDL may still find a driver that shows nothing
    // anywhere (and then the viewer would wait for keys that never come),
    // unless one is asked for by name.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!WindowAvailable() && !(driver && *driver)) {
        std::fprintf(stderr, "qvxapp: cannot open a window: no display (DISPLAY or WAYLAND_DISPLAY)\n");
        return kFailed;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "qvxapp: cannot open a window: %s\n", SDL_GetError());
        return kFailed;
    }
    SDL_Rect usable{0, 0, picture::kWidth, picture::kHeight};
    SDL_GetDisplayUsableBounds(0, &usable);
    int width, height;
    window::DefaultWindowSize(usable.w, usable.h, options.squarePixels, width, height);
    v.window = SDL_CreateWindow("qvxapp --view", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!v.window || !window::ViewOpen(v.view, v.window, options.squarePixels)) {
        std::fprintf(stderr, "qvxapp: cannot open a window\n");
        if (v.window) SDL_DestroyWindow(v.window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return kFailed;
    }
    ShowFile(v, 0);
    Show(v);
    bool running = true;
    uint32_t nextBlink = SDL_GetTicks() + kBlinkPhaseMs;
    while (running) {
        const bool blinks = Blinks(v.arts[v.file]);
        SDL_Event e;
        int wait = blinks ? static_cast<int>(std::max<int64_t>(0, int64_t{nextBlink} - SDL_GetTicks())) : -1;
        bool got = wait < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, wait);
        const int shownFile = v.file, shownTop = v.top;
        const bool shownBlink = v.blinkHidden;
        bool redraw = false;
        for (; got; got = SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) running = false;
            else if (e.type == SDL_KEYDOWN) running = Key(v, e.key.keysym.sym) && running;
            else if (e.type == SDL_MOUSEWHEEL) ScrollTo(v, v.top - e.wheel.y * kWheelRows);
            else if (e.type == SDL_WINDOWEVENT) redraw = true;
        }
        if (blinks && static_cast<int32_t>(SDL_GetTicks() - nextBlink) >= 0) {
            v.blinkHidden = !v.blinkHidden;
            nextBlink = SDL_GetTicks() + kBlinkPhaseMs;
        }
        if (!blinks) v.blinkHidden = false;
        if (!running) break;
        if (v.file != shownFile || v.top != shownTop || v.blinkHidden != shownBlink) {
            Show(v);
        } else if (redraw) {
            window::ViewInvalidate(v.view);
            window::ViewDraw(v.view);
        }
    }
    window::ViewClose(v.view);
    SDL_DestroyWindow(v.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 0;
}

}  // namespace viewer
