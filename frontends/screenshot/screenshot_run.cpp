#include "frontends/screenshot/screenshot_run.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/program_flow.h"
#include "frontends/picture/capture.h"
#include "frontends/picture/picture.h"
#include "frontends/picture/png_file.h"
#include "host/run_end.h"
#include "platform/pc/machine.h"

namespace screenshot {
namespace {

constexpr int kWriteFailed = 1;

std::vector<uint8_t> frame(picture::kFrameBytes);
std::string outputPath;
pc::Ticks captureTime = 0;

[[noreturn]] void AtEnd(uint8_t, const char* report) {
    if (report && *report) std::fputs(report, stdout);
    std::fflush(stdout);
    // Ended before the moment: the screen stays as the program left it, with
    // the run-time error report on it as the window and the page show it,
    // and the adapter goes on scanning it out (its cursor blinking) until
    // then.
    if (pc::Now() < captureTime) {
        host::ShowReportOnScreen(report);
        picture::RenderPicture(pc::Vga(), picture::FrameAt(captureTime), frame.data());
    }
    std::string error;
    if (!picture::WritePng(outputPath, frame.data(), picture::kWidth, picture::kHeight, error)) {
        std::fprintf(stderr, "qvxapp: %s\n", error.c_str());
        std::_Exit(kWriteFailed);
    }
    std::_Exit(0);
}

}  // namespace

void RunScreenshot(double seconds, const std::string& path, const std::vector<ScriptedKey>& keys) {
    outputPath = path;
    captureTime = static_cast<pc::Ticks>(seconds * pc::kPitHz);
    pc::PowerOn(pc::ClockMode::Virtual);
    pc::SetExitHandler(AtEnd);
    ScheduleKeys(keys);
    picture::CaptureFrameAt(captureTime, frame.data());
    ProgramMain();
    AtEnd(0, "");
}

}  // namespace screenshot
