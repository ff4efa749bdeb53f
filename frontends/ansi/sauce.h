// The SAUCE record: 128 bytes at the very end of an art file that name the
// piece and say how to show it, with an optional comment block before it.
//
// Record layout (little-endian numbers, text space- or NUL-padded cp437):
//   0  "SAUCE"      5   version "00"
//   7  title 35     42  author 20     62  group 20     82  date CCYYMMDD 8
//   90 file size 4  94  data type 1   95  file type 1
//   96 TInfo1 2 (character files: width in columns)   98 TInfo2 2 (rows)
//   100 TInfo3 2    102 TInfo4 2      104 comment lines 1
//   105 TFlags 1 (character and binary text: bit 0 iCE colours, no blink)
//   106 TInfoS 22 (font name)
// Comment block, right before the record: "COMNT" and 64 bytes a line.
// The DOS end-of-file byte 0x1A usually comes before all of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace ansi {

constexpr size_t kSauceBytes = 128;
constexpr size_t kCommentLineBytes = 64;
constexpr size_t kCommentIdBytes = 5;
constexpr int kMaxCommentLines = 255;
// The most of a file's end that SAUCE can take: record, id and 255 lines.
constexpr size_t kSauceTailBytes = kSauceBytes + kCommentIdBytes + kMaxCommentLines * kCommentLineBytes;

struct Sauce {
    bool present = false;
    std::string title, author, group, date;  // cp437, padding removed
    uint8_t dataType = 0, fileType = 0;
    uint16_t width = 0, height = 0;          // TInfo1, TInfo2
    int commentLines = 0;                    // comment block lines found
    bool iceColours = false;                 // TFlags bit 0 of a character file
};

// The SAUCE of a file of `fileSize` bytes whose last `tailSize` bytes
// (at most kSauceTailBytes are looked at) are `tail`. `artEnd` is where
// the art ends: the start of the comment block or record, else fileSize.
Sauce ReadSauce(const uint8_t* tail, size_t tailSize, uint64_t fileSize, uint64_t& artEnd);

// A SAUCE text (code page 437) as UTF-8, for a window title or a page.
std::string Utf8Of(const std::string& cp437);

}  // namespace ansi
