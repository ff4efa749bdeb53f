// libFuzzer target: bytes read as ANSI art (qvxapp --view, the page's
// preview) and drawn. The art must keep its bounds whatever the bytes:
// one to kMaxRows rows, each of 80 cells. Inputs are at most
// kFuzzMaxArtBytes long, and only the first screenful and the last row
// are drawn, so each input costs well under a second and a few MB.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "frontends/ansi/ansi_art.h"
#include "frontends/ansi/art_picture.h"
#include "fuzz/fuzz_targets.h"

int FuzzAnsi(const uint8_t* data, size_t size) {
    if (size > kFuzzMaxArtBytes) return -1;
    std::vector<uint8_t> bytes(data, data + size);  // exactly their size, for ASan
    ansi::Art art = ansi::ReadArt(bytes.data(), bytes.size());
    if (art.rows < 1 || art.rows > ansi::kMaxRows) std::abort();
    if (art.cells.size() != static_cast<size_t>(art.rows) * ansi::kRowBytes) std::abort();
    if (art.iceColours && !art.sauce.present) std::abort();
    const int screen = std::min(art.rows, ansi::kScreenRows);
    std::vector<uint8_t> rgba(static_cast<size_t>(screen) * ansi::kPictureBytesPerRow);
    ansi::DrawArtRows(art, 0, screen, rgba.data());
    ansi::DrawArtRows(art, art.rows - 1, 1, rgba.data(), true);
    return 0;
}

#ifndef QVX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzAnsi(data, size); }
#endif
