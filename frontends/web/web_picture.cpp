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
#include "text/cp437.h"

// The page's side: the 720x400 RGBA picture at `rgba`, of which the pixel
// rows [top, bottom) changed.
extern "C" void qvx_host_frame(const uint8_t* rgba, int top, int bottom);

namespace web {
namespace {

constexpr int kCells = picture::kRows * picture::kColumns;
// A blink phase's change waits up to one tick of the music's 50 Hz timer
// to be drawn at the wake that tick makes anyway: while the music plays
// the page's thread wakes for no blink of its own (a wake costs it more
// than drawing the row). The phase shows at most that late.
constexpr pc::Ticks kBlinkWait = pc::kPitHz / 50;

// Aligned for the page, which compares a frame's pixels four bytes at a time.
alignas(4) uint8_t pixels[picture::kFrameBytes];

// What the page's text for screen readers is made of (the characters and
// the cursor's cell), as last drawn, and a count of its changes: a frame
// that only turns a blink phase changes none of it, and the page reads
// the text again only when the count moved.
struct ScreenText {
    uint8_t chars[kCells] = {};
    int cursor = -1;
    unsigned version = 0;
};

ScreenText shownText;

int CursorCell(const pc::VgaState& v) {
    if (!pc::VgaCursorVisible(v) || v.cursorOffset >= kCells) return -1;
    return v.cursorOffset;
}

void NoteText(const pc::VgaState& vga) {
    bool changed = CursorCell(vga) != shownText.cursor;
    for (int i = 0; i < kCells; ++i) {
        if (shownText.chars[i] != vga.text[i * 2]) {
            shownText.chars[i] = vga.text[i * 2];
            changed = true;
        }
    }
    shownText.cursor = CursorCell(vga);
    if (changed) ++shownText.version;
}

bool DrawRows(const pc::VgaState& vga, uint64_t frame, int first, int last) {
    picture::RenderPictureRows(vga, frame, first, last, pixels);
    NoteText(vga);
    qvx_host_frame(pixels, first * picture::kCellHeight, (last + 1) * picture::kCellHeight);
    return true;
}

}  // namespace

void PictureStart() {
    host::Screen screen;
    screen.drawRows = DrawRows;
    screen.blinkWait = kBlinkWait;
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

// The screen as text for the page (screen readers, copying): the 80x25
// characters of text memory as UTF-8, code page 437 shown as Unicode (code 0
// as a blank, as it shows), a line each.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qvx_screen_text() {
    constexpr int kMaxUtf8 = 3;  // every code page 437 glyph is in the BMP
    static char text[picture::kRows * (picture::kColumns * kMaxUtf8 + 1) + 1];
    const pc::VgaState& v = pc::Vga();
    char* p = text;
    for (int row = 0; row < picture::kRows; ++row) {
        for (int col = 0; col < picture::kColumns; ++col) {
            uint8_t c = v.text[(row * picture::kColumns + col) * 2];
            p += text::EncodeUtf8(c == 0 ? U' ' : text::kCp437ToUnicode[c], p);
        }
        *p++ = '\n';
    }
    *p = 0;
    return text;
}

// The cell the cursor stands on (row * 80 + column), or -1 while it is off.
extern "C" EMSCRIPTEN_KEEPALIVE int qvx_screen_cursor() { return web::CursorCell(pc::Vga()); }

// A number that changes whenever a drawn frame changed the screen's text
// or the cursor's cell (the page's cue to read them again).
extern "C" EMSCRIPTEN_KEEPALIVE unsigned qvx_screen_version() { return web::shownText.version; }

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
