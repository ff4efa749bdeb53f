// Key decoding: one byte at a time through a small state machine.
//
// Sequences understood (parameters after the first, the modifiers, are
// ignored: Shift-Up is Up):
//   xterm     CSI A B C D H F, SS3 A B C D H F P Q R S, CSI 2~ 3~ 5~ 6~,
//             CSI 1;mod A..D H F P..S, CSI 15~ 17~..21~
//   VT220     CSI 1~ (Find = Home) 4~ (Select = End), CSI 11~..15~
//   rxvt      CSI 7~ 8~, CSI 11~..15~ 17~..21~, with ~ $ ^ @ for the
//             modifiers, CSI a..d and SS3 a..d (modified arrows)
//   Linux     CSI [A..[E (F1-F5)
// Anything else that starts with ESC [ or ESC O is swallowed up to its
// final byte. Esc followed within the Esc timeout by another key is how
// terminals send that key with Alt (Alt+B as ESC b): it becomes the PC's
// Alt key, an extended keystroke.
#include "frontends/terminal/key_decoder.h"

#include "text/cp437.h"

namespace term {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kDelete = 0x7F;      // what most terminals send for Backspace
constexpr uint8_t kGreyPrefix = 0xE0;  // the keyboard's prefix for the grey keys
constexpr uint8_t kAltMake = 0x38;     // make code of Alt: a character typed by its code

// PC/XT scan codes (set 1 make codes) of the US layout.
constexpr uint8_t kScanEsc = 0x01;
constexpr uint8_t kScanBackspace = 0x0E;
constexpr uint8_t kScanTab = 0x0F;
constexpr uint8_t kScanEnter = 0x1C;
constexpr uint8_t kScanC = 0x2E;
constexpr uint8_t kScanTwo = 0x03;  // Ctrl-2 gives character 0
constexpr uint8_t kScanF1 = 0x3B;   // F1-F10 are 0x3B-0x44
constexpr uint8_t kScanHome = 0x47, kScanUp = 0x48, kScanPgUp = 0x49;
constexpr uint8_t kScanLeft = 0x4B, kScanRight = 0x4D;
constexpr uint8_t kScanEnd = 0x4F, kScanDown = 0x50, kScanPgDn = 0x51;
constexpr uint8_t kScanIns = 0x52, kScanDel = 0x53;
// With Alt the BIOS gives character 0 and the key's scan code, except for
// the top row: Alt+1..Alt+0, Alt+- and Alt+= have codes of their own
// (0x78-0x83), and Alt+Tab is 0xA5 (enhanced keyboard).
constexpr uint8_t kScanOne = 0x02, kScanEquals = 0x0D;
constexpr uint8_t kAltTopRowFirst = 0x78;
constexpr uint8_t kAltTab = 0xA5;

// Scan code of the key that types each printable ASCII character 0x20-0x7E
// (shifted characters share their key's code).
constexpr uint8_t kAsciiScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

void Emit(uint8_t character, uint8_t scan, KeySink sink, void* context) {
    DecodedKey key{DecodedKey::Kind::Press, {character, scan}, {scan, 0}, 1};
    sink(key, context);
}

// A grey key (arrows, Home, End, Ins, Del, PgUp, PgDn): character 0, and the
// keyboard sends 0xE0 before the make code.
void EmitGrey(uint8_t scan, KeySink sink, void* context) {
    DecodedKey key{DecodedKey::Kind::Press, {0, scan}, {kGreyPrefix, scan}, 2};
    sink(key, context);
}

// F1-F10: character 0, a plain make code.
void EmitFunction(int number, KeySink sink, void* context) {
    Emit(0, static_cast<uint8_t>(kScanF1 + number - 1), sink, context);
}

void EmitRefused(KeySink sink, void* context) {
    DecodedKey key{DecodedKey::Kind::Refused, {0, 0}, {kAltMake, 0}, 1};
    sink(key, context);
}

// A byte below 0x80 outside any sequence (ESC is handled by the caller).
void EmitPlain(uint8_t byte, KeySink sink, void* context) {
    if (byte == kCtrlC) {
        // Ctrl-Break. Port 0x60 still sees the C key go down, so a program
        // polling the keyboard notices the press.
        DecodedKey key{DecodedKey::Kind::CtrlBreak, {0, 0}, {kScanC, 0}, 1};
        sink(key, context);
    } else if (byte == '\r') {
        Emit('\r', kScanEnter, sink, context);
    } else if (byte == '\b' || byte == kDelete) {
        Emit('\b', kScanBackspace, sink, context);
    } else if (byte == '\t') {
        Emit('\t', kScanTab, sink, context);
    } else if (byte == 0) {
        Emit(0, kScanTwo, sink, context);
    } else if (byte <= 26) {
        // Ctrl-A..Ctrl-Z: the character is the control code, the scan code
        // that of the letter's key (Ctrl-Y: 25, 0x15).
        Emit(byte, kAsciiScan['a' - 0x20 + byte - 1], sink, context);
    } else if (byte < 0x20) {
        // Ctrl-\ Ctrl-] Ctrl-^ Ctrl-_ (28-31): the keys of \ ] 6 -.
        static constexpr uint8_t kScan[4] = {0x2B, 0x1B, 0x07, 0x0C};
        Emit(byte, kScan[byte - 28], sink, context);
    } else {
        Emit(byte, kAsciiScan[byte - 0x20], sink, context);
    }
}

// Alt with the key that typed `byte` (after an Esc). False for a byte that
// is no key with Alt here (Esc, Ctrl-C, other control codes, UTF-8): the
// Esc then stands alone.
bool EmitAlt(uint8_t byte, KeySink sink, void* context) {
    uint8_t key;  // the key's make code
    if (byte >= 0x20 && byte < kDelete) key = kAsciiScan[byte - 0x20];
    else if (byte == '\r') key = kScanEnter;
    else if (byte == '\b' || byte == kDelete) key = kScanBackspace;
    else if (byte == '\t') key = kScanTab;
    else return false;
    uint8_t scan = key;
    if (byte == '\t') scan = kAltTab;
    else if (byte != ' ' && key >= kScanOne && key <= kScanEquals)
        scan = static_cast<uint8_t>(kAltTopRowFirst + key - kScanOne);
    DecodedKey alt{DecodedKey::Kind::Press, {0, scan}, {kAltMake, key}, 2};
    sink(alt, context);
    return true;
}

// The first parameter of the sequence, 1 when absent; -1 when it is not a
// plain number (a private sequence such as "?1;2c").
int FirstParam(const KeyDecoder& d) {
    int value = 0;
    int i = 0;
    for (; i < d.paramLength && d.params[i] != ';'; ++i) {
        char c = d.params[i];
        if (c < '0' || c > '9') return -1;
        if (value < 1000) value = value * 10 + (c - '0');
    }
    if (i == 0) return 1;
    return value;
}

// Keys whose sequences end in a letter: CSI or SS3 with the same letters.
bool DispatchLetter(char final, KeySink sink, void* context) {
    switch (final) {
        case 'A': case 'a': EmitGrey(kScanUp, sink, context); return true;
        case 'B': case 'b': EmitGrey(kScanDown, sink, context); return true;
        case 'C': case 'c': EmitGrey(kScanRight, sink, context); return true;
        case 'D': case 'd': EmitGrey(kScanLeft, sink, context); return true;
        case 'H': EmitGrey(kScanHome, sink, context); return true;
        case 'F': EmitGrey(kScanEnd, sink, context); return true;
        case 'P': case 'Q': case 'R': case 'S':
            EmitFunction(final - 'P' + 1, sink, context);
            return true;
        default: return false;
    }
}

// CSI n ~ (and rxvt's $ ^ @ for Shift, Ctrl, Ctrl-Shift).
void DispatchTilde(int n, KeySink sink, void* context) {
    switch (n) {
        case 1: case 7: EmitGrey(kScanHome, sink, context); return;
        case 2: EmitGrey(kScanIns, sink, context); return;
        case 3: EmitGrey(kScanDel, sink, context); return;
        case 4: case 8: EmitGrey(kScanEnd, sink, context); return;
        case 5: EmitGrey(kScanPgUp, sink, context); return;
        case 6: EmitGrey(kScanPgDn, sink, context); return;
        default: break;
    }
    if (n >= 11 && n <= 15) EmitFunction(n - 10, sink, context);       // F1-F5
    else if (n >= 17 && n <= 21) EmitFunction(n - 11, sink, context);  // F6-F10
    // Others (F11, F12, ...) have no keystroke in the BIOS buffer: swallowed.
}

void DispatchCsi(const KeyDecoder& d, char final, KeySink sink, void* context) {
    if (d.unusable) return;
    int n = FirstParam(d);
    if (n < 0) return;
    if (final == '~' || final == '$' || final == '^' || final == '@') {
        DispatchTilde(n, sink, context);
        return;
    }
    if (final == 'Z') {  // Shift-Tab
        Emit(0, kScanTab, sink, context);
        return;
    }
    if (n == 1) DispatchLetter(final, sink, context);
}

// The code point is complete: its code page 437 code, or refused.
void FinishUtf8(const KeyDecoder& d, KeySink sink, void* context) {
    // Shortest form only; no surrogates; nothing past U+10FFFF.
    static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    char32_t cp = d.codePoint;
    bool valid = cp >= kMinimum[d.utf8Length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    int code = valid ? text::Cp437FromUnicode(cp) : -1;
    if (code < 0) {
        EmitRefused(sink, context);
        return;
    }
    // Typed as Alt and the code on the keypad: scan code 0.
    DecodedKey key{DecodedKey::Kind::Press, {static_cast<uint8_t>(code), 0}, {kAltMake, 0}, 1};
    sink(key, context);
}

void StartUtf8(KeyDecoder& d, uint8_t byte, KeySink sink, void* context) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        d.utf8Length = 2;
        d.codePoint = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        d.utf8Length = 3;
        d.codePoint = byte & 0x0F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        d.utf8Length = 4;
        d.codePoint = byte & 0x07;
    } else {
        EmitRefused(sink, context);  // a stray continuation byte or no lead byte at all
        return;
    }
    d.utf8Missing = d.utf8Length - 1;
    d.state = DecoderState::Utf8;
}

bool IsFinalByte(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// Returns false when the byte ends the sequence without belonging to it: the
// caller then reads it again in the ground state.
bool Step(KeyDecoder& d, uint8_t byte, KeySink sink, void* context) {
    switch (d.state) {
        case DecoderState::Ground:
            if (byte == kEsc) {
                d.state = DecoderState::Escape;
            } else if (byte >= 0x80) {
                StartUtf8(d, byte, sink, context);
            } else {
                EmitPlain(byte, sink, context);
            }
            return true;
        case DecoderState::Escape:
            d.paramLength = 0;
            d.unusable = false;
            if (byte == '[') {
                d.state = DecoderState::Csi;
                return true;
            }
            if (byte == 'O') {
                d.state = DecoderState::Ss3;
                return true;
            }
            d.state = DecoderState::Ground;
            if (EmitAlt(byte, sink, context)) return true;
            // Esc, then some other key.
            Emit(kEsc, kScanEsc, sink, context);
            return false;
        case DecoderState::Csi:
        case DecoderState::Ss3:
            if (d.state == DecoderState::Csi && byte == '[' && d.paramLength == 0 && !d.unusable) {
                d.state = DecoderState::CsiBracket;
                return true;
            }
            if (byte >= 0x30 && byte <= 0x3F) {
                if (d.paramLength < kMaxSequenceParams) d.params[d.paramLength++] = static_cast<char>(byte);
                else d.unusable = true;
                return true;
            }
            if (byte == '$' || IsFinalByte(byte)) {
                if (d.state == DecoderState::Csi) DispatchCsi(d, static_cast<char>(byte), sink, context);
                else if (!d.unusable && byte != '$') DispatchLetter(static_cast<char>(byte), sink, context);
                d.state = DecoderState::Ground;
                return true;
            }
            if (byte >= 0x20 && byte <= 0x2F) {  // intermediate bytes: no key sends them
                d.unusable = true;
                return true;
            }
            d.state = DecoderState::Ground;  // broken off: what came so far is swallowed
            return false;
        case DecoderState::CsiBracket:
            d.state = DecoderState::Ground;
            if (byte >= 'A' && byte <= 'E') {
                EmitFunction(byte - 'A' + 1, sink, context);
                return true;
            }
            return byte >= 0x20 && byte <= 0x7E;
        case DecoderState::Utf8:
            if ((byte & 0xC0) != 0x80) {
                EmitRefused(sink, context);  // cut short
                d.state = DecoderState::Ground;
                return false;
            }
            d.codePoint = (d.codePoint << 6) | (byte & 0x3F);
            if (--d.utf8Missing == 0) {
                FinishUtf8(d, sink, context);
                d.state = DecoderState::Ground;
            }
            return true;
    }
    return true;
}

}  // namespace

void DecoderFeed(KeyDecoder& decoder, const uint8_t* bytes, size_t count, uint64_t nowMs,
                 KeySink sink, void* context) {
    // Bytes that come late for a sequence whose time is up start afresh.
    DecoderExpire(decoder, nowMs, sink, context);
    for (size_t i = 0; i < count; ++i) {
        if (!Step(decoder, bytes[i], sink, context)) Step(decoder, bytes[i], sink, context);
    }
    if (decoder.state != DecoderState::Ground) decoder.deadlineMs = nowMs + kEscapeTimeoutMs;
}

bool DecoderExpire(KeyDecoder& decoder, uint64_t nowMs, KeySink sink, void* context) {
    if (decoder.state == DecoderState::Ground || nowMs < decoder.deadlineMs) return false;
    DecoderState state = decoder.state;
    decoder.state = DecoderState::Ground;
    if (state == DecoderState::Escape) {
        Emit(kEsc, kScanEsc, sink, context);
        return true;
    }
    if (state == DecoderState::Utf8) {
        EmitRefused(sink, context);
        return true;
    }
    return false;  // an unfinished escape sequence: swallowed
}

uint64_t DecoderDeadline(const KeyDecoder& decoder) {
    return decoder.state == DecoderState::Ground ? UINT64_MAX : decoder.deadlineMs;
}

}  // namespace term
