// The picture's presentation, one for every front-end: at each display
// frame, what the VGA scans out (text, colours, cursor, blink phases) is
// compared with what the front-end shows, and only the character rows that
// differ are handed to it to draw. While nothing is about to change (the
// same text, colours and cursor, and no blink phase that shows coming) the
// machine need not wake for frames at all.
#pragma once
#include <cstdint>

#include "platform/pc/machine.h"
#include "platform/pc/vga.h"

namespace host {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// A front-end's side of the picture.
struct Screen {
    // Draws character rows `firstRow` to `lastRow` (0-24) of `vga` as the
    // adapter scans them out in display frame `frame`. False when the
    // front-end cannot take a frame now (its output still busy): the rows
    // stay due and come again, with whatever changed meanwhile, at a later
    // frame.
    bool (*drawRows)(const pc::VgaState& vga, uint64_t frame, int firstRow, int lastRow) = nullptr;
    // The front-end draws the adapter's cursor in its blink phases (a
    // window, the page). A terminal shows its own cursor at the place: the
    // cursor's blink asks it for no frames.
    bool cursorBlinks = true;
    // How long a blink phase's change may wait for a wake the machine makes
    // anyway (its timer's next tick), to be drawn there: a front-end whose
    // every wake costs (the page) gives one tick of the music; 0 wakes at the
    // change's own frame.
    pc::Ticks blinkWait = 0;
};

// Installs the machine's display hooks (display, displayWake): from now on
// the frames of the host clock are shown through `screen`.
void PresenterStart(const Screen& screen);
// Takes the hooks out again; nothing more is drawn.
void PresenterStop();
// The front-end lost what it showed (exposed, resized, continued after a
// stop): the next frame draws every row.
void PresenterRedraw();

// Shows the frame scanned out at machine time `when`, when it differs from
// what the front-end has. After the program's end the host's own clock
// (pc::HostTime) keeps the adapter scanning out its last screen.
void PresentAt(pc::Ticks when);
// When the picture next wants a frame, from `now`: the next frame start
// when it differs from what is shown already, else the frame where a blink
// phase that shows changes (and the screen's blinkWait after it); kNoEvent
// when nothing changes by itself.
pc::Ticks NextPresentTime(pc::Ticks now);

// What a picture depends on, compact: two frames whose keys are equal look
// the same.
struct PictureKey {
    uint8_t cells[kColumns * kRows * 2];
    pc::Rgb6 colour[16];  // the 16 text colours through the attribute palette and the DAC
    uint8_t modeControl;
    uint16_t cursorOffset;
    uint8_t cursorStart, cursorEnd;
    bool cursorShown;     // on the screen in this frame (in its blink phase, where it blinks)
    bool blinkHidden;     // this frame hides blinking characters
    bool operator==(const PictureKey&) const = default;
};

void MakePictureKey(const pc::VgaState& vga, uint64_t frame, bool cursorBlinks, PictureKey& key);

// The character rows in which frames of keys `before` and `after` differ,
// as [first, last]; false when they look the same.
bool ChangedRows(const PictureKey& before, const PictureKey& after, int& first, int& last);

}  // namespace host
