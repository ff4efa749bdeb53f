// The text console: direct writes into text memory at the cursor in the
// current attribute, the hardware cursor kept where the console's cursor
// is, the keyboard through the BIOS buffer, and Ctrl-Break.
#include "platform/console.h"

#include "platform/pc/bios_data.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/vga.h"
#include "platform/ports.h"
#include "platform/program_end.h"
#include "platform/video.h"

namespace {

constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kForegroundMask = 0x0F;
constexpr uint8_t kBackgroundMask = 0x70;
constexpr uint8_t kBell = 7, kBackspace = 8, kLineFeed = 10, kCarriageReturn = 13;
constexpr uint8_t kCtrlBreakExitCode = 255;

// CRTC registers for the hardware cursor (what INT 10h AH=02h programs).
constexpr uint16_t kCrtcIndex = 0x3D4, kCrtcData = 0x3D5;
constexpr uint8_t kCursorHigh = 0x0E, kCursorLow = 0x0F;

// PIT channel 2 and the speaker gate, as a tone is made on the PC.
constexpr uint16_t kPitControl = 0x43, kPitChannel2 = 0x42, kSystemControl = 0x61;
constexpr uint8_t kChannel2SquareWave = 0xB6;  // channel 2, low/high byte, mode 3, binary
constexpr uint8_t kSpeakerOnBits = 0x03;       // timer 2 gate + speaker data
constexpr uint32_t kToneClock = 1193180;       // the divisor constant PC software uses

// Graphics modes are those above the colour text modes 0-3, other than the
// monochrome text mode 7.
constexpr uint8_t kMonoTextMode = 7, kLastColourTextMode = 3;

struct Console {
    uint8_t column = 0;  // 0-based
    uint8_t row = 0;
    uint8_t attribute = 0x07;
    int pendingScan = -1;  // second half of an extended key that GetKey owes
};

Console con;

void SyncHardwareCursor() {
    uint16_t offset = static_cast<uint16_t>(con.row * kScreenColumns + con.column);
    pc::BusWrite(kCrtcIndex, kCursorHigh);
    pc::BusWrite(kCrtcData, static_cast<uint8_t>(offset >> 8));
    pc::BusWrite(kCrtcIndex, kCursorLow);
    pc::BusWrite(kCrtcData, static_cast<uint8_t>(offset));
}

// The console follows the BIOS cursor, which a mode set puts at the top left.
void ReadHardwareCursor() {
    uint16_t offset = pc::Vga().cursorOffset;
    con.column = static_cast<uint8_t>(offset % kScreenColumns);
    con.row = static_cast<uint8_t>((offset / kScreenColumns) % kScreenRows);
}

void ScrollUp() {
    uint8_t* text = TextMemory();
    const int rowBytes = kScreenColumns * 2;
    for (int i = 0; i < (kScreenRows - 1) * rowBytes; ++i) text[i] = text[i + rowBytes];
    for (int i = (kScreenRows - 1) * rowBytes; i < kScreenRows * rowBytes; i += 2) {
        text[i] = ' ';
        text[i + 1] = con.attribute;
    }
}

void LineFeed() {
    if (con.row + 1 < kScreenRows) {
        ++con.row;
    } else {
        ScrollUp();
    }
}

void Put(uint8_t c) {
    switch (c) {
        case kBell:
            if (pc::GetHostHooks().bell) pc::GetHostHooks().bell();
            return;
        case kBackspace:
            if (con.column > 0) --con.column;
            return;
        case kLineFeed:
            LineFeed();
            return;
        case kCarriageReturn:
            con.column = 0;
            return;
        default: {
            uint8_t* cell = TextMemory() + 2 * (con.row * kScreenColumns + con.column);
            cell[0] = c;
            cell[1] = con.attribute;
            if (++con.column == kScreenColumns) {
                con.column = 0;
                LineFeed();
            }
        }
    }
}

void WriteBytes(const uint8_t* bytes, int n) {
    pc::Sync();
    ReadHardwareCursor();
    CheckBreak();
    for (int i = 0; i < n; ++i) Put(bytes[i]);
    SyncHardwareCursor();
}

}  // namespace

void CheckBreak() {
    if (!pc::TakeCtrlBreak()) return;
    pc::KeyBufferClear();
    ConsoleWriteLine("^C");
    Terminate(kCtrlBreakExitCode);
}

void ConsoleStartup() {
    pc::Sync();
    uint8_t mode = CurrentVideoMode();
    if (mode > kLastColourTextMode && mode != kMonoTextMode) SetTextMode();
    con = Console{};
    ReadHardwareCursor();
    con.attribute = TextMemory()[2 * (con.row * kScreenColumns + con.column) + 1] & ~kBlinkBit;
    // WaitMs needs no loop calibration here: it waits on the machine clock,
    // which the BIOS tick is itself derived from.
}

void SetTextColor(uint8_t color) {
    if (color >= 16) {
        con.attribute = static_cast<uint8_t>((con.attribute & kBackgroundMask) | (color & kForegroundMask) | kBlinkBit);
    } else {
        con.attribute = static_cast<uint8_t>((con.attribute & kBackgroundMask) | color);
    }
}

void SetTextAttribute(uint8_t attr) { con.attribute = attr; }

void MoveCursor(uint8_t column, uint8_t row) {
    pc::Sync();
    if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
    con.column = static_cast<uint8_t>(column - 1);
    con.row = static_cast<uint8_t>(row - 1);
    SyncHardwareCursor();
}

void ConsoleWrite(char c) {
    uint8_t b = static_cast<uint8_t>(c);
    WriteBytes(&b, 1);
}

void ConsoleWrite(const CountedString& text) { WriteBytes(text.chars, text.length); }

void ConsoleWrite(const char* text) {
    int n = 0;
    while (text[n]) ++n;
    WriteBytes(reinterpret_cast<const uint8_t*>(text), n);
}

void ConsoleWriteLine(const CountedString& text) {
    ConsoleWrite(text);
    ConsoleWriteLine();
}

void ConsoleWriteLine(const char* text) {
    ConsoleWrite(text);
    ConsoleWriteLine();
}

void ConsoleWriteLine() {
    static const uint8_t kLineEnd[2] = {kCarriageReturn, kLineFeed};
    WriteBytes(kLineEnd, 2);
}

void ClearScreen() {
    pc::Sync();
    CheckBreak();
    uint8_t* text = TextMemory();
    for (int i = 0; i < kTextPageBytes; i += 2) {
        text[i] = ' ';
        text[i + 1] = con.attribute;
    }
    con.column = 0;
    con.row = 0;
    SyncHardwareCursor();
}

uint8_t ConsoleCursorColumn() {
    ReadHardwareCursor();
    return static_cast<uint8_t>(con.column + 1);
}
uint8_t ConsoleCursorRow() {
    ReadHardwareCursor();
    return static_cast<uint8_t>(con.row + 1);
}
uint8_t ConsoleAttribute() { return con.attribute; }

void WaitMs(uint16_t ms) { pc::AdvanceClock(pc::MsToTicks(ms)); }

void ToneOn(uint16_t hz) {
    if (hz == 0) return;
    uint32_t divisor = kToneClock / hz;
    if (divisor > 0xFFFF) divisor = 0;  // below 19 Hz: the slowest the PIT counts
    PortWrite(kPitControl, kChannel2SquareWave);
    PortWrite(kPitChannel2, static_cast<uint8_t>(divisor));
    PortWrite(kPitChannel2, static_cast<uint8_t>(divisor >> 8));
    PortWrite(kSystemControl, PortRead(kSystemControl) | kSpeakerOnBits);
}

void ToneOff() { PortWrite(kSystemControl, PortRead(kSystemControl) & ~kSpeakerOnBits); }

// The BIOS buffer is empty: keys the host holds for typing ahead may come.
static bool NoKeyWaiting() {
    if (!pc::KeyBufferEmpty()) return false;
    if (pc::GetHostHooks().typeAhead) pc::GetHostHooks().typeAhead();
    return pc::KeyBufferEmpty();
}

bool KeyAvailable() {
    pc::Sync();
    CheckBreak();
    return con.pendingScan >= 0 || !NoKeyWaiting();
}

uint8_t GetKey() {
    pc::Sync();
    CheckBreak();
    if (con.pendingScan >= 0) {
        uint8_t scan = static_cast<uint8_t>(con.pendingScan);
        con.pendingScan = -1;
        return scan;
    }
    while (NoKeyWaiting()) {
        pc::WaitUntil(~pc::Ticks{0});
        CheckBreak();
    }
    pc::Keystroke k = pc::KeyBufferTake();
    if (k.character == 0) con.pendingScan = k.scanCode;
    return k.character;
}

uint8_t UpperCaseChar(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }
