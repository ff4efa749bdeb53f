// Key decoding: one byte at a time through a small state machine.
//
// Sequences understood:
//   xterm     CSI A B C D H F, SS3 A B C D H F P Q R S, CSI 2~ 3~ 5~ 6~,
//             CSI 15~ 17~..21~ 23~ 24~, and each with the modifiers as its
//             second parameter (CSI 1;5D is Ctrl+Left: 1 + Shift 1, Alt 2,
//             Ctrl 4)
//   VT220     CSI 1~ (Find = Home) 4~ (Select = End), CSI 11~..15~
//   rxvt      CSI 7~ 8~, CSI 11~..15~ 17~..24~, with $ ^ @ for Shift, Ctrl,
//             Ctrl+Shift in place of ~, CSI a..d (Shift+arrows) and SS3
//             a..d (Ctrl+arrows)
//   Linux     CSI [A..[E (F1-F5)
//   paste     CSI 200~ text CSI 201~ (bracketed paste)
// Anything else that starts with ESC [ or ESC O is swallowed up to its
// final byte. Esc followed within the Esc timeout by another key is how
// terminals send that key with Alt (Alt+B as ESC b).
//
// Keys are named by the US keyboard's positions: a terminal sends
// characters, so each printable ASCII character is its US key (with Shift
// where it is the shifted one), a control character is Ctrl with the key
// that types it, and any other character comes without a key.
#include "frontends/terminal/key_decoder.h"

#include <algorithm>

#include "text/utf8.h"

namespace term {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kDelete = 0x7F;  // what most terminals send for Backspace
constexpr uint8_t kCtrlLetterLast = 26;
// Ctrl with \ ] 6 - types 28-31.
constexpr uint16_t kCtrlSymbolKeys[4] = {host::kUsageBackslash, host::kUsageRightBracket, host::kUsage6,
                                         host::kUsageMinus};
constexpr uint8_t kFirstCtrlSymbol = 28;
constexpr int kPasteStart = 200;  // its end is found by kPasteEndMarker
constexpr char kPasteEndMarker[] = "\x1b[201~";
constexpr size_t kPasteEndLength = sizeof kPasteEndMarker - 1;
// xterm's modifier parameter: 1 + the sum of these.
constexpr int kXtermShift = 1, kXtermAlt = 2, kXtermCtrl = 4;

void EmitKey(uint16_t usage, host::Modifiers mods, InputSink sink, void* context, char32_t text = 0) {
    TerminalInput in{TerminalInput::Kind::Key, host::KeyEvent{true, usage, text, mods}};
    sink(in, context);
}

void EmitPress(const host::KeyEvent& press, InputSink sink, void* context) {
    TerminalInput in{TerminalInput::Kind::Key, press};
    sink(in, context);
}

// A byte below 0x80 outside any sequence (ESC is handled by the caller),
// as its key; `alt` when an Esc came before it. False for a byte that is no
// key with Alt (a control code other than Enter, Backspace and Tab): the Esc
// then stands alone.
bool EmitPlain(uint8_t byte, bool alt, InputSink sink, void* context) {
    host::Modifiers mods;
    mods.alt = alt;
    uint16_t usage = host::kNoKey;
    if (byte == '\r') usage = host::kUsageEnter;
    else if (byte == '\b' || byte == kDelete) usage = host::kUsageBackspace;
    else if (byte == '\t') usage = host::kUsageTab;
    if (usage != host::kNoKey) {
        EmitKey(usage, mods, sink, context);
        return true;
    }
    if (byte >= 0x20) {
        host::KeyEvent press;
        host::KeyOfCharacter(byte, press);
        press.mods.alt = alt;
        EmitPress(press, sink, context);
        return true;
    }
    if (alt) return false;
    mods.ctrl = true;
    if (byte == 0) usage = host::kUsage2;  // Ctrl-2 (Ctrl-Space in most terminals)
    else if (byte <= kCtrlLetterLast) usage = static_cast<uint16_t>(host::kUsageA + byte - 1);
    else usage = kCtrlSymbolKeys[byte - kFirstCtrlSymbol];
    EmitKey(usage, mods, sink, context);
    return true;
}

void EmitText(char32_t cp, InputSink sink, void* context) {
    EmitKey(host::kNoKey, host::Modifiers{}, sink, context, cp);
}

// The number in parameter `index` (0: the first), `absent` when it is not
// there; -1 when it is not a plain number (a private sequence such as
// "?1;2c").
int Param(const KeyDecoder& d, int index, int absent) {
    int i = 0;
    for (int skipped = 0; skipped < index; ++skipped) {
        while (i < d.paramLength && d.params[i] != ';') ++i;
        if (i == d.paramLength) return absent;
        ++i;
    }
    int value = 0, digits = 0;
    for (; i < d.paramLength && d.params[i] != ';'; ++i, ++digits) {
        char c = d.params[i];
        if (c < '0' || c > '9') return -1;
        if (value < 1000) value = value * 10 + (c - '0');
    }
    return digits == 0 ? absent : value;
}

host::Modifiers XtermModifiers(int parameter) {
    host::Modifiers mods;
    int bits = parameter > 1 ? parameter - 1 : 0;
    mods.shift = (bits & kXtermShift) != 0;
    mods.alt = (bits & kXtermAlt) != 0;
    mods.ctrl = (bits & kXtermCtrl) != 0;
    return mods;
}

// Keys whose sequences end in a letter: CSI or SS3 with the same letters.
bool DispatchLetter(char final, host::Modifiers mods, InputSink sink, void* context) {
    uint16_t usage = host::kNoKey;
    switch (final) {
        case 'A': usage = host::kUsageUp; break;
        case 'B': usage = host::kUsageDown; break;
        case 'C': usage = host::kUsageRight; break;
        case 'D': usage = host::kUsageLeft; break;
        case 'H': usage = host::kUsageHome; break;
        case 'F': usage = host::kUsageEnd; break;
        case 'P': case 'Q': case 'R': case 'S':
            usage = static_cast<uint16_t>(host::kUsageF1 + (final - 'P'));
            break;
        default: return false;
    }
    EmitKey(usage, mods, sink, context);
    return true;
}

// rxvt's modified arrows: CSI a..d with Shift, SS3 a..d with Ctrl.
void DispatchRxvtArrow(char final, bool ctrl, InputSink sink, void* context) {
    host::Modifiers mods;
    mods.shift = !ctrl;
    mods.ctrl = ctrl;
    DispatchLetter(static_cast<char>(final - 'a' + 'A'), mods, sink, context);
}

// CSI n ~ (and rxvt's $ ^ @ for Shift, Ctrl, Ctrl+Shift).
void DispatchTilde(int n, host::Modifiers mods, InputSink sink, void* context) {
    uint16_t usage = host::kNoKey;
    switch (n) {
        case 1: case 7: usage = host::kUsageHome; break;
        case 2: usage = host::kUsageInsert; break;
        case 3: usage = host::kUsageDelete; break;
        case 4: case 8: usage = host::kUsageEnd; break;
        case 5: usage = host::kUsagePageUp; break;
        case 6: usage = host::kUsagePageDown; break;
        case 23: usage = host::kUsageF11; break;
        case 24: usage = host::kUsageF12; break;
        default:
            if (n >= 11 && n <= 15) usage = static_cast<uint16_t>(host::kUsageF1 + n - 11);       // F1-F5
            else if (n >= 17 && n <= 21) usage = static_cast<uint16_t>(host::kUsageF1 + n - 12);  // F6-F10
            break;
    }
    if (usage != host::kNoKey) EmitKey(usage, mods, sink, context);
}

void DispatchCsi(KeyDecoder& d, char final, InputSink sink, void* context) {
    if (d.unusable) return;
    int n = Param(d, 0, 1);
    int modifier = Param(d, 1, 1);
    if (n < 0 || modifier < 0) return;
    host::Modifiers mods = XtermModifiers(modifier);
    if (final == '~' && n == kPasteStart) {
        d.paste.clear();
        d.pasteEndMatched = 0;
        d.state = DecoderState::Paste;
        return;
    }
    if (final == '$' || final == '^' || final == '@') {
        mods.shift = final != '^';
        mods.ctrl = final != '$';
    }
    if (final == '~' || final == '$' || final == '^' || final == '@') {
        DispatchTilde(n, mods, sink, context);
        return;
    }
    if (final == 'Z') {  // Shift-Tab
        mods.shift = true;
        EmitKey(host::kUsageTab, mods, sink, context);
        return;
    }
    if (final >= 'a' && final <= 'd' && d.paramLength == 0) {
        DispatchRxvtArrow(final, false, sink, context);
        return;
    }
    if (n == 1) DispatchLetter(final, mods, sink, context);
}

// The code point is complete (a character without a key of its own).
void FinishUtf8(const KeyDecoder& d, InputSink sink, void* context) {
    // Shortest form only; no surrogates; nothing past U+10FFFF.
    static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    char32_t cp = d.codePoint;
    bool valid = cp >= kMinimum[d.utf8Length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    EmitText(valid ? cp : text::kInvalidCharacter, sink, context);
}

void StartUtf8(KeyDecoder& d, uint8_t byte, InputSink sink, void* context) {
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
        EmitText(text::kInvalidCharacter, sink, context);  // a stray continuation byte or no lead byte at all
        return;
    }
    d.utf8Missing = d.utf8Length - 1;
    d.state = DecoderState::Utf8;
}

// A byte of a bracketed paste: kept, unless it completes the end marker.
void PasteByte(KeyDecoder& d, uint8_t byte, InputSink sink, void* context) {
    if (static_cast<char>(byte) == kPasteEndMarker[d.pasteEndMatched]) {
        if (++d.pasteEndMatched < kPasteEndLength) return;
        TerminalInput in{TerminalInput::Kind::Paste, host::KeyEvent{}, d.paste.data(), d.paste.size()};
        sink(in, context);
        d.paste.clear();
        d.pasteEndMatched = 0;
        d.state = DecoderState::Ground;
        return;
    }
    // What looked like the end marker was text (it starts with Esc, which
    // comes only once in the marker, so the match starts afresh here).
    size_t room = kMaxPasteBytes - d.paste.size();
    d.paste.append(kPasteEndMarker, std::min(d.pasteEndMatched, room));
    d.pasteEndMatched = 0;
    if (static_cast<char>(byte) == kPasteEndMarker[0]) {
        d.pasteEndMatched = 1;
        return;
    }
    if (d.paste.size() < kMaxPasteBytes) d.paste.push_back(static_cast<char>(byte));
}

bool IsFinalByte(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// Returns false when the byte ends the sequence without belonging to it: the
// caller then reads it again in the ground state.
bool Step(KeyDecoder& d, uint8_t byte, InputSink sink, void* context) {
    switch (d.state) {
        case DecoderState::Ground:
            if (byte == kEsc) {
                d.state = DecoderState::Escape;
            } else if (byte >= 0x80) {
                StartUtf8(d, byte, sink, context);
            } else {
                EmitPlain(byte, false, sink, context);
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
            if (byte != kEsc && byte < 0x80 && EmitPlain(byte, true, sink, context)) return true;
            // Esc, then some other key.
            EmitKey(host::kUsageEscape, host::Modifiers{}, sink, context);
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
                DecoderState was = d.state;
                d.state = DecoderState::Ground;
                if (was == DecoderState::Csi) {
                    DispatchCsi(d, static_cast<char>(byte), sink, context);
                } else if (!d.unusable && byte != '$') {
                    if (byte >= 'a' && byte <= 'd') DispatchRxvtArrow(static_cast<char>(byte), true, sink, context);
                    else DispatchLetter(static_cast<char>(byte), XtermModifiers(Param(d, 0, 1)), sink, context);
                }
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
                EmitKey(static_cast<uint16_t>(host::kUsageF1 + (byte - 'A')), host::Modifiers{}, sink, context);
                return true;
            }
            return byte >= 0x20 && byte <= 0x7E;
        case DecoderState::Utf8:
            if ((byte & 0xC0) != 0x80) {
                EmitText(text::kInvalidCharacter, sink, context);  // cut short
                d.state = DecoderState::Ground;
                return false;
            }
            d.codePoint = (d.codePoint << 6) | (byte & 0x3F);
            if (--d.utf8Missing == 0) {
                FinishUtf8(d, sink, context);
                d.state = DecoderState::Ground;
            }
            return true;
        case DecoderState::Paste:
            PasteByte(d, byte, sink, context);
            return true;
    }
    return true;
}

}  // namespace

void DecoderFeed(KeyDecoder& decoder, const uint8_t* bytes, size_t count, uint64_t nowMs,
                 InputSink sink, void* context) {
    // Bytes that come late for a sequence whose time is up start afresh.
    DecoderExpire(decoder, nowMs, sink, context);
    for (size_t i = 0; i < count; ++i) {
        if (!Step(decoder, bytes[i], sink, context)) Step(decoder, bytes[i], sink, context);
    }
    if (decoder.state != DecoderState::Ground) decoder.deadlineMs = nowMs + kEscapeTimeoutMs;
}

bool DecoderExpire(KeyDecoder& decoder, uint64_t nowMs, InputSink sink, void* context) {
    if (decoder.state == DecoderState::Ground || decoder.state == DecoderState::Paste || nowMs < decoder.deadlineMs)
        return false;
    DecoderState state = decoder.state;
    decoder.state = DecoderState::Ground;
    if (state == DecoderState::Escape) {
        EmitKey(host::kUsageEscape, host::Modifiers{}, sink, context);
        return true;
    }
    if (state == DecoderState::Utf8) {
        EmitText(text::kInvalidCharacter, sink, context);
        return true;
    }
    // ESC O and ESC [ with nothing after them: Alt+Shift+O and Alt+[.
    if ((state == DecoderState::Ss3 || state == DecoderState::Csi) && decoder.paramLength == 0 && !decoder.unusable)
        return EmitPlain(state == DecoderState::Ss3 ? 'O' : '[', true, sink, context);
    return false;  // an unfinished escape sequence: swallowed
}

uint64_t DecoderDeadline(const KeyDecoder& decoder) {
    if (decoder.state == DecoderState::Ground || decoder.state == DecoderState::Paste) return UINT64_MAX;
    return decoder.deadlineMs;
}

}  // namespace term
