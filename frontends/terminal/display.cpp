// The frame pump between the renderer and the terminal.
#include "frontends/terminal/display.h"

namespace term {

bool DisplayBusy(const Display& d) { return !d.dead && d.pendingSent < d.pending.size(); }

bool DisplayFlush(Display& d) {
    while (DisplayBusy(d)) {
        long n = d.writer(d.pending.data() + d.pendingSent, d.pending.size() - d.pendingSent,
                          d.writerContext);
        if (n < 0) {
            d.dead = true;
            break;
        }
        if (n == 0) return false;
        d.pendingSent += static_cast<size_t>(n);
    }
    d.pending.clear();
    d.pendingSent = 0;
    return true;
}

bool DisplayTooSmall(const Display& d) { return d.columns < kColumns || d.rows < kRows; }

bool DisplayPresent(Display& d, const pc::VgaState& vga, bool blinkOff, int firstRow, int lastRow) {
    if (d.dead) return true;
    if (!DisplayFlush(d)) {
        d.frameDropped = true;
        ++d.framesDropped;
        return false;
    }
    d.frameDropped = false;
    if (DisplayTooSmall(d))
        RenderSizeMessage(d.shadow, d.columns, d.rows, d.pending);
    else
        RenderScreen(d.shadow, vga, blinkOff, d.pending, firstRow, lastRow);
    if (d.pending.empty()) return true;
    ++d.framesSent;
    DisplayFlush(d);
    return true;
}

void DisplaySetSize(Display& d, int columns, int rows) {
    if (columns == d.columns && rows == d.rows) return;
    d.columns = columns;
    d.rows = rows;
    // Terminals reflow or crop their contents on a resize: draw it all again.
    InvalidateShadow(d.shadow);
    d.shadow.messageShown = false;
}

void DisplayRestart(Display& d) {
    d.pending.clear();
    d.pendingSent = 0;
    d.frameDropped = false;
    InvalidateShadow(d.shadow);
    d.shadow.messageShown = false;
    d.shadow.cursorShown = true;  // the stop showed it for the shell
}

void DisplaySendExtra(Display& d, const char* bytes, size_t size) {
    if (d.dead) return;
    d.pending.append(bytes, size);
    DisplayFlush(d);
}

}  // namespace term
