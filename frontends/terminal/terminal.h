// The terminal front-end: shows the emulated PC's screen on the user's
// terminal and turns its key input into the PC's keystrokes.
#pragma once

enum class ColourMode {
    Detect,      // 24-bit where COLORTERM or terminfo says so, else 256
    Rgb24,       // 24-bit colour sequences
    Palette256,  // the nearest colours of the 256-colour palette
};

struct TerminalOptions {
    ColourMode colours = ColourMode::Detect;
};

// Puts the terminal (standard input and output, both terminals) into raw
// mode, saves everything needed to put it back, installs the signal handlers,
// the machine's host hooks (waitInput, pollInput, bell) with the host's
// presenter, and the shutdown step that puts the terminal back. False when
// the terminal cannot be set up.
bool TerminalStart(const TerminalOptions& options = {});

// Puts the terminal back as it was: settings, visible cursor, colours reset.
// The last screen stays on display and the cursor goes to column 1 of the
// hardware cursor's row, where the shell's prompt then follows. Safe to call
// more than once.
void TerminalStop();

// SIGTERM, SIGHUP or SIGINT that came in (0 for none). The handler has also
// asked the machine to end the program (pc::RequestTermination) and woken
// any waitInput. A second such signal while the first is pending puts the
// terminal back and ends the process at once.
int PendingTerminationSignal();

