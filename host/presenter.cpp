// The presenter: one record of what the front-end shows, compared at each
// display frame with what the adapter scans out.
//
// Attribute byte bit 7 blinks a cell's foreground while attribute mode
// control bit 3 (pc::VgaBlinkEnabled) is set; the cursor blinks by itself.
// Both phases come from the adapter's frame counter (pc::CursorPhaseOn,
// pc::BlinkPhaseHides), so a frame's picture is its key's.
#include "host/presenter.h"

#include <cstring>

namespace host {
namespace {

constexpr uint8_t kAttrBlinkOrBright = 0x80;
constexpr uint8_t kPaletteToDac = 0x3F;  // the attribute palette's 6 bits
constexpr int kRowBytes = 2 * kColumns;
static_assert(kColumns * kRows == pc::kTextCells);

struct Presenter {
    bool started = false;
    bool inside = false;      // a frame is being shown (the poll may come back here)
    Screen screen;
    bool shownValid = false;  // false: the next frame draws every row
    PictureKey shown{};
    bool looked = false;      // a frame of the host clock was looked at: lookedFrame
    uint64_t lookedFrame = 0;
    PictureKey scratch{};     // the key being made (4 KB: not on the stack each frame)
};

Presenter p;

bool RowBlinks(const uint8_t* cells, int row) {
    const uint8_t* c = cells + row * kRowBytes;
    for (int i = 1; i < kRowBytes; i += 2)
        if (c[i] & kAttrBlinkOrBright) return true;
    return false;
}

bool AnyCellBlinks(const uint8_t* cells) {
    for (int row = 0; row < kRows; ++row)
        if (RowBlinks(cells, row)) return true;
    return false;
}

bool CursorOnScreen(const pc::VgaState& vga, bool cursorBlinks) {
    int first, last;
    if (cursorBlinks) return pc::VgaCursorLines(vga, first, last);
    return pc::VgaCursorVisible(vga) && vga.cursorOffset < pc::kTextCells;
}

// True when `key` is what `vga` shows in `frame`: MakePictureKey's answer
// without making it (a waiting machine asks at every wake).
bool KeyMatches(const PictureKey& key, const pc::VgaState& vga, uint64_t frame, bool cursorBlinks) {
    if (std::memcmp(key.cells, vga.text, sizeof key.cells) != 0) return false;
    for (int i = 0; i < 16; ++i)
        if (!(key.colour[i] == vga.dac[vga.attrPalette[i] & kPaletteToDac])) return false;
    bool cursorShown = CursorOnScreen(vga, cursorBlinks) && (!cursorBlinks || pc::CursorPhaseOn(frame));
    return key.modeControl == vga.attrModeControl && key.cursorOffset == vga.cursorOffset &&
           key.cursorStart == vga.cursorStart && key.cursorEnd == vga.cursorEnd && key.cursorShown == cursorShown &&
           key.blinkHidden == (pc::VgaBlinkEnabled(vga) && pc::BlinkPhaseHides(frame));
}

// Display hook: at most once a frame, the frame that began is shown, with
// the input that came meanwhile taken in first.
void Display() {
    if (!p.started || p.inside) return;
    uint64_t frame = pc::FrameNumber(pc::Now());
    if (p.looked && frame == p.lookedFrame) return;
    p.inside = true;
    p.looked = true;
    p.lookedFrame = frame;
    pc::PollHostInput();
    PresentAt(pc::Now());
    p.inside = false;
}

pc::Ticks DisplayWake() { return NextPresentTime(pc::Now()); }

}  // namespace

void MakePictureKey(const pc::VgaState& vga, uint64_t frame, bool cursorBlinks, PictureKey& key) {
    std::memcpy(key.cells, vga.text, sizeof key.cells);
    for (int i = 0; i < 16; ++i) key.colour[i] = vga.dac[vga.attrPalette[i] & kPaletteToDac];
    key.modeControl = vga.attrModeControl;
    key.cursorOffset = vga.cursorOffset;
    key.cursorStart = vga.cursorStart;
    key.cursorEnd = vga.cursorEnd;
    key.cursorShown = CursorOnScreen(vga, cursorBlinks) && (!cursorBlinks || pc::CursorPhaseOn(frame));
    key.blinkHidden = pc::VgaBlinkEnabled(vga) && pc::BlinkPhaseHides(frame);
}

bool ChangedRows(const PictureKey& a, const PictureKey& b, int& first, int& last) {
    first = kRows;
    last = -1;
    auto mark = [&](int row) {
        if (row < 0 || row >= kRows) return;
        if (row < first) first = row;
        if (row > last) last = row;
    };
    bool everything = std::memcmp(a.colour, b.colour, sizeof a.colour) != 0 || a.modeControl != b.modeControl;
    if (everything) {
        first = 0;
        last = kRows - 1;
        return true;
    }
    for (int row = 0; row < kRows; ++row) {
        if (std::memcmp(a.cells + row * kRowBytes, b.cells + row * kRowBytes, kRowBytes) != 0)
            mark(row);
        else if (a.blinkHidden != b.blinkHidden && RowBlinks(b.cells, row))
            mark(row);  // the blink phase shows only in rows with blinking cells
    }
    bool cursorMoved = a.cursorShown != b.cursorShown || a.cursorOffset != b.cursorOffset ||
                       a.cursorStart != b.cursorStart || a.cursorEnd != b.cursorEnd;
    if (cursorMoved) {
        mark(a.cursorOffset / kColumns);
        mark(b.cursorOffset / kColumns);
    }
    return first <= last;
}

void PresenterStart(const Screen& screen) {
    p = Presenter{};
    p.screen = screen;
    p.started = true;
    pc::HostHooks hooks = pc::GetHostHooks();
    hooks.display = Display;
    hooks.displayWake = DisplayWake;
    pc::SetHostHooks(hooks);
}

void PresenterStop() {
    if (!p.started) return;
    p.started = false;
    pc::HostHooks hooks = pc::GetHostHooks();
    hooks.display = nullptr;
    hooks.displayWake = nullptr;
    pc::SetHostHooks(hooks);
}

void PresenterRedraw() { p.shownValid = false; }

void PresentAt(pc::Ticks when) {
    if (!p.started || !p.screen.drawRows) return;
    const pc::VgaState& vga = pc::Vga();
    uint64_t frame = pc::FrameNumber(when);
    if (p.shownValid && KeyMatches(p.shown, vga, frame, p.screen.cursorBlinks)) return;
    MakePictureKey(vga, frame, p.screen.cursorBlinks, p.scratch);
    int first = 0, last = kRows - 1;
    bool draw = !p.shownValid || ChangedRows(p.shown, p.scratch, first, last);
    // A key that differs in nothing shown (a blink phase without blinking
    // cells) is taken as shown all the same.
    if (draw && !p.screen.drawRows(vga, frame, first, last)) return;
    p.shown = p.scratch;
    p.shownValid = true;
}

pc::Ticks NextPresentTime(pc::Ticks now) {
    if (!p.started) return pc::kNoEvent;
    const pc::VgaState& vga = pc::Vga();
    uint64_t frame = pc::FrameNumber(now);
    if (!p.shownValid || !KeyMatches(p.shown, vga, frame, p.screen.cursorBlinks))
        return pc::FrameStartTime(frame + 1);
    // As the adapter stands: the next phase change that shows.
    uint64_t next = ~uint64_t{0};
    if (p.screen.cursorBlinks && CursorOnScreen(vga, true))
        next = (frame / pc::kFramesPerCursorPhase + 1) * pc::kFramesPerCursorPhase;
    if (pc::VgaBlinkEnabled(vga) && AnyCellBlinks(vga.text)) {
        uint64_t blink = (frame / pc::kFramesPerBlinkPhase + 1) * pc::kFramesPerBlinkPhase;
        if (blink < next) next = blink;
    }
    return next == ~uint64_t{0} ? pc::kNoEvent : pc::FrameStartTime(next) + p.screen.blinkWait;
}

}  // namespace host
