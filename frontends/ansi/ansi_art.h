// ANSI art as a DOS PC showed it: code page 437 text with ANSI.SYS escape
// sequences, read into rows of 80 character/attribute cells (the VGA's own
// text-mode pairs), with the file's SAUCE record when it has one. Plain
// code page 437 text is art without sequences.
//
// The screen of the interpreter is the DOS console: 80 columns and 25 rows,
// scrolling up when text goes past the bottom. Everything that scrolled off
// the top stays in the art, so the art is as tall as the text that was
// written (the screenful at the end, and all above it).
//
// Bounds, for any bytes at all: at most kMaxArtBytes of the file are read
// as art (SAUCE is read from the file's end whatever its size), at most
// kMaxRows rows are kept, at most kMaxParameters parameters of a sequence
// count and each saturates at kMaxParameterValue. Every byte costs at most
// one screenful of cells (an erase of the display), so the time is linear
// in the bytes read; the memory is kMaxRows rows of cells at most.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frontends/ansi/sauce.h"

namespace ansi {

constexpr int kColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kCellBytes = 2;  // character, attribute
constexpr int kRowBytes = kColumns * kCellBytes;
constexpr size_t kMaxArtBytes = 1 << 20;  // 1 MiB of art text
constexpr int kMaxRows = 2000;            // 32,000 dot rows in the picture
constexpr int kMaxParameters = 16;
constexpr int kMaxParameterValue = 9999;

// A cell nothing was drawn in: a space, light grey on black (DOS's own).
constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kDefaultAttribute = 0x07;

struct Art {
    int rows = 1;                // at least one, even for an empty file
    std::vector<uint8_t> cells;  // rows * kRowBytes: character, attribute, row by row
    Sauce sauce;
    // Attribute bit 7 is a bright background (the SAUCE iCE-colour flag),
    // not blink.
    bool iceColours = false;
    // Rows past kMaxRows, or bytes past kMaxArtBytes, were left out.
    bool cut = false;
};

// Reads a whole file's bytes as art.
Art ReadArt(const uint8_t* data, size_t size);
// The same from a file's first `headSize` bytes (the art is read from
// them: kMaxArtBytes are enough) and its last `tailSize` (SAUCE is read
// from them: kSauceTailBytes are enough), the file being `fileSize` long.
Art ReadArtParts(const uint8_t* head, size_t headSize, const uint8_t* tail, size_t tailSize, uint64_t fileSize);

}  // namespace ansi
