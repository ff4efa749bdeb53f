// Signal handlers of the terminal front-end. Everything a handler touches is
// a plain global set up before the handlers go in; every call it makes is
// async-signal-safe (write, poll, tcsetattr, tcgetpgrp, getpgrp, fcntl,
// signal, sigaction, sigprocmask, raise).
#include "frontends/terminal/terminal_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <iterator>

#include "frontends/terminal/key_decoder.h"
#include "frontends/terminal/terminal.h"
#include "frontends/terminal/screen_render.h"
#include "platform/pc/machine.h"

namespace term {
namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT};
// Signals whose default action ends the process at once: the faults, and
// those nobody here sends on purpose (quit, limits, timers, user signals).
// The process still dies by them; the terminal goes back first.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGABRT, SIGTRAP, SIGSYS,
                                 SIGQUIT, SIGXCPU, SIGXFSZ,   SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                 SIGPROF, SIGPIPE, SIGSTKFLT, SIGPOLL, SIGPWR};
constexpr int kCrashWriteWaitMs = 200;  // a stalled terminal must not hold up the crash

CrashRestore restoreData;
volatile sig_atomic_t restoreArmed = 0;
volatile sig_atomic_t pendingSignal = 0;
volatile sig_atomic_t resizePending = 0;
volatile sig_atomic_t continuePending = 0;
volatile sig_atomic_t terminalReleased = 0;  // put back for a stop, not yet taken again
volatile sig_atomic_t continues = 0;          // SIGCONTs taken: a stop that happened ended with one
int pipeFds[2] = {-1, -1};

struct sigaction previousTermination[std::size(kTerminationSignals)];
struct sigaction previousCrash[std::size(kCrashSignals)];
struct sigaction previousWinch;
struct sigaction previousStop;
struct sigaction previousContinue;

// A stack for the crash handler, so a stack overflow can still restore.
alignas(16) char alternateStack[64 * 1024];
stack_t previousStack;

void WakeMainLoop() {
    if (pipeFds[1] < 0) return;
    char b = 's';
    ssize_t ignored = write(pipeFds[1], &b, 1);  // a full pipe is already awake
    (void)ignored;
}

void WriteBounded(int fd, const char* data, size_t size) {
    while (size > 0) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, kCrashWriteWaitMs) <= 0) return;
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void TerminationHandler(int sig) {
    int savedErrno = errno;
    if (pendingSignal != 0) {
        // A second request while the first is still being handled: the
        // program is not ending by itself, so end it here.
        RestoreTerminalNow();
        signal(sig, SIG_DFL);
        raise(sig);
    }
    pendingSignal = sig;
    pc::RequestTermination(sig);
    WakeMainLoop();
    errno = savedErrno;
}

void ResizeHandler(int) {
    int savedErrno = errno;
    resizePending = 1;
    WakeMainLoop();
    errno = savedErrno;
}

// The closing bytes and the saved settings, leaving the handlers armed.
void ReleaseTerminal() {
    const CrashRestore& r = restoreData;
    // CAN ends any escape sequence a cut-off frame left open.
    static const char kReset[] = "\x18\x1b[0m";
    WriteBounded(r.outputFd, kReset, sizeof kReset - 1);
    char move[kCursorMoveMax];
    WriteBounded(r.outputFd, move, FormatCursorMove(move, r.vga ? PromptRow(*r.vga) : 0, 0));
    static const char kShowCursor[] = "\x1b[?25h";
    WriteBounded(r.outputFd, kShowCursor, sizeof kShowCursor - 1);
    WriteBounded(r.outputFd, kBracketedPasteOff, sizeof kBracketedPasteOff - 1);
    tcsetattr(r.settingsFd, TCSANOW, &r.saved);
    if (r.flagsFd >= 0) fcntl(r.flagsFd, F_SETFL, r.savedFlags);
}

// The program's settings again, when the terminal is ours: a process
// continued in the background would be stopped by the change (SIGTTOU);
// it takes the terminal at the continue that brings it to the foreground.
void RetakeTerminal() {
    const CrashRestore& r = restoreData;
    if (tcgetpgrp(r.settingsFd) != getpgrp()) return;
    tcsetattr(r.settingsFd, TCSANOW, &r.raw);
    if (r.flagsFd >= 0) fcntl(r.flagsFd, F_SETFL, r.savedFlags | O_NONBLOCK);
    WriteBounded(r.outputFd, kBracketedPasteOn, sizeof kBracketedPasteOn - 1);
    terminalReleased = 0;
}

void StopHandler(int) {
    int savedErrno = errno;
    bool released = restoreArmed;
    if (released) {
        ReleaseTerminal();
        terminalReleased = 1;
    }
    // Stop for real: the default action, with the signal let through.
    sig_atomic_t continuesBefore = continues;
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    // Continued: SIGCONT's handler (run before raise returns) has taken the
    // terminal again. No SIGCONT came: the stop did not happen (the kernel
    // drops a stop signal for a process group that no shell controls, as
    // one started directly by tmux or a terminal emulator), and the
    // terminal is taken back at once, the screen drawn again.
    if (released && continues == continuesBefore && restoreArmed) {
        const CrashRestore& r = restoreData;
        tcsetattr(r.settingsFd, TCSANOW, &r.raw);
        if (r.flagsFd >= 0) fcntl(r.flagsFd, F_SETFL, r.savedFlags | O_NONBLOCK);
        terminalReleased = 0;
        continuePending = 1;
        WakeMainLoop();
    }
    struct sigaction sa {};
    sa.sa_handler = StopHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &sa, nullptr);
    errno = savedErrno;
}

void ContinueHandler(int) {
    int savedErrno = errno;
    continues = continues + 1;
    if (restoreArmed) {
        RetakeTerminal();
        continuePending = 1;
        WakeMainLoop();
    }
    errno = savedErrno;
}

void CrashHandler(int sig) {
    RestoreTerminalNow();
    signal(sig, SIG_DFL);
    raise(sig);  // delivered with the default action once this handler returns
}

void Install(int sig, void (*handler)(int), int flags, struct sigaction* previous) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, previous);
}

// A signal the process was told to ignore (SIGPIPE, say) must not start
// killing it: only a default action is taken over.
void InstallCrash(int sig, struct sigaction* previous) {
    sigaction(sig, nullptr, previous);
    bool ignored = !(previous->sa_flags & SA_SIGINFO) && previous->sa_handler == SIG_IGN;
    if (!ignored) Install(sig, CrashHandler, SA_ONSTACK | SA_RESETHAND, previous);
}

}  // namespace

void RestoreTerminalNow() {
    if (!restoreArmed) return;
    restoreArmed = 0;
    if (terminalReleased) return;  // stopped and never taken again: already back
    ReleaseTerminal();
}

bool InstallTerminalSignals(const CrashRestore& restore) {
    if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
        pipeFds[0] = pipeFds[1] = -1;
        return false;
    }
    restoreData = restore;
    restoreArmed = 1;
    pendingSignal = 0;
    resizePending = 0;
    continuePending = 0;
    terminalReleased = 0;

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, &previousStack);

    for (size_t i = 0; i < std::size(kTerminationSignals); ++i)
        Install(kTerminationSignals[i], TerminationHandler, 0, &previousTermination[i]);
    for (size_t i = 0; i < std::size(kCrashSignals); ++i)
        InstallCrash(kCrashSignals[i], &previousCrash[i]);
    Install(SIGWINCH, ResizeHandler, SA_RESTART, &previousWinch);
    Install(SIGTSTP, StopHandler, SA_RESTART, &previousStop);
    Install(SIGCONT, ContinueHandler, SA_RESTART, &previousContinue);
    return true;
}

void RemoveTerminalSignals() {
    for (size_t i = 0; i < std::size(kTerminationSignals); ++i)
        sigaction(kTerminationSignals[i], &previousTermination[i], nullptr);
    for (size_t i = 0; i < std::size(kCrashSignals); ++i) sigaction(kCrashSignals[i], &previousCrash[i], nullptr);
    sigaction(SIGWINCH, &previousWinch, nullptr);
    sigaction(SIGTSTP, &previousStop, nullptr);
    sigaction(SIGCONT, &previousContinue, nullptr);
    sigaltstack(&previousStack, nullptr);
    restoreArmed = 0;
    for (int& fd : pipeFds) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

int SignalPipeFd() { return pipeFds[0]; }

void DrainSignalPipe() {
    char buffer[64];
    while (pipeFds[0] >= 0 && read(pipeFds[0], buffer, sizeof buffer) > 0) {
    }
}

bool TakeContinued() {
    if (!continuePending) return false;
    continuePending = 0;
    return true;
}

bool TakeResize() {
    if (!resizePending) return false;
    resizePending = 0;
    return true;
}

}  // namespace term

int PendingTerminationSignal() { return term::pendingSignal; }
