// The terminal front-end's run: raw mode, the host hooks, input and output.
#include "frontends/terminal/terminal.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "frontends/terminal/colour_support.h"
#include "frontends/terminal/display.h"
#include "frontends/terminal/key_decoder.h"
#include "frontends/terminal/terminal_signals.h"
#include "frontends/terminal/wait_time.h"
#include "host/keys.h"
#include "host/paste.h"
#include "host/presenter.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/vga.h"

namespace {

using term::Display;
using term::KeyDecoder;

// At the end, how long the last frame and the restore may wait for a slow
// terminal before they are given up.
constexpr int kFinalWriteWaitMs = 500;
constexpr size_t kReadChunk = 256;
// A terminal reports no releases: each key comes up this long after its
// press (or at once when the next key comes first).
constexpr uint64_t kReleaseAfterMs = 100;

struct Terminal {
    bool started = false;
    int inputFd = STDIN_FILENO;
    int outputFd = -1;
    bool ownOutputFd = false;  // opened by us: closed at the end
    int flagsFd = -1;          // descriptor made non-blocking in place, or -1
    int savedFlags = 0;
    termios saved{};
    bool inputGone = false;
    Display display;
    KeyDecoder decoder;
    // The key last pressed, still to come up at releaseAtMs.
    bool releaseDue = false;
    host::KeyEvent release;
    uint64_t releaseAtMs = 0;
    pc::HostHooks previousHooks;
    bool exitHandlerRegistered = false;
};

Terminal t;

uint64_t HostMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

long WriteNonBlocking(const char* data, size_t size, void*) {
    for (;;) {
        ssize_t n = write(t.outputFd, data, size);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

void ReadTerminalSize() {
    winsize ws{};
    if (ioctl(t.outputFd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return;
    if (ws.ws_col == t.display.columns && ws.ws_row == t.display.rows) return;
    term::DisplaySetSize(t.display, ws.ws_col, ws.ws_row);
    host::PresenterRedraw();
}

bool UsePalette256(ColourMode mode) {
    if (mode == ColourMode::Detect) return !Detect24BitColour(std::getenv("COLORTERM"), std::getenv("TERM"));
    return mode == ColourMode::Palette256;
}

// After a stop the terminal showed the shell: the next frame clears it and
// draws everything, and a frame cut off by the stop is not finished (the
// stop's CAN ended its open sequence).
bool TakeBackScreen() {
    if (!term::TakeContinued()) return false;
    term::DisplayRestart(t.display);
    host::PresenterRedraw();
    ReadTerminalSize();
    return true;
}

// The presenter's rows. The terminal shows its own cursor: the adapter's
// cursor blink asks for no frames here.
bool DrawRows(const pc::VgaState& vga, uint64_t frame, int first, int last) {
    if (!t.started) return true;
    return term::DisplayPresent(t.display, vga, pc::BlinkPhaseHides(frame), first, last);
}

// The last key comes up (its time is over, or another key comes).
void ReleaseKey() {
    if (!t.releaseDue) return;
    t.releaseDue = false;
    host::TakeKey(t.release);
}

void Press(const host::KeyEvent& press) {
    ReleaseKey();
    host::TakeKey(press);
    if (press.usage == host::kNoKey) return;  // typed by its code: Alt is up again already
    t.release = press;
    t.release.down = false;
    t.releaseDue = true;
    t.releaseAtMs = HostMs() + kReleaseAfterMs;
}

// A decoded key: to the machine at once, or held behind the keys before it
// when the BIOS buffer has no room (they go in as the program takes keys).
// Ctrl-Break is never held: the BIOS acts on it as it is pressed, and what
// was typed ahead goes with it. A paste is typed ahead whole.
void Deliver(const term::TerminalInput& input, void*) {
    if (input.kind == term::TerminalInput::Kind::Paste) {
        host::PasteText(input.paste, input.pasteSize);
        host::FeedQueuedKeys();
        return;
    }
    const host::KeyEvent& press = input.press;
    bool ctrlBreak = host::KeystrokeOf(press.usage, press.text, press.mods).kind ==
                     host::BiosKeystroke::Kind::CtrlBreak;
    if (ctrlBreak || (!host::KeysQueued() && host::KeystrokesOf(press) <= pc::KeyBufferRoom())) {
        Press(press);
        return;
    }
    host::QueueKey(press);
}

// Reads and decodes what the terminal sent; `took` is set when bytes came.
void ReadInput(bool& took) {
    uint8_t buffer[kReadChunk];
    for (;;) {
        ssize_t n = read(t.inputFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        term::DecoderFeed(t.decoder, buffer, static_cast<size_t>(n), HostMs(), Deliver, nullptr);
        took = true;
        if (static_cast<size_t>(n) < sizeof buffer) return;
    }
}

// Waits up to `timeoutTicks` for input (0: only looks), keeping the output
// going meanwhile. True when something came in that the machine must look
// at: a key, Ctrl-Break, a termination request.
bool WaitInput(pc::Ticks timeoutTicks) {
    if (!t.started) return false;
    uint64_t end = HostMs() + term::TicksToWaitMs(timeoutTicks);
    bool took = false;
    for (bool first = true;; first = false) {
        bool redraw = TakeBackScreen();
        if (term::TakeResize() || redraw) {
            ReadTerminalSize();
            host::PresentAt(pc::Now());
        }
        uint64_t now = HostMs();
        if (term::DecoderExpire(t.decoder, now, Deliver, nullptr)) took = true;
        if (t.releaseDue && now >= t.releaseAtMs) {
            ReleaseKey();
            took = true;
        }
        if (took || PendingTerminationSignal() != 0) return true;
        if (!first && now >= end) return false;

        uint64_t wake = end;
        uint64_t escape = term::DecoderDeadline(t.decoder);
        if (escape < wake) wake = escape;
        if (t.releaseDue && t.releaseAtMs < wake) wake = t.releaseAtMs;
        int timeout = wake > now ? static_cast<int>(wake - now) : 0;

        pollfd fds[3];
        nfds_t count = 0;
        int inputSlot = -1, outputSlot = -1;
        fds[count++] = pollfd{term::SignalPipeFd(), POLLIN, 0};
        if (!t.inputGone) {
            inputSlot = static_cast<int>(count);
            fds[count++] = pollfd{t.inputFd, POLLIN, 0};
        }
        if (term::DisplayBusy(t.display)) {
            outputSlot = static_cast<int>(count);
            fds[count++] = pollfd{t.outputFd, POLLOUT, 0};
        }
        int ready = poll(fds, count, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return took;
        }
        if (fds[0].revents & POLLIN) term::DrainSignalPipe();
        if (outputSlot >= 0 && fds[outputSlot].revents) {
            // The tail is out: show the frames that were skipped meanwhile.
            if (term::DisplayFlush(t.display) && t.display.frameDropped) host::PresentAt(pc::Now());
        }
        if (inputSlot >= 0) {
            short ev = fds[inputSlot].revents;
            if (ev & POLLIN) ReadInput(took);
            // A hung-up terminal also reports input (reads give nothing):
            // the hang-up is looked at whatever else came with it.
            if (ev & (POLLHUP | POLLERR | POLLNVAL)) {
                // The terminal hung up: nobody is left to answer.
                t.inputGone = true;
                pc::RequestTermination(SIGHUP);
                took = true;
            }
        }
    }
}

void PollInput() { WaitInput(0); }

void Bell() {
    if (t.started) term::DisplaySendExtra(t.display, "\a", 1);
}

// Blocking write with a time limit, for the end of the run.
void WriteAtEnd(const char* data, size_t size) {
    while (size > 0) {
        pollfd p{t.outputFd, POLLOUT, 0};
        if (poll(&p, 1, kFinalWriteWaitMs) <= 0) return;
        long n = WriteNonBlocking(data, size, nullptr);
        if (n < 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void FinishPending() {
    Display& d = t.display;
    if (d.dead) return;
    WriteAtEnd(d.pending.data() + d.pendingSent, d.pending.size() - d.pendingSent);
    d.pending.clear();
    d.pendingSent = 0;
}

bool OpenOutput() {
    // A descriptor of our own for the screen, so that making it non-blocking
    // does not change standard output or the shell's terminal afterwards.
    const char* name = ttyname(STDOUT_FILENO);
    if (name) t.outputFd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (t.outputFd >= 0) {
        t.ownOutputFd = true;
        return true;
    }
    t.outputFd = STDOUT_FILENO;
    t.ownOutputFd = false;
    t.savedFlags = fcntl(STDOUT_FILENO, F_GETFL);
    if (t.savedFlags < 0) return false;
    if (fcntl(STDOUT_FILENO, F_SETFL, t.savedFlags | O_NONBLOCK) != 0) return false;
    t.flagsFd = STDOUT_FILENO;
    return true;
}

void CloseOutput() {
    if (t.flagsFd >= 0) fcntl(t.flagsFd, F_SETFL, t.savedFlags);
    t.flagsFd = -1;
    if (t.ownOutputFd) close(t.outputFd);
    t.outputFd = -1;
    t.ownOutputFd = false;
}

void StopAtExit() { TerminalStop(); }

}  // namespace

bool TerminalStart(const TerminalOptions& options) {
    if (t.started) return true;
    if (!isatty(t.inputFd) || !isatty(STDOUT_FILENO)) return false;
    if (tcgetattr(t.inputFd, &t.saved) != 0) return false;
    if (!OpenOutput()) return false;

    // Raw input: bytes as typed, no echo, no signals from Ctrl-C, Ctrl-Z or Ctrl-backslash
    // (they are keys), no flow control (Ctrl-S/Ctrl-Q are keys), reads never
    // wait. Output processing stays as it was.
    termios raw = t.saved;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag = (raw.c_cflag & ~(CSIZE | PARENB)) | CS8;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;

    term::CrashRestore restore;
    restore.outputFd = t.outputFd;
    restore.settingsFd = t.inputFd;
    restore.saved = t.saved;
    restore.raw = raw;
    restore.flagsFd = t.flagsFd;
    restore.savedFlags = t.savedFlags;
    restore.vga = &pc::Vga();
    if (!term::InstallTerminalSignals(restore)) {
        CloseOutput();
        return false;
    }
    if (tcsetattr(t.inputFd, TCSANOW, &raw) != 0) {
        term::RemoveTerminalSignals();
        CloseOutput();
        return false;
    }

    t.display = Display{};
    t.display.writer = WriteNonBlocking;
    t.display.shadow.palette256 = UsePalette256(options.colours);
    t.decoder = KeyDecoder{};
    t.releaseDue = false;
    host::ClearPaste();
    host::KeysReset();
    t.inputGone = false;
    ReadTerminalSize();
    t.started = true;

    // Scroll what the shell showed up into the scrollback rather than erase
    // it, then start drawing from the top left.
    std::string start;
    term::AppendCursorMove(start, t.display.rows - 1, 0);
    start.append(static_cast<size_t>(t.display.rows), '\n');
    start += "\x1b[H";
    start += term::kBracketedPasteOn;
    term::DisplaySendExtra(t.display, start.data(), start.size());

    t.previousHooks = pc::GetHostHooks();
    pc::HostHooks hooks = t.previousHooks;
    hooks.waitInput = WaitInput;
    hooks.pollInput = PollInput;
    hooks.bell = Bell;
    pc::SetHostHooks(hooks);
    host::AttachKeys();
    host::Screen screen;
    screen.drawRows = DrawRows;
    screen.cursorBlinks = false;
    host::PresenterStart(screen);
    pc::AddShutdownStep(TerminalStop);
    if (!t.exitHandlerRegistered) t.exitHandlerRegistered = std::atexit(StopAtExit) == 0;
    return true;
}

void TerminalStop() {
    if (!t.started) return;
    t.started = false;
    host::PresenterStop();

    // The last screen, whole, even if the terminal is slow to take it.
    FinishPending();
    if (term::TakeResize()) ReadTerminalSize();
    std::string closing;
    if (!term::DisplayTooSmall(t.display)) {
        term::RenderScreen(t.display.shadow, pc::Vga(), false, closing);
        closing += "\x1b[0m";
        term::AppendCursorMove(closing, term::PromptRow(pc::Vga()), 0);
    } else {
        closing += "\x1b[0m\x1b[2J\x1b[H";
    }
    closing += "\x1b[?25h";
    closing += term::kBracketedPasteOff;
    if (!t.display.dead) WriteAtEnd(closing.data(), closing.size());

    tcsetattr(t.inputFd, TCSANOW, &t.saved);
    term::RemoveTerminalSignals();
    CloseOutput();
    pc::SetHostHooks(t.previousHooks);
}

