// Frames for the canvas: the shared VGA picture, the rows the host's
// presenter names rendered and sent.
#include "frontends/web/web_picture.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>

#include "frontends/picture/picture.h"
#include "host/presenter.h"
#include "platform/pc/machine.h"
#include "platform/pc/vga.h"

// The page's side: the 720x400 RGBA picture at `rgba`, of which the pixel
// rows [top, bottom) changed.
extern "C" void qvx_host_frame(const uint8_t* rgba, int top, int bottom);

namespace web {
namespace {

uint8_t pixels[picture::kFrameBytes];

bool DrawRows(const pc::VgaState& vga, uint64_t frame, int first, int last) {
    picture::RenderPictureRows(vga, frame, first, last, pixels);
    qvx_host_frame(pixels, first * picture::kCellHeight, (last + 1) * picture::kCellHeight);
    return true;
}

}  // namespace

void PictureStart() {
    host::Screen screen;
    screen.drawRows = DrawRows;
    host::PresenterStart(screen);
}

}  // namespace web

// The page's start screen, before power-on: the prompt in the colours of the
// DOS prompt, on an otherwise blank text screen, drawn by the same picture.
extern "C" EMSCRIPTEN_KEEPALIVE void qvx_start_screen() {
    constexpr char kPrompt[] = "click or press a key to start";
    constexpr int kPromptRow = 12;  // 0-based: the middle row
    static pc::VgaState v;  // 32 KiB of text memory: not on the stack
    v = pc::VgaState{};
    pc::Mode3Defaults(v);
    int length = static_cast<int>(sizeof kPrompt) - 1;
    int start = (kPromptRow * picture::kColumns + (picture::kColumns - length) / 2) * 2;
    for (int i = 0; i < length; ++i) v.text[start + i * 2] = static_cast<uint8_t>(kPrompt[i]);
    v.cursorStart = pc::kCursorOff;
    picture::RenderPicture(v, 0, web::pixels);
    qvx_host_frame(web::pixels, 0, picture::kHeight);
}

// Test hook: the 80x25 characters of text memory, a line each.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qvx_test_screen_text() {
    static char text[picture::kRows * (picture::kColumns + 1) + 1];
    const pc::VgaState& v = pc::Vga();
    char* p = text;
    for (int row = 0; row < picture::kRows; ++row) {
        for (int col = 0; col < picture::kColumns; ++col) {
            uint8_t c = v.text[(row * picture::kColumns + col) * 2];
            *p++ = (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : ' ';
        }
        *p++ = '\n';
    }
    *p = 0;
    return text;
}

// Renders a blank screen's picture again and again before the run: the
// browser compiles and optimises WebAssembly code as it is used, and the
// run's first frames must not hold the page up (and the sound with it).
extern "C" EMSCRIPTEN_KEEPALIVE void qvx_picture_warm_up() {
    constexpr int kFrames = 24;
    static pc::VgaState v;
    v = pc::VgaState{};
    pc::Mode3Defaults(v);
    host::PictureKey key;
    for (int i = 0; i < kFrames; ++i) {
        host::MakePictureKey(v, static_cast<uint64_t>(i), true, key);
        picture::RenderPicture(v, static_cast<uint64_t>(i), web::pixels);
    }
}
