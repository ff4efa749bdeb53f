// The end of a run, the same under every front-end: the order of the
// teardown, the run-time error report on the picture, and the last screen
// still scanned out (its cursor blinking) while the front-end keeps it up.
//
// Every way out (the program's end, a run-time error, Ctrl-Break, the
// window closed, a signal, the display lost) goes through Terminate, which
// ends in this order:
//   1. the sound stops: the audio thread ends before anything it reads is
//      changed or freed (pc::ShutdownPhase::BeforeExitHooks);
//   2. the program's exit hooks: the timer put back, the chip silenced;
//   3. the front-end's goodbye (pc::ShutdownPhase::AfterExitHooks, then the
//      exit handler).
// A process that ends some other way (exit() from a library) still stops
// the sound first: RunEndStart registers the same first step with atexit.
#pragma once
#include <cstdint>

namespace host {

// Arms the first step for an exit() that bypasses Terminate. Call once the
// sound has started (or not).
void RunEndStart();

// Writes the run-time error report onto the screen as the terminal shows it
// under its last picture: from the first column of the cursor's row, in
// mode 3's colours (a faded-out screen would otherwise hide it).
void ShowReportOnScreen(const char* report);

// After the end, while the front-end keeps its last screen up: shows the
// frame scanned out now by the host's clock, and returns how many
// milliseconds until the picture next changes by itself (a blink), or -1
// when it never does.
int PresentAfterEnd();

}  // namespace host
