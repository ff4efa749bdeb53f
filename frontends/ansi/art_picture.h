// Art drawn as the VGA shows text: the picture renderer's 9x16 cells in its
// font and mode-3 colours, 720 dots wide and 16 dot rows a text row, the
// cursor off and blinking characters in their shown phase. iCE-colour art
// is drawn with the blink bit off, so attribute bit 7 brightens the
// background.
#pragma once
#include <cstdint>
#include <vector>

#include "frontends/ansi/ansi_art.h"

namespace ansi {

constexpr int kPictureWidth = 720;
constexpr int kDotRowsPerRow = 16;
constexpr int kPictureBytesPerRow = kPictureWidth * kDotRowsPerRow * 4;  // RGBA

// Text rows [firstRow, firstRow + count) of `art` (rows past its end blank)
// as RGBA into `rgba`: count * kPictureBytesPerRow bytes. `blinkHidden`
// draws the phase in which blinking characters are hidden.
void DrawArtRows(const Art& art, int firstRow, int count, uint8_t* rgba, bool blinkHidden = false);

// The whole art as one RGBA picture, 720 x 16 * art.rows.
std::vector<uint8_t> DrawArt(const Art& art);

}  // namespace ansi
