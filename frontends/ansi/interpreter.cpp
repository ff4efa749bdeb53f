// The ANSI.SYS console, byte by byte.
//
// Bytes: 0x1A ends the art (DOS's end of file); ESC '[' starts a control
// sequence; CR goes to column 1; LF to the next line's column 1 (art made
// on other systems ends its lines with LF alone); BS one column left; TAB
// writes spaces up to the next multiple of 8 columns; BEL sounds nothing
// here. Every other byte is a character of code page 437 (codes 1-31 show
// their glyphs, as on the VGA), written at the cursor in the current
// attribute; past column 80 the cursor wraps to the next line at once.
//
// A control sequence: ESC '[', parameter bytes 0x30-0x3F (decimal numbers
// split by ';'; an empty one is 0, the default), intermediate bytes
// 0x20-0x2F, and one final byte 0x40-0x7E. A sequence that begins with a
// private marker ('<' '=' '>' '?') sets a terminal mode: ignored. Any other
// byte inside a sequence drops the sequence and is read as itself.
// Finals:
//   A B C D   cursor up, down, forward, back by n (default 1), stopping at
//             the screen's edges
//   H f       cursor to row;column (default 1;1), within the screen
//   J         erase in display: 0 cursor to end, 1 start to cursor, 2 all
//             and the cursor home
//   K         erase in line: 0 cursor to end, 1 start to cursor, 2 all
//   m         select graphic rendition (below)
//   s u       save and restore the cursor's place on the screen
// SGR: 0 all off, 1 bold (bright foreground), 5 or 6 blink (attribute
// bit 7), 7 reverse, 8 concealed, 21/22 bold off, 25 blink off, 27 reverse
// off, 28 concealed off, 30-37 foreground, 39 default foreground, 40-47
// background, 49 default background. Erased cells are spaces in the
// current attribute.
#include <algorithm>
#include <cstring>

#include "frontends/ansi/ansi_art.h"

namespace ansi {
namespace {

constexpr uint8_t kEndOfFile = 0x1A;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kBell = 0x07, kBackspace = 0x08, kTab = 0x09, kLineFeed = 0x0A, kCarriageReturn = 0x0D;
constexpr int kTabStop = 8;
constexpr uint8_t kFirstParameterByte = 0x30, kLastParameterByte = 0x3F;
constexpr uint8_t kFirstPrivateMarker = 0x3C;  // '<' '=' '>' '?'
constexpr uint8_t kFirstIntermediateByte = 0x20, kLastIntermediateByte = 0x2F;
constexpr uint8_t kFirstFinalByte = 0x40, kLastFinalByte = 0x7E;

// ANSI colour numbers (black red green yellow blue magenta cyan white) as
// the VGA's attribute colours (black blue green cyan red magenta brown grey).
constexpr uint8_t kVgaColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t kBrightBit = 0x08;
constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kDefaultForeground = 7, kDefaultBackground = 0;

struct Rendition {
    uint8_t foreground = kDefaultForeground, background = kDefaultBackground;  // VGA colours 0-7
    bool bold = false, blink = false, reverse = false, concealed = false;
};

enum class Parse { Text, Escape, Sequence, Ignored };

struct Console {
    Art* art = nullptr;
    int top = 0;  // the art row at the screen's top
    int row = 0, column = 0;  // the cursor, row in the art
    int savedRow = 0, savedColumn = 0;  // on the screen
    Rendition sgr;
    uint8_t attribute = kDefaultAttribute;
    Parse parse = Parse::Text;
    int parameters[kMaxParameters] = {};
    int count = 0;  // parameters begun
};

uint8_t AttributeOf(const Rendition& r) {
    uint8_t fg = r.foreground, bg = r.background;
    if (r.reverse) std::swap(fg, bg);
    if (r.bold) fg |= kBrightBit;
    if (r.concealed) fg = bg;
    return static_cast<uint8_t>((r.blink ? kBlinkBit : 0) | bg << 4 | fg);
}

// The row's cells, made (blank) when the art has not reached it; nullptr
// past kMaxRows.
uint8_t* RowCells(Console& c, int row) {
    if (row >= kMaxRows) {
        c.art->cut = true;
        return nullptr;
    }
    size_t need = static_cast<size_t>(row + 1) * kRowBytes;
    if (c.art->cells.size() < need) {
        size_t from = c.art->cells.size();
        c.art->cells.resize(need);
        for (size_t i = from; i < need; i += kCellBytes) {
            c.art->cells[i] = kBlank;
            c.art->cells[i + 1] = kDefaultAttribute;
        }
    }
    return c.art->cells.data() + static_cast<size_t>(row) * kRowBytes;
}

// Spaces in the current attribute over columns [from, to) of `row`. Rows
// not reached yet stay unmade while the erase leaves them blank.
void Erase(Console& c, int row, int from, int to) {
    if (from >= to) return;
    if (c.attribute == kDefaultAttribute && c.art->cells.size() <= static_cast<size_t>(row) * kRowBytes) return;
    uint8_t* cells = RowCells(c, row);
    if (!cells) return;
    for (int x = from; x < to; ++x) {
        cells[x * kCellBytes] = kBlank;
        cells[x * kCellBytes + 1] = c.attribute;
    }
}

void LineFeed(Console& c) {
    ++c.row;
    if (c.row > c.top + kScreenRows - 1) c.top = c.row - (kScreenRows - 1);
    c.column = 0;
}

void Put(Console& c, uint8_t character) {
    if (uint8_t* cells = RowCells(c, c.row)) {
        cells[c.column * kCellBytes] = character;
        cells[c.column * kCellBytes + 1] = c.attribute;
    }
    if (++c.column == kColumns) LineFeed(c);
}

// Parameter `i` with 0 and a missing one read as `fallback`.
int Count(const Console& c, int i, int fallback) {
    int v = i < c.count ? c.parameters[i] : 0;
    return v == 0 ? fallback : v;
}

void SelectRendition(Console& c) {
    if (c.count == 0) c.count = 1;  // ESC [ m is ESC [ 0 m
    for (int i = 0; i < c.count; ++i) {
        int p = c.parameters[i];
        Rendition& r = c.sgr;
        if (p == 0) r = Rendition{};
        else if (p == 1) r.bold = true;
        else if (p == 5 || p == 6) r.blink = true;
        else if (p == 7) r.reverse = true;
        else if (p == 8) r.concealed = true;
        else if (p == 21 || p == 22) r.bold = false;
        else if (p == 25) r.blink = false;
        else if (p == 27) r.reverse = false;
        else if (p == 28) r.concealed = false;
        else if (p >= 30 && p <= 37) r.foreground = kVgaColour[p - 30];
        else if (p == 39) r.foreground = kDefaultForeground;
        else if (p >= 40 && p <= 47) r.background = kVgaColour[p - 40];
        else if (p == 49) r.background = kDefaultBackground;
    }
    c.attribute = AttributeOf(c.sgr);
}

void EraseInDisplay(Console& c, int mode) {
    const int bottom = c.top + kScreenRows - 1;
    if (mode == 0) {
        Erase(c, c.row, c.column, kColumns);
        for (int y = c.row + 1; y <= bottom; ++y) Erase(c, y, 0, kColumns);
    } else if (mode == 1) {
        for (int y = c.top; y < c.row; ++y) Erase(c, y, 0, kColumns);
        Erase(c, c.row, 0, c.column + 1);
    } else if (mode == 2) {
        for (int y = c.top; y <= bottom; ++y) Erase(c, y, 0, kColumns);
        c.row = c.top;
        c.column = 0;
    }
}

void EraseInLine(Console& c, int mode) {
    if (mode == 0) Erase(c, c.row, c.column, kColumns);
    else if (mode == 1) Erase(c, c.row, 0, c.column + 1);
    else if (mode == 2) Erase(c, c.row, 0, kColumns);
}

void Perform(Console& c, uint8_t final) {
    const int bottom = c.top + kScreenRows - 1;
    switch (final) {
        case 'A': c.row = std::max(c.top, c.row - Count(c, 0, 1)); break;
        case 'B': c.row = std::min(bottom, c.row + Count(c, 0, 1)); break;
        case 'C': c.column = std::min(kColumns - 1, c.column + Count(c, 0, 1)); break;
        case 'D': c.column = std::max(0, c.column - Count(c, 0, 1)); break;
        case 'H':
        case 'f':
            c.row = c.top + std::min(kScreenRows, Count(c, 0, 1)) - 1;
            c.column = std::min(kColumns, Count(c, 1, 1)) - 1;
            break;
        case 'J': EraseInDisplay(c, c.count > 0 ? c.parameters[0] : 0); break;
        case 'K': EraseInLine(c, c.count > 0 ? c.parameters[0] : 0); break;
        case 'm': SelectRendition(c); break;
        case 's':
            c.savedRow = c.row - c.top;
            c.savedColumn = c.column;
            break;
        case 'u':
            c.row = c.top + c.savedRow;
            c.column = c.savedColumn;
            break;
        default: break;  // not an ANSI.SYS sequence
    }
}

void Text(Console& c, uint8_t b) {
    switch (b) {
        case kEscape: c.parse = Parse::Escape; break;
        case kCarriageReturn: c.column = 0; break;
        case kLineFeed: LineFeed(c); break;
        case kBackspace:
            if (c.column > 0) --c.column;
            break;
        case kTab:
            do Put(c, kBlank);
            while (c.column % kTabStop != 0);
            break;
        case kBell: break;
        default: Put(c, b); break;
    }
}

void Byte(Console& c, uint8_t b) {
    switch (c.parse) {
        case Parse::Text: Text(c, b); return;
        case Parse::Escape:
            if (b == '[') {
                c.parse = Parse::Sequence;
                c.count = 0;
                std::memset(c.parameters, 0, sizeof c.parameters);
            } else {
                c.parse = Parse::Text;  // a lone ESC: dropped
                Text(c, b);
            }
            return;
        case Parse::Sequence:
        case Parse::Ignored:
            if (b >= kFirstParameterByte && b <= kLastParameterByte) {
                if (b >= kFirstPrivateMarker) {
                    c.parse = Parse::Ignored;
                } else if (b == ';') {
                    if (c.count == 0) c.count = 1;  // the empty first parameter
                    ++c.count;
                } else if (b <= '9') {
                    if (c.count == 0) c.count = 1;
                    if (c.count <= kMaxParameters) {
                        int& p = c.parameters[c.count - 1];
                        p = std::min(kMaxParameterValue, p * 10 + (b - '0'));
                    }
                }  // ':' has no meaning here
                return;
            }
            if (b >= kFirstIntermediateByte && b <= kLastIntermediateByte) return;
            if (b >= kFirstFinalByte && b <= kLastFinalByte) {
                if (c.parse == Parse::Sequence) {
                    c.count = std::min(c.count, kMaxParameters);
                    Perform(c, b);
                }
                c.parse = Parse::Text;
                return;
            }
            c.parse = Parse::Text;
            Text(c, b);
            return;
    }
}

// The art's height: down to its last row with anything drawn in it.
int UsedRows(const std::vector<uint8_t>& cells) {
    size_t rows = cells.size() / kRowBytes;
    while (rows > 0) {
        const uint8_t* row = cells.data() + (rows - 1) * kRowBytes;
        bool blank = true;
        for (int x = 0; x < kColumns && blank; ++x)
            blank = row[x * kCellBytes] == kBlank && row[x * kCellBytes + 1] == kDefaultAttribute;
        if (!blank) break;
        --rows;
    }
    return static_cast<int>(rows);
}

}  // namespace

Art ReadArt(const uint8_t* data, size_t size) {
    const size_t tail = std::min(size, kSauceTailBytes);
    return ReadArtParts(data, size, data + (size - tail), tail, size);
}

Art ReadArtParts(const uint8_t* head, size_t headSize, const uint8_t* tail, size_t tailSize, uint64_t fileSize) {
    Art art;
    uint64_t end = fileSize;
    art.sauce = ReadSauce(tail, tailSize, fileSize, end);
    art.iceColours = art.sauce.iceColours;
    const uint64_t limit = std::min<uint64_t>({end, kMaxArtBytes, headSize});
    Console c;
    c.art = &art;
    size_t i = 0;
    for (; i < limit; ++i) {
        if (head[i] == kEndOfFile) break;
        Byte(c, head[i]);
        if (c.top >= kMaxRows) {  // nothing can be drawn any more
            art.cut = true;
            break;
        }
    }
    if (i == limit && limit < end) art.cut = true;  // art past the bytes read
    art.rows = std::max(1, UsedRows(art.cells));
    if (art.cells.size() > static_cast<size_t>(art.rows) * kRowBytes)
        art.cells.resize(static_cast<size_t>(art.rows) * kRowBytes);
    else
        RowCells(c, art.rows - 1);
    return art;
}

}  // namespace ansi
