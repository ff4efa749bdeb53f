#include "host/run_end.h"

#include <cstdlib>
#include <cstring>

#include "host/presenter.h"
#include "platform/console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/vga.h"

namespace host {
namespace {

bool armed = false;

void StopSoundAtExit() { pc::RunShutdownSteps(pc::ShutdownPhase::BeforeExitHooks); }

}  // namespace

void RunEndStart() {
    if (armed) return;
    armed = std::atexit(StopSoundAtExit) == 0;
}

void ShowReportOnScreen(const char* report) {
    if (!report || !*report) return;
    pc::TakeCtrlBreak();  // the report is written, whatever was pressed meanwhile
    pc::VgaState& v = pc::Vga();
    std::memcpy(v.dac, pc::DefaultDacTable(), sizeof v.dac);
    std::memcpy(v.attrPalette, pc::Mode3AttributePalette(), sizeof v.attrPalette);
    ++v.changeCount;
    ConsoleWrite('\r');
    ConsoleWrite(report);
}

int PresentAfterEnd() {
    pc::Ticks now = pc::HostTime();
    PresentAt(now);
    pc::Ticks next = NextPresentTime(now);
    if (next == pc::kNoEvent) return -1;
    if (next <= now) return 0;
    return static_cast<int>(((next - now) * 1000 + pc::kPitHz - 1) / pc::kPitHz);
}

}  // namespace host
