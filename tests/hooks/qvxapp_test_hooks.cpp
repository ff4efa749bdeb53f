// The tests' hooks in their own build of the program (qvxapp-test): the
// same program with options that record what the tests look at.
//   --frame-dump FILE  every frame a window shows, as FILE (PNG, replaced
//                      whole each time, so a reader never sees half of one)
//   --screen-text FILE with every frame a window shows, the characters of
//                      its 80x25 text (printable ASCII, others as blanks),
//                      a line a row: what a test waits for, cheaply
//   --end-log FILE     at the end, after the program's exit hooks: the
//                      timer's state (vector 8, the PIT's divisor) and
//                      whether music still plays, one line
#include <CLI/CLI.hpp>

#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "frontends/picture/picture.h"
#include "frontends/window/window.h"
#include "music/player_timer.h"
#include "platform/interrupts.h"
#include "platform/pc/bios_data.h"
#include "platform/pc/machine.h"
#include "platform/pc/pit.h"
#include "platform/pc/vga.h"

namespace {

std::string framePath, textPath, endPath;

void WriteText() {
    std::string text;
    const pc::VgaState& v = pc::Vga();
    for (int row = 0; row < picture::kRows; ++row) {
        for (int column = 0; column < picture::kColumns; ++column) {
            uint8_t c = v.text[2 * (row * picture::kColumns + column)];
            text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ';
        }
        text += '\n';
    }
    std::string temporary = textPath + ".new";
    FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    std::rename(temporary.c_str(), textPath.c_str());
}

// Every frame is written, the fades' steps among them: written fast
// (libpng's speed over size, one pass), as a busy machine must afford.
void WriteFrame(const uint8_t* rgba) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = picture::kWidth;
    image.height = picture::kHeight;
    image.format = PNG_FORMAT_RGBA;
    image.flags = PNG_IMAGE_FLAG_FAST;
    std::string temporary = framePath + ".new";
    if (png_image_write_to_file(&image, temporary.c_str(), 0, rgba, 0, nullptr))
        std::rename(temporary.c_str(), framePath.c_str());
}

void FrameShown(const uint8_t* rgba) {
    if (!framePath.empty()) WriteFrame(rgba);
    if (!textPath.empty()) WriteText();
}

void LogEnd() {
    FILE* f = std::fopen(endPath.c_str(), "w");
    if (!f) return;
    bool biosTimer = GetInterruptVector(8) == pc::BiosClockInterrupt;
    std::fprintf(f, "timer-vector=%s divisor=%u music=%s\n", biosTimer ? "bios" : "other", pc::PitChannel0Divisor(),
                 MusicPlaying ? "playing" : "stopped");
    std::fclose(f);
}

}  // namespace

void AddTestOptions(CLI::App& app) {
    CLI::Option_group* hooks = app.add_option_group("");
    hooks->add_option_function<std::string>("--frame-dump", [](const std::string& path) {
        framePath = path;
        SetFrameObserver(FrameShown);
    });
    hooks->add_option_function<std::string>("--screen-text", [](const std::string& path) {
        textPath = path;
        SetFrameObserver(FrameShown);
    });
    hooks->add_option_function<std::string>("--end-log", [](const std::string& path) {
        endPath = path;
        pc::AddShutdownStep(LogEnd, pc::ShutdownPhase::AfterExitHooks);
    });
}
