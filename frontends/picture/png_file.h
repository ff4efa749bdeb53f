// RGBA pictures as PNG files (libpng).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace picture {

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4: R, G, B, A, row by row
};

// Writes `rgba` (width * height pixels, R, G, B, A) as an 8-bit RGBA PNG,
// as WriteFileSafely writes. False, with the reason in `error`, when the
// file cannot be written.
// Puts `bytes` at `path` so that a failure never removes or half-writes what
// was there: a regular file (or none) is replaced by a whole new file, made
// beside it and renamed over it, with the old file's permissions; a
// symbolic link's target is written and the link kept; a device or FIFO is
// written in place. A directory, or a file the user may not write, is
// refused.
bool WriteFileSafely(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

bool WritePng(const std::string& path, const uint8_t* rgba, int width, int height, std::string& error);

// Reads any PNG as 8-bit RGBA. False, with the reason in `error`, when the
// file cannot be read or is no PNG.
bool ReadPng(const std::string& path, RgbaImage& image, std::string& error);

}  // namespace picture
