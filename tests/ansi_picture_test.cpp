// Art drawn as the VGA shows it: the picture's size and colours, the rows
// past the first screenful, iCE colours, and the golden picture of one
// piece of our own art (tests/fixtures/ansi/wren.ans).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontends/ansi/ansi_art.h"
#include "frontends/ansi/art_picture.h"
#include "frontends/picture/picture.h"
#include "frontends/picture/png_file.h"
#include "platform/pc/vga.h"
#include "tools/pngdiff/image_diff.h"

namespace {

ansi::Art Read(const std::string& bytes) {
    return ansi::ReadArt(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The RGB of dot (x, y) of a picture 720 dots wide.
uint32_t Dot(const std::vector<uint8_t>& rgba, int x, int y) {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * ansi::kPictureWidth + x) * 4];
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
}

// Mode 3's colours as 8-bit RGB.
constexpr uint32_t kRed = 0xAA0000, kLightRed = 0xFF5555, kGrey = 0xAAAAAA, kBlack = 0x000000;

// A space's dots are all background: its middle dot shows the colour.
uint32_t CellBackground(const std::vector<uint8_t>& rgba, int row, int column) {
    return Dot(rgba, column * 9 + 4, row * 16 + 8);
}

TEST(AnsiPicture, IsSixteenDotRowsARowAndSevenHundredTwentyWide) {
    ansi::Art art = Read("A\r\nB\r\nC");
    std::vector<uint8_t> rgba = ansi::DrawArt(art);
    EXPECT_EQ(rgba.size(), 720u * 48 * 4);
}

struct BackgroundCase {
    const char* name;
    std::string input;
    bool blinkHidden;
    uint32_t background;
    uint32_t glyphDot;  // the dot of the full block in the next cell
};

void PrintTo(const BackgroundCase& c, std::ostream* os) { *os << c.name; }

class AnsiPictureBlink : public testing::TestWithParam<BackgroundCase> {};

// Attribute 0xCC (bit 7, light red foreground, red background): a blink
// of the foreground on a VGA in blink mode, a bright background with iCE
// colours.
TEST_P(AnsiPictureBlink, BitSevenIsBlinkOrBrightBackground) {
    const BackgroundCase& c = GetParam();
    ansi::Art art = Read(c.input);
    std::vector<uint8_t> rgba(ansi::kPictureBytesPerRow);
    ansi::DrawArtRows(art, 0, 1, rgba.data(), c.blinkHidden);
    EXPECT_EQ(CellBackground(rgba, 0, 0), c.background);
    EXPECT_EQ(CellBackground(rgba, 0, 1), c.glyphDot);
}

std::string Sauce(uint8_t flags) {
    std::string r = "SAUCE00" + std::string(35 + 20 + 20 + 8 + 4, ' ');
    r += std::string("\x01\x01\x50\x00\x19\x00\x00\x00\x00\x00\x00", 11);
    r += static_cast<char>(flags);
    r += std::string(22, ' ');
    return r;
}

const std::string kBlinking = "\x1b[1;5;31;41m \xdb";
const BackgroundCase kBackgrounds[] = {
    {"blink_shown", kBlinking, false, kRed, kLightRed},
    {"blink_hidden", kBlinking, true, kRed, kRed},
    {"ice_bright_background", kBlinking + "\x1a" + Sauce(1), false, kLightRed, kLightRed},
    {"ice_never_hides", kBlinking + "\x1a" + Sauce(1), true, kLightRed, kLightRed},
    {"plain", "\x1b[0m \xdb", false, kBlack, kGrey},
};
INSTANTIATE_TEST_SUITE_P(Backgrounds, AnsiPictureBlink, testing::ValuesIn(kBackgrounds),
                         [](const testing::TestParamInfo<BackgroundCase>& i) { return std::string(i.param.name); });

// Rows past the first screenful are drawn as the VGA draws them at its
// top: row 30 of the art equals a screen whose first row holds its cells.
TEST(AnsiPicture, RowsPastTheFirstScreenAreTheRenderersOwn) {
    std::string input;
    for (int y = 0; y < 40; ++y) input += "\x1b[" + std::to_string(31 + y % 7) + "mrow " + std::to_string(y) + "\r\n";
    ansi::Art art = Read(input);
    ASSERT_EQ(art.rows, 40);
    std::vector<uint8_t> all = ansi::DrawArt(art);
    pc::VgaState vga;
    pc::Mode3Defaults(vga);
    vga.cursorStart |= pc::kCursorOff;
    std::memcpy(vga.text, art.cells.data() + 30 * ansi::kRowBytes, ansi::kRowBytes);
    std::vector<uint8_t> screen(picture::kFrameBytes);
    picture::RenderPicture(vga, 0, screen.data());
    EXPECT_EQ(std::memcmp(all.data() + 30 * ansi::kPictureBytesPerRow, screen.data(), ansi::kPictureBytesPerRow), 0);
}

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// `make golden` writes it again after a wanted change.
TEST(PictureGoldenArt, TheWrenLooksAsItsGoldenPicture) {
    std::vector<uint8_t> bytes = FileBytes(std::string(QVX_SOURCE_DIR) + "/tests/fixtures/ansi/wren.ans");
    ASSERT_FALSE(bytes.empty());
    ansi::Art art = ansi::ReadArt(bytes.data(), bytes.size());
    EXPECT_EQ(art.sauce.title, "Wren over the Dunes");
    std::vector<uint8_t> rgba = ansi::DrawArt(art);
    const int height = art.rows * ansi::kDotRowsPerRow;
    const std::string golden = std::string(QVX_SOURCE_DIR) + "/tests/golden/wren.png";
    std::string error;
    if (std::getenv("QVX_UPDATE_GOLDEN")) {
        ASSERT_TRUE(picture::WritePng(golden, rgba.data(), ansi::kPictureWidth, height, error)) << error;
        GTEST_SKIP() << "wrote " << golden;
    }
    picture::RgbaImage expected, actual{ansi::kPictureWidth, height, rgba};
    ASSERT_TRUE(picture::ReadPng(golden, expected, error)) << error;
    pngdiff::Difference d = pngdiff::Compare(expected, actual);
    if (d.sizesDiffer || d.dots != 0) {
        const std::string diffDir = std::string(QVX_BINARY_DIR) + "/golden-diff";
        std::filesystem::create_directories(diffDir);
        picture::WritePng(diffDir + "/wren.actual.png", rgba.data(), ansi::kPictureWidth, height, error);
        ADD_FAILURE() << "the wren differs from " << golden << ": " << d.summary << "\nnow: " << diffDir
                      << "/wren.actual.png\nafter a wanted change: make golden";
    }
}

}  // namespace
