// The window's layout (4:3 monitor or square pixels, sharp scaling, black
// bars) and the PC keyboard's codes for the window system's keys.
#include <gtest/gtest.h>

#include "frontends/window/layout.h"
#include "frontends/window/pc_keys.h"
#include "host/pc_keys.h"

namespace {

using window::ComputeLayout;
using window::Rect;

TEST(WindowLayoutTest, TheMonitorsShapeIs4To3CentredWithBlackBars) {
    struct Case {
        int width, height;
        Rect target;
        int prescaleX, prescaleY;
        bool smooth;
    };
    const Case cases[] = {
        {1600, 1200, {0, 0, 1600, 1200}, 3, 3, true},   // 400 lines tripled, 720 dots fitted down
        {1920, 1080, {240, 0, 1440, 1080}, 2, 3, true},  // bars left and right
        {1067, 1200, {0, 200, 1067, 800}, 2, 2, true},   // bars above and below: 800 lines, doubled
        {720, 540, {0, 0, 720, 540}, 1, 2, true},
        {2880, 2160, {0, 0, 2880, 2160}, 4, 6, true},
        {360, 270, {0, 0, 360, 270}, 1, 1, true},        // smaller than the picture: fitted down
    };
    for (const Case& c : cases) {
        window::Layout l = ComputeLayout(c.width, c.height, false);
        EXPECT_EQ(l.target, c.target) << c.width << "x" << c.height;
        EXPECT_EQ(l.prescaleX, c.prescaleX) << c.width << "x" << c.height;
        EXPECT_EQ(l.prescaleY, c.prescaleY) << c.width << "x" << c.height;
        EXPECT_EQ(l.smooth, c.smooth) << c.width << "x" << c.height;
        // The smooth step only shrinks, by less than one block.
        EXPECT_GE(l.prescaleX * 720, l.target.w);
        EXPECT_LT((l.prescaleX - 1) * 720, l.target.w);
        EXPECT_GE(l.prescaleY * 400, l.target.h);
        EXPECT_LT((l.prescaleY - 1) * 400, l.target.h);
    }
}

TEST(WindowLayoutTest, SquarePixelsAreOneWholeNumberScaleWithoutSmoothing) {
    struct Case {
        int width, height;
        Rect target;
        int scale;
    };
    const Case cases[] = {
        {1440, 800, {0, 0, 1440, 800}, 2},
        {1920, 1080, {240, 140, 1440, 800}, 2},
        {2200, 1250, {20, 25, 2160, 1200}, 3},
        {720, 400, {0, 0, 720, 400}, 1},
    };
    for (const Case& c : cases) {
        window::Layout l = ComputeLayout(c.width, c.height, true);
        EXPECT_EQ(l.target, c.target) << c.width << "x" << c.height;
        EXPECT_EQ(l.prescaleX, c.scale);
        EXPECT_EQ(l.prescaleY, c.scale);
        EXPECT_FALSE(l.smooth);
    }
    // Too small for 1:1: the picture's own shape, fitted down.
    window::Layout small = ComputeLayout(360, 400, true);
    EXPECT_EQ(small.target, (Rect{0, 100, 360, 200}));
    EXPECT_TRUE(small.smooth);
}

TEST(WindowLayoutTest, TheFirstWindowIsTheLargestWholeRowSizeThatFits) {
    struct Case {
        int usableW, usableH;
        bool square;
        int width, height;
    };
    const Case cases[] = {
        {2560, 1400, false, 1600, 1200}, {1920, 1050, false, 1067, 800}, {1280, 700, false, 800, 600},
        {640, 480, false, 720, 540},     {1920, 1050, true, 1440, 800},  {2560, 1400, true, 2160, 1200},
        {700, 300, true, 720, 400},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        window::DefaultWindowSize(c.usableW, c.usableH, c.square, w, h);
        EXPECT_EQ(w, c.width) << c.usableW << "x" << c.usableH << (c.square ? " square" : "");
        EXPECT_EQ(h, c.height) << c.usableW << "x" << c.usableH << (c.square ? " square" : "");
    }
}

TEST(WindowKeysTest, KeysSendTheirSet1MakeCodesGreyKeysAfterE0) {
    struct Case {
        SDL_Scancode key;
        int length;
        uint8_t first, second;
    };
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, 1, 0x01, 0},  {SDL_SCANCODE_A, 1, 0x1E, 0},      {SDL_SCANCODE_SPACE, 1, 0x39, 0},
        {SDL_SCANCODE_RETURN, 1, 0x1C, 0},  {SDL_SCANCODE_Z, 1, 0x2C, 0},      {SDL_SCANCODE_0, 1, 0x0B, 0},
        {SDL_SCANCODE_F10, 1, 0x44, 0},     {SDL_SCANCODE_F12, 1, 0x58, 0},    {SDL_SCANCODE_LSHIFT, 1, 0x2A, 0},
        {SDL_SCANCODE_KP_7, 1, 0x47, 0},    {SDL_SCANCODE_LEFT, 2, 0xE0, 0x4B}, {SDL_SCANCODE_HOME, 2, 0xE0, 0x47},
        {SDL_SCANCODE_DELETE, 2, 0xE0, 0x53}, {SDL_SCANCODE_KP_ENTER, 2, 0xE0, 0x1C},
        {SDL_SCANCODE_RCTRL, 2, 0xE0, 0x1D}, {SDL_SCANCODE_F13, 0, 0, 0},
    };
    for (const Case& c : cases) {
        host::PcKey k = host::PcKeyOf(window::UsageOf(c.key));
        EXPECT_EQ(k.length, c.length) << "SDL scancode " << int(c.key);
        if (k.length >= 1) {
            EXPECT_EQ(k.make[0], c.first) << "SDL scancode " << int(c.key);
        }
        if (k.length == 2) {
            EXPECT_EQ(k.make[1], c.second) << "SDL scancode " << int(c.key);
        }
    }
}

}  // namespace
