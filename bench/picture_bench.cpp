// The window's cost of one frame: rendering the VGA picture, the compare
// that decides whether a frame is shown at all, and uploading and
// presenting it in an SDL window (SDL's offscreen video driver and
// software renderer, so it runs without a display: the figure is the CPU's
// share of a present, which a GPU renderer takes off it).
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <vector>

#include "app/screen_images.h"
#include "frontends/picture/picture.h"
#include "frontends/window/view.h"
#include "host/presenter.h"
#include "platform/pc/machine.h"
#include "platform/pc/vga.h"

namespace {

// The title picture in mode 3's palette.
void ShowTitle() {
    pc::PowerOn(pc::ClockMode::Virtual);
    std::memcpy(pc::Vga().text, TitleImage.bytes + kScreenImageHeader, kScreenImageBytes - kScreenImageHeader);
}

void BM_RenderPicture(benchmark::State& state) {
    ShowTitle();
    std::vector<uint8_t> frame(picture::kFrameBytes);
    uint64_t n = 0;
    for (auto _ : state) {
        picture::RenderPicture(pc::Vga(), n++, frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderPicture);

void BM_PictureKey(benchmark::State& state) {
    ShowTitle();
    host::PictureKey shown, now;
    host::MakePictureKey(pc::Vga(), 0, true, shown);
    uint64_t n = 0;
    for (auto _ : state) {
        host::MakePictureKey(pc::Vga(), n++, true, now);
        benchmark::DoNotOptimize(now == shown);
    }
}
BENCHMARK(BM_PictureKey);

// Render, upload, draw and present, in a window of the given size: the
// whole frame (a fade step: every DAC entry a step brighter or darker, so
// every dot changes), or with range(3) set only what a cursor blink changes
// (the waiting program's frames).
void BM_RenderAndPresent(benchmark::State& state) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    bool square = state.range(2) != 0;
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, static_cast<int>(state.range(0)),
                                          static_cast<int>(state.range(1)), 0);
    window::View view;
    if (!window || !window::ViewOpen(view, window, square)) {
        state.SkipWithError("no window");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    ShowTitle();
    std::vector<uint8_t> frame(picture::kFrameBytes);
    uint64_t n = 0;
    bool blinkOnly = state.range(3) != 0;
    picture::RenderPicture(pc::Vga(), 0, frame.data());
    window::ViewUpload(view, frame.data(), 0, picture::kHeight - 1);
    window::ViewDraw(view);
    const int cursorRow = pc::Vga().cursorOffset / picture::kColumns;
    for (auto _ : state) {
        n += pc::kFramesPerCursorPhase;
        int first = blinkOnly ? cursorRow : 0, last = blinkOnly ? cursorRow : picture::kRows - 1;
        if (!blinkOnly)
            for (pc::Rgb6& c : pc::Vga().dac) c = pc::Rgb6{uint8_t(c.r ^ 1), uint8_t(c.g ^ 1), uint8_t(c.b ^ 1)};
        picture::RenderPictureRows(pc::Vga(), n, first, last, frame.data());
        window::ViewUpload(view, frame.data(), first * picture::kCellHeight, (last + 1) * picture::kCellHeight - 1);
        window::ViewDraw(view);
    }
    window::ViewClose(view);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_RenderAndPresent)
    ->ArgNames({"w", "h", "square", "blink"})
    ->Args({1440, 800, 1, 0})
    ->Args({1067, 800, 0, 0})
    ->Args({1600, 1200, 0, 0})
    ->Args({1440, 800, 1, 1})
    ->Args({1067, 800, 0, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
