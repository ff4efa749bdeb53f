// Program end: the exit-hook chain, the run-time error report, the exit code.
#pragma once
#include <cstdint>

using ExitProc = void (*)();

// The run time's exit-hook slot. Terminate calls the routine in it again and
// again while it is set, clearing the slot before each call; a hook that
// wants the chain to go on puts the previous routine back first.
extern ExitProc ExitHook;

// Power-on: no exit hook installed.
void ProgramEndPowerOn();

// Ends the program with `code`: the steps before the exit hooks (the sound
// stopped), the exit hooks, the steps after them (the front-ends' own
// goodbyes), then the exit handler ends the process.
[[noreturn]] void Terminate(uint8_t code);

// Ends the program through the run-time error report: exit hooks run, then
// "Runtime error NNN at PLACE." CR LF is written to standard output and the
// process exits with `code`.
[[noreturn]] void RunError(uint8_t code, const char* place);
