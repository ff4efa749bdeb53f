// Program end: the exit-hook chain, then the front-ends are put back, then
// the run-time error report, then the exit code.
#include "platform/program_end.h"

#include <cstdio>
#include <cstdlib>

#include "platform/pc/machine.h"

ExitProc ExitHook = nullptr;

namespace {

[[noreturn]] void End(uint8_t code, const char* report) {
    pc::RunShutdownSteps(pc::ShutdownPhase::BeforeExitHooks);
    // Each hook is taken out of the slot before it runs, so a hook that does
    // not chain ends the chain, and a failing hook cannot run twice.
    while (ExitHook != nullptr) {
        ExitProc hook = ExitHook;
        ExitHook = nullptr;
        hook();
    }
    pc::RunShutdownSteps(pc::ShutdownPhase::AfterExitHooks);
    pc::GetExitHandler()(code, report);
    std::abort();  // an exit handler never returns
}

}  // namespace

void ProgramEndPowerOn() { ExitHook = nullptr; }

void Terminate(uint8_t code) { End(code, ""); }

void RunError(uint8_t code, const char* place) {
    char report[160];
    std::snprintf(report, sizeof report, "Runtime error %03u at %s.\r\n", code, place);
    End(code, report);
}
