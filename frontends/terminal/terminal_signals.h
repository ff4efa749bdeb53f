// Signals while the terminal is in raw mode: termination requests end the
// program through the machine (so its exit hooks run), resizes are noted,
// and a crash or any other signal that kills puts the terminal back before
// the process dies.
#pragma once
#include <termios.h>

#include "platform/pc/vga.h"

namespace term {

// What a crash handler needs to put the terminal back with async-signal-safe
// calls only: the saved settings and where to send the closing bytes.
struct CrashRestore {
    int outputFd = -1;          // where the screen goes
    int settingsFd = -1;        // the terminal whose termios was changed
    termios saved{};
    termios raw{};              // the program's own settings, taken again on continue
    int flagsFd = -1;           // a descriptor whose file flags were changed, or -1
    int savedFlags = 0;
    const pc::VgaState* vga = nullptr;  // for the cursor's row
};

// Installs the handlers (SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGTSTP,
// SIGCONT and the crash signals) and the self-pipe. A stop (kill -TSTP)
// puts the terminal back first, as a shell expects of a stopped job; on
// continue the terminal is taken again (when the process is in the
// foreground) and TakeContinued answers true once. A stop that does not
// happen (a process group no shell controls: the kernel drops the signal)
// takes the terminal again at once, and TakeContinued answers true too.
// False when the pipe cannot be made.
bool InstallTerminalSignals(const CrashRestore& restore);
// Puts the previous handlers back and closes the pipe.
void RemoveTerminalSignals();

// The read end of the self-pipe: readable when a signal came in.
int SignalPipeFd();
void DrainSignalPipe();

// True once after each SIGWINCH.
bool TakeResize();

// True once after each continue: the terminal's screen is no longer ours,
// everything must be drawn again.
bool TakeContinued();

// Writes the closing bytes and restores termios and file flags, once; safe
// inside a signal handler.
void RestoreTerminalNow();

}  // namespace term
