// The page's preview of ANSI art: the interpreter and the VGA picture
// compiled into a web module of their own (qvxansi.js, qvxansi.wasm), which
// the panel (site/qvxapp-ansi.js) loads once, beside the program's own
// module that each run makes anew. One art at a time: read it, take its
// SAUCE texts, draw its rows a screenful at a time into the canvas.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "frontends/ansi/ansi_art.h"
#include "frontends/ansi/art_picture.h"

namespace {

ansi::Art art;
std::string text;  // the last SAUCE text asked for, as UTF-8
std::vector<uint8_t> rows(static_cast<size_t>(ansi::kScreenRows) * ansi::kPictureBytesPerRow);

}  // namespace

extern "C" {

// Reads the art of a file of `fileSize` bytes from its first `headSize`
// (kMaxArtBytes are enough) and its last `tailSize` (kSauceTailBytes are
// enough); returns its rows.
EMSCRIPTEN_KEEPALIVE int qvx_ansi_read(const uint8_t* head, int headSize, const uint8_t* tail, int tailSize,
                                        double fileSize) {
    art = ansi::ReadArtParts(head, static_cast<size_t>(std::max(0, headSize)), tail,
                             static_cast<size_t>(std::max(0, tailSize)), static_cast<uint64_t>(std::max(0.0, fileSize)));
    return art.rows;
}

// The bytes the page passes: at most this much of a file's start and end.
EMSCRIPTEN_KEEPALIVE int qvx_ansi_head_bytes() { return static_cast<int>(ansi::kMaxArtBytes); }
EMSCRIPTEN_KEEPALIVE int qvx_ansi_tail_bytes() { return static_cast<int>(ansi::kSauceTailBytes); }

// The art's SAUCE: 0 title, 1 author, 2 group, as UTF-8 ("" without one).
EMSCRIPTEN_KEEPALIVE const char* qvx_ansi_sauce_text(int which) {
    const ansi::Sauce& s = art.sauce;
    text = ansi::Utf8Of(which == 0 ? s.title : which == 1 ? s.author : which == 2 ? s.group : std::string());
    return text.c_str();
}

// Bit 0: it has SAUCE; bit 1: iCE colours; bit 2: cut at the bounds.
EMSCRIPTEN_KEEPALIVE int qvx_ansi_flags() {
    return (art.sauce.present ? 1 : 0) | (art.iceColours ? 2 : 0) | (art.cut ? 4 : 0);
}
EMSCRIPTEN_KEEPALIVE int qvx_ansi_width() { return art.sauce.width; }

// Rows [first, first + count) drawn as RGBA (720 dots wide, 16 a row;
// count at most 25); returns where the dots are.
EMSCRIPTEN_KEEPALIVE const uint8_t* qvx_ansi_draw(int first, int count) {
    count = std::clamp(count, 0, ansi::kScreenRows);
    ansi::DrawArtRows(art, first, count, rows.data());
    return rows.data();
}

}  // extern "C"

int main() { return 0; }
