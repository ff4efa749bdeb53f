// The keyboard controller's output port and the BIOS keyboard buffer.
//
// Port 0x60 (read) holds the last byte the keyboard sent: a make code
// (bit 7 clear) when a key goes down, the same code with bit 7 set when it
// comes up, 0xE0 before the codes of the grey keys. The keyboard repeats
// the held key (typematic).
//
// The controller takes one byte at a time: while the byte at the port is
// unread it holds the keyboard's next one back (it inhibits the keyboard's
// clock line). On a PC the BIOS keyboard interrupt reads every byte at
// once; here the BIOS buffer is filled beside the port, so only a program
// polling the port reads it, and the hold is kept only behind an unread
// fresh press, for at most kUnreadHold: a polling program sees each press
// before what follows it, and a port nobody reads still moves on. A key's
// 0xE0 and its code travel together (the port shows the code).
//
// A program polling the port sleeps in its read until the port changes.
// A press that comes during that sleep is what the read answers: it holds
// what follows for as long as the sleep lasts, and the sleep ends at once.
// On the host's clock keys come in during such a sleep, and a busy host may
// let the program run again well after kUnreadHold: the press must still
// be read, not the release that followed it.
//
// The BIOS buffer (0040:001E) is a ring of 16 words that holds at most 15
// keystrokes; INT 16h takes them in order.
#include "platform/pc/keyboard.h"

namespace pc {
namespace {

constexpr uint16_t kDataPort = 0x60;
constexpr uint8_t kBreakBit = 0x80;
// With nothing scheduled a polling read sleeps this long at most; input or
// a timer interrupt wakes it sooner.
constexpr Ticks kIdlePoll = MsToTicks(1000);
// Codes the keyboard keeps while the controller holds them back (the AT
// keyboard's own buffer holds 16); past that the oldest is lost.
constexpr int kHeldCodes = 16;
// The release of the Enter that started the program.
constexpr uint8_t kPowerOnByte = 0x9C;

// A code the keyboard sends: the byte the port shows (after a grey key's
// 0xE0), and whether it is a key's fresh press, which holds what follows.
struct Code {
    uint8_t byte;
    bool press;
};

struct Keyboard {
    Keystroke buffer[kKeyBufferSlots];
    int head = 0, count = 0;
    // What the port shows, whether a read has seen it, when it came.
    Code port{kPowerOnByte, false};
    bool portRead = true;
    Ticks portSince = 0, portReadAt = 0;
    uint8_t lastRead = 0;  // what the last read of port 0x60 answered
    // Codes held back behind the port's, oldest first.
    Code held[kHeldCodes];
    int heldFirst = 0, heldCount = 0;
    bool ctrlBreak = false;
    // The key held down that the keyboard repeats: its make bytes, the
    // keystroke each repeat types, the time of the next repeat.
    uint8_t heldMake[2] = {};
    int heldLength = 0;
    Keystroke heldStroke{};
    Ticks nextRepeat = kNoEvent;
    // A read of the port sleeps until the port changes (a polling program).
    bool polling = false;
};

Keyboard kb;

bool IsNoStroke(Keystroke k) { return k.character == 0 && k.scanCode == 0; }

void BufferPut(Keystroke stroke) {
    if (IsNoStroke(stroke)) return;
    if (kb.count == kKeyBufferSlots) return;  // full: the BIOS drops it
    kb.buffer[(kb.head + kb.count) % kKeyBufferSlots] = stroke;
    ++kb.count;
}

// When the port could take the next code: once it was read, or as it came
// unless it is a fresh press, which holds the next code kUnreadHold (or,
// while a read sleeps for it, until that read).
Ticks PortFreeAt() {
    if (kb.portRead) return kb.portReadAt;
    if (!kb.port.press) return kb.portSince;
    return kb.polling ? kNoEvent : kb.portSince + kUnreadHold;
}

void Show(Code c, Ticks at) {
    kb.port = c;
    kb.portRead = false;
    kb.portSince = at;
}

// Moves held codes to the port as far as the time `now` lets them.
void MoveHeld(Ticks now) {
    while (kb.heldCount > 0) {
        Ticks free = PortFreeAt();
        if (free > now) break;
        Code c = kb.held[kb.heldFirst];
        kb.heldFirst = (kb.heldFirst + 1) % kHeldCodes;
        --kb.heldCount;
        Show(c, free);
    }
}

// The keyboard sends a code: to the port, or held behind the codes before it.
void Send(Code c) {
    Ticks now = Now();
    MoveHeld(now);
    if (kb.heldCount == 0 && PortFreeAt() <= now) {
        Show(c, now);
        return;
    }
    if (kb.heldCount == kHeldCodes) {  // overrun: the oldest held code is lost
        kb.heldFirst = (kb.heldFirst + 1) % kHeldCodes;
        --kb.heldCount;
    }
    kb.held[(kb.heldFirst + kb.heldCount) % kHeldCodes] = c;
    ++kb.heldCount;
}

// The code that names the key among its make bytes (the one after 0xE0).
uint8_t KeyCode(const uint8_t* make, int makeLength) { return make[makeLength - 1]; }

void ApplyDue() {
    Ticks now = Now();
    MoveHeld(now);
    while (kb.heldLength > 0 && kb.nextRepeat <= now) {
        Send(Code{KeyCode(kb.heldMake, kb.heldLength), false});
        BufferPut(kb.heldStroke);
        kb.nextRepeat += kTypematicPeriod;
    }
}

uint8_t DataRead(uint16_t port) {
    ApplyDue();
    if (RepeatedRead(port) && kb.port.byte == kb.lastRead && kb.portRead) {
        // Polling for a key: sleep until the keyboard can send something.
        // What came meanwhile is read as the sleep ends, however late.
        Ticks next = NextKeyboardEvent();
        kb.polling = true;
        WaitUntil(next == kNoEvent ? Now() + kIdlePoll : next);
        kb.polling = false;
        if (kb.portRead) ApplyDue();
    }
    kb.lastRead = kb.port.byte;
    kb.portRead = true;
    kb.portReadAt = Now();
    return kb.port.byte;
}

}  // namespace

void KeyDown(Keystroke stroke, const uint8_t* make, int makeLength) {
    if (makeLength < 1 || makeLength > 2) return;
    ApplyDue();
    Send(Code{KeyCode(make, makeLength), true});
    for (int i = 0; i < makeLength; ++i) kb.heldMake[i] = make[i];
    kb.heldLength = makeLength;
    kb.heldStroke = stroke;
    kb.nextRepeat = Now() + kTypematicDelay;
    BufferPut(stroke);
}

void KeyTyped(Keystroke stroke) {
    ApplyDue();
    if (kb.heldLength > 0 && IsNoStroke(kb.heldStroke)) kb.heldStroke = stroke;
    BufferPut(stroke);
}

void KeyUp(const uint8_t* make, int makeLength) {
    if (makeLength < 1 || makeLength > 2) return;
    ApplyDue();
    Send(Code{static_cast<uint8_t>(KeyCode(make, makeLength) | kBreakBit), false});
    if (kb.heldLength > 0 && KeyCode(kb.heldMake, kb.heldLength) == KeyCode(make, makeLength)) {
        kb.heldLength = 0;
        kb.nextRepeat = kNoEvent;
    }
}

uint8_t KeyboardDataByte() {
    ApplyDue();
    return kb.port.byte;
}

void CtrlBreak() { kb.ctrlBreak = true; }

int KeyBufferRoom() { return kKeyBufferSlots - kb.count; }

bool KeyBufferEmpty() {
    ApplyDue();
    return kb.count == 0;
}

Keystroke KeyBufferTake() {
    ApplyDue();
    if (kb.count == 0) return Keystroke{0, 0};
    Keystroke k = kb.buffer[kb.head];
    kb.head = (kb.head + 1) % kKeyBufferSlots;
    --kb.count;
    return k;
}

void KeyBufferClear() {
    kb.head = 0;
    kb.count = 0;
}

bool TakeCtrlBreak() {
    bool b = kb.ctrlBreak;
    kb.ctrlBreak = false;
    return b;
}

// Codes that are due are moved first: one left held in the past (no
// program reads port 0x60) would end every wait at once.
Ticks NextKeyboardEvent() {
    ApplyDue();
    if (kb.polling && !kb.portRead) return Now();  // a sleeping read has something to read
    Ticks next = kb.heldCount > 0 ? PortFreeAt() : kNoEvent;
    return kb.nextRepeat < next ? kb.nextRepeat : next;
}

void KeyboardPowerOn() {
    kb = Keyboard{};
    MapPorts(kDataPort, kDataPort, DataRead, nullptr);
    EventSource codes;  // port 0x60 changes by itself: a held-back code due, the held key repeating
    codes.next = NextKeyboardEvent;
    AddEventSource(codes);
}

}  // namespace pc
