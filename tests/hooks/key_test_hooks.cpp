// The tests' hooks of the keys and the beeps in their build of the program
// (qvxapp-test):
//   --key-log FILE   every key event that reached the machine, with its time
//                    (ms of machine time), its make bytes and what port 0x60
//                    then shows ("1234 down 39 port60=39", "1300 up 39
//                    port60=B9", "1400 text U+00E9 port60=B8"), and the
//                    window's own events ("1500 fullscreen on", "2000 ended 0");
//                    and, once after key events, "1600 waits" when the program
//                    next waits with every keystroke taken (the BIOS buffer
//                    and the keys typed ahead empty) and no beep sounding: it
//                    has handled what came, an editor's flush of keys typed
//                    ahead included, and a key sent now is the next one it
//                    takes
//   --beep-log FILE  a line for each time the speaker goes on (a beep), with
//                    its machine time and PIT channel 2 divisor
//   --screen-cells FILE  whenever the program waits and the screen changed:
//                    its 25 rows of text (printable ASCII, others blank),
//                    the cursor's cell (row * 80 + column), then 25 rows of
//                    the cells' foreground colours (one hex digit a cell);
//                    replaced whole each time, and at the end (the window's
//                    last screen)
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "frontends/window/window.h"
#include "host/keys.h"
#include "host/paste.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/vga.h"
#include "platform/sound/sound_attach.h"

namespace {

FILE* keyLog = nullptr;
FILE* beepLog = nullptr;
std::string cellsPath, cellsShown;
bool (*programWait)(pc::Ticks) = nullptr;
bool keysSinceWait = false;  // a key event was logged since the last "waits"
bool speakerOn = false;      // a beep sounds: the program waits inside a key's handling

constexpr int kColumns = 80, kRows = 25;

void WriteCellsIfChanged() {
    const pc::VgaState& v = pc::Vga();
    std::string cells;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            uint8_t c = v.text[2 * (row * kColumns + column)];
            cells += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ';
        }
        cells += '\n';
    }
    cells += std::to_string(v.cursorOffset) + "\n";
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) cells += "0123456789ABCDEF"[v.text[2 * (row * kColumns + column) + 1] & 0x0F];
        cells += '\n';
    }
    if (cells == cellsShown) return;
    cellsShown = cells;
    std::string temporary = cellsPath + ".new";
    FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f) return;
    std::fwrite(cells.data(), 1, cells.size(), f);
    std::fclose(f);
    std::rename(temporary.c_str(), cellsPath.c_str());
}

unsigned long long NowMs() { return static_cast<unsigned long long>(pc::Now() * 1000 / pc::kPitHz); }

// The program waits with nothing left to take: said once after key events.
void LogWaitIfIdle() {
    if (!keyLog || !keysSinceWait || speakerOn) return;
    if (pc::KeyBufferRoom() != pc::kKeyBufferSlots || host::KeysQueued()) return;
    keysSinceWait = false;
    std::fprintf(keyLog, "%llu waits\n", NowMs());
    std::fflush(keyLog);
}

// The program waits (for a key, a fade's step): what it shows is settled.
bool WaitObserved(pc::Ticks timeout) {
    if (!cellsPath.empty()) WriteCellsIfChanged();
    LogWaitIfIdle();
    bool took = programWait(timeout);
    if (!cellsPath.empty()) WriteCellsIfChanged();
    return took;
}

// The front-end's hooks are in place once the program makes its first
// sound (the chip's reset at its start): the wait is wrapped then.
void WrapWait() {
    if ((cellsPath.empty() && !keyLog) || programWait) return;
    pc::HostHooks hooks = pc::GetHostHooks();
    if (!hooks.waitInput) return;
    programWait = hooks.waitInput;
    hooks.waitInput = WaitObserved;
    pc::SetHostHooks(hooks);
}

void LogKey(const host::KeyEvent& e) {
    if (e.usage == host::kNoKey) {
        std::fprintf(keyLog, "%llu text U+%04X", NowMs(), static_cast<unsigned>(e.text));
    } else {
        host::PcKey key = host::PcKeyOf(e.usage);
        std::fprintf(keyLog, "%llu %s", NowMs(), e.down ? "down" : "up");
        for (int i = 0; i < key.length; ++i) std::fprintf(keyLog, " %02X", key.make[i]);
    }
    std::fprintf(keyLog, " port60=%02X\n", pc::KeyboardDataByte());
    std::fflush(keyLog);
    keysSinceWait = true;
}

void LogWindowEvent(const char* event, int value) {
    bool ended = std::string(event) == "ended";
    if (ended && !cellsPath.empty()) WriteCellsIfChanged();  // the last screen
    if (!keyLog) return;
    if (!ended) std::fprintf(keyLog, "%llu %s %s\n", NowMs(), event, value ? "on" : "off");
    else std::fprintf(keyLog, "%llu %s %d\n", NowMs(), event, value);
    std::fflush(keyLog);
}

void LogSound(const audio::SoundEvent& e) {
    WrapWait();
    if (e.kind == audio::SoundEventKind::SpeakerOn || e.kind == audio::SoundEventKind::SpeakerOff)
        speakerOn = e.kind == audio::SoundEventKind::SpeakerOn;
    if (e.kind != audio::SoundEventKind::SpeakerOn || !beepLog) return;
    std::fprintf(beepLog, "%llu beep %u\n", NowMs(), static_cast<unsigned>(e.divisor));
    std::fflush(beepLog);
}

}  // namespace

void AddKeyTestOptions(CLI::App& app) {
    CLI::Option_group* hooks = app.add_option_group("");
    hooks->add_option_function<std::string>("--key-log", [](const std::string& path) {
        keyLog = std::fopen(path.c_str(), "w");
        if (!keyLog) return;
        host::ObserveKeys(LogKey);
        SetWindowEventObserver(LogWindowEvent);
        audio::ObserveSound(LogSound);
    });
    hooks->add_option_function<std::string>("--beep-log", [](const std::string& path) {
        beepLog = std::fopen(path.c_str(), "w");
        audio::ObserveSound(LogSound);
    });
    hooks->add_option_function<std::string>("--screen-cells", [](const std::string& path) {
        cellsPath = path;
        audio::ObserveSound(LogSound);
        SetWindowEventObserver(LogWindowEvent);
    });
}
