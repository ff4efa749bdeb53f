// The screen renderer. A cell's colours come from its attribute through the
// attribute controller's palette (text colour -> DAC entry) and the DAC, so a
// fade, which only moves the DAC, redraws the cells whose colours it moved.
#include "frontends/terminal/screen_render.h"

#include <cstdio>
#include <cstring>

#include "frontends/terminal/colour256.h"
#include "text/cp437.h"

namespace term {
namespace {

constexpr uint8_t kAttrBlink = 0x80;      // attribute bit 7 with blinking on
constexpr uint8_t kAttrForeground = 0x0F;
constexpr int kAttrBackgroundShift = 4;
constexpr uint8_t kBackgroundWithBlink = 0x07;  // bits 4-6 when bit 7 blinks
constexpr uint8_t kFullBlock = 0xDB;
constexpr uint8_t kNoBreakSpace = 0xFF;

// Which colours a glyph shows: blanks show only their background, the full
// block only its foreground. A change in a colour the glyph does not show
// needs no redraw and no colour sequence.
bool ShowsForeground(uint8_t c) { return c != 0 && c != ' ' && c != kNoBreakSpace; }
bool ShowsBackground(uint8_t c) { return c != kFullBlock; }

bool SameOnScreen(const DrawnCell& a, const DrawnCell& b) {
    if (a.character != b.character) return false;
    if (ShowsForeground(a.character) && !(a.fg == b.fg)) return false;
    if (ShowsBackground(a.character) && !(a.bg == b.bg)) return false;
    return true;
}

// Writes `n` (0 or more) in decimal; returns the length. Plain arithmetic:
// every frame formats thousands of colour components, and the crash
// handler's cursor move must not call into the C library.
size_t WriteDecimal(char* out, int n) {
    char reversed[10];
    size_t count = 0;
    unsigned value = static_cast<unsigned>(n);
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (size_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
    return count;
}

void AppendNumber(std::string& out, int n) {
    char digits[10];
    out.append(digits, WriteDecimal(digits, n));
}

// "38;2;R;G;B" (or 48 for the background); on a 256-colour terminal
// "38;5;N", the colour then being one of the palette's already.
void AppendRgb(std::string& out, bool palette256, char layer, Rgb8 c) {
    out += layer;
    if (palette256) {
        out += "8;5;";
        AppendNumber(out, Nearest256(c));
        return;
    }
    out += "8;2;";
    AppendNumber(out, c.r);
    out += ';';
    AppendNumber(out, c.g);
    out += ';';
    AppendNumber(out, c.b);
}

// One SGR sequence for whichever of the two colours must change.
void AppendColours(ScreenShadow& s, const DrawnCell& cell, std::string& out) {
    bool setFg = ShowsForeground(cell.character) && !(s.fgKnown && s.fg == cell.fg);
    bool setBg = ShowsBackground(cell.character) && !(s.bgKnown && s.bg == cell.bg);
    if (!setFg && !setBg) return;
    out += "\x1b[";
    if (setFg) AppendRgb(out, s.palette256, '3', cell.fg);
    if (setFg && setBg) out += ';';
    if (setBg) AppendRgb(out, s.palette256, '4', cell.bg);
    out += 'm';
    if (setFg) {
        s.fg = cell.fg;
        s.fgKnown = true;
    }
    if (setBg) {
        s.bg = cell.bg;
        s.bgKnown = true;
    }
}

void MoveTo(ScreenShadow& s, int row, int column, std::string& out) {
    if (s.cursorRow == row && s.cursorColumn == column) return;
    if (s.cursorRow == row && s.cursorColumn >= 0) {
        out += "\x1b[";  // same row: column only
        AppendNumber(out, column + 1);
        out += 'G';
    } else {
        AppendCursorMove(out, row, column);
    }
    s.cursorRow = row;
    s.cursorColumn = column;
}

void HideCursor(ScreenShadow& s, std::string& out) {
    if (!s.cursorShown) return;
    out += "\x1b[?25l";
    s.cursorShown = false;
}

// The 16 text colours through the attribute palette and the DAC, as the
// terminal can show them: a fade step that moves no colour to another
// palette code then redraws nothing.
void TextColours(const ScreenShadow& s, const pc::VgaState& vga, Rgb8 colour[16]) {
    for (int i = 0; i < 16; ++i) {
        colour[i] = DacToRgb8(vga.dac[vga.attrPalette[i]]);
        if (s.palette256) colour[i] = Colour256(Nearest256(colour[i]));
    }
}

bool CellBlinks(const pc::VgaState& vga, int cell) {
    return pc::VgaBlinkEnabled(vga) && (vga.text[2 * cell + 1] & kAttrBlink);
}

// What `cell` of `vga` looks like in the given half of the blink cycle.
DrawnCell WantedCell(const pc::VgaState& vga, const Rgb8 colour[16], int cell, bool blinkOff) {
    uint8_t character = vga.text[2 * cell];
    uint8_t attr = vga.text[2 * cell + 1];
    uint8_t bgIndex = pc::VgaBlinkEnabled(vga) ? (attr >> kAttrBackgroundShift) & kBackgroundWithBlink
                                              : attr >> kAttrBackgroundShift;
    DrawnCell want{character, colour[attr & kAttrForeground], colour[bgIndex]};
    if (blinkOff && CellBlinks(vga, cell)) want.fg = want.bg;
    return want;
}

// Where the terminal's cursor belongs: the hardware cursor's cell, or -1
// when it is hidden or off the screen.
int CursorCell(const pc::VgaState& vga) {
    return pc::VgaCursorVisible(vga) && vga.cursorOffset < kCells ? vga.cursorOffset : -1;
}

// The UTF-8 form of every code page 437 code; code 0 shows as a blank.
struct GlyphTable {
    char bytes[256][4];
    uint8_t length[256];
};

const GlyphTable& Glyphs() {
    static const GlyphTable table = [] {
        GlyphTable t{};
        for (int code = 0; code < 256; ++code) {
            char32_t cp = code == 0 ? U' ' : text::kCp437ToUnicode[code];
            t.length[code] = static_cast<uint8_t>(text::EncodeUtf8(cp, t.bytes[code]));
        }
        return t;
    }();
    return table;
}

}  // namespace

// The same levels as the window's picture: bit replication.
Rgb8 DacToRgb8(pc::Rgb6 e) { return Rgb8{pc::Dac6To8(e.r), pc::Dac6To8(e.g), pc::Dac6To8(e.b)}; }

size_t FormatCursorMove(char* out, int row, int column) {
    size_t n = 0;
    out[n++] = '\x1b';
    out[n++] = '[';
    if (row != 0 || column != 0) n += WriteDecimal(out + n, row + 1);
    if (column != 0) {
        out[n++] = ';';
        n += WriteDecimal(out + n, column + 1);
    }
    out[n++] = 'H';
    return n;
}

void AppendCursorMove(std::string& out, int row, int column) {
    char move[kCursorMoveMax];
    out.append(move, FormatCursorMove(move, row, column));
}

int PromptRow(const pc::VgaState& vga) {
    int row = vga.cursorOffset / kColumns;
    return row < kRows ? row : kRows - 1;
}

void InvalidateShadow(ScreenShadow& s) {
    s.valid = false;
    s.clearFirst = true;
    s.fgKnown = s.bgKnown = false;
    s.cursorRow = s.cursorColumn = -1;
}

void RenderScreen(ScreenShadow& s, const pc::VgaState& vga, bool blinkOff, std::string& out, int firstRow,
                  int lastRow) {
    if (s.messageShown) {
        s.messageShown = false;
        InvalidateShadow(s);
    }
    Rgb8 colour[16];
    TextColours(s, vga, colour);
    const GlyphTable& glyphs = Glyphs();

    bool drew = false;
    if (!s.valid || firstRow < 0) firstRow = 0;
    if (!s.valid || lastRow > kRows - 1) lastRow = kRows - 1;
    for (int cell = firstRow * kColumns; cell < (lastRow + 1) * kColumns; ++cell) {
        DrawnCell want = WantedCell(vga, colour, cell, blinkOff);
        if (s.valid && SameOnScreen(s.cells[cell], want)) continue;

        if (!drew) {
            HideCursor(s, out);
            if (s.clearFirst) {
                out += "\x1b[0m\x1b[2J";
                s.clearFirst = false;
                s.fgKnown = s.bgKnown = false;
            }
            drew = true;
        }
        MoveTo(s, cell / kColumns, cell % kColumns, out);
        AppendColours(s, want, out);
        out.append(glyphs.bytes[want.character], glyphs.length[want.character]);
        s.cells[cell] = want;
        // After the last column the terminal holds the cursor there, with a
        // wrap pending: its place counts as unknown.
        if (++s.cursorColumn == kColumns) s.cursorRow = s.cursorColumn = -1;
    }
    s.valid = true;

    int cursor = CursorCell(vga);
    if (cursor >= 0) {
        MoveTo(s, cursor / kColumns, cursor % kColumns, out);
        if (!s.cursorShown) {
            out += "\x1b[?25h";
            s.cursorShown = true;
        }
    } else {
        HideCursor(s, out);
    }
}

bool SizeMessageUp(const ScreenShadow& s, int columns, int rows) {
    return s.messageShown && s.messageColumns == columns && s.messageRows == rows;
}

void RenderSizeMessage(ScreenShadow& s, int columns, int rows, std::string& out) {
    if (SizeMessageUp(s, columns, rows)) return;
    char text[96];
    int len = std::snprintf(text, sizeof text, "Please make this terminal at least %dx%d (now %dx%d)",
                            kColumns, kRows, columns, rows);
    if (len > columns) len = columns;
    HideCursor(s, out);
    out += "\x1b[0m\x1b[2J";
    if (len > 0 && rows > 0) {
        AppendCursorMove(out, (rows - 1) / 2, (columns - len) / 2);
        out.append(text, static_cast<size_t>(len));
    }
    InvalidateShadow(s);
    s.messageShown = true;
    s.messageColumns = columns;
    s.messageRows = rows;
}

}  // namespace term
