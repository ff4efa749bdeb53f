// Turns the bytes a terminal sends for key presses into the host's key
// events (the key, its text, its modifiers), and a bracketed paste into its
// text. A terminal reports presses only; the front-end times each release.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/keys.h"

namespace term {

// How long after the last byte of an unfinished escape sequence it is taken
// as complete: a lone Esc, or a sequence cut short (swallowed). Terminals
// send a key's whole sequence in one write, so its bytes arrive together.
constexpr uint64_t kEscapeTimeoutMs = 50;

// A paste longer than this keeps only its first bytes.
constexpr size_t kMaxPasteBytes = 1 << 20;

struct TerminalInput {
    enum class Kind : uint8_t {
        Key,    // `press`: a key went down
        Paste,  // `paste`, `pasteSize`: the UTF-8 text of a bracketed paste
    };
    Kind kind;
    host::KeyEvent press;
    const char* paste = nullptr;
    size_t pasteSize = 0;
};

using InputSink = void (*)(const TerminalInput& input, void* context);

enum class DecoderState : uint8_t { Ground, Escape, Csi, CsiBracket, Ss3, Utf8, Paste };

constexpr int kMaxSequenceParams = 16;

struct KeyDecoder {
    DecoderState state = DecoderState::Ground;
    // Parameter bytes of the escape sequence being read.
    char params[kMaxSequenceParams];
    int paramLength = 0;
    bool unusable = false;  // overlong, or with bytes no key sends: swallowed
    // The UTF-8 character being read.
    char32_t codePoint = 0;
    int utf8Missing = 0;
    int utf8Length = 0;
    // A bracketed paste being read, and how much of its end marker came.
    std::string paste;
    size_t pasteEndMatched = 0;
    // Host time (ms) at which an unfinished sequence counts as complete.
    uint64_t deadlineMs = 0;
};

// Takes in `count` bytes that arrived at host time `nowMs` and reports every
// key and paste they complete to `sink`.
void DecoderFeed(KeyDecoder& decoder, const uint8_t* bytes, size_t count, uint64_t nowMs,
                 InputSink sink, void* context);

// Settles an unfinished sequence whose time is up (a lone Esc becomes the Esc
// key). Returns true when it reported something. A paste waits for its end.
bool DecoderExpire(KeyDecoder& decoder, uint64_t nowMs, InputSink sink, void* context);

// When DecoderExpire next has work, or UINT64_MAX when nothing is pending.
uint64_t DecoderDeadline(const KeyDecoder& decoder);

// What the terminal is asked at the start and the end: report pastes
// bracketed (ESC [ 200 ~ ... ESC [ 201 ~), and no more.
constexpr char kBracketedPasteOn[] = "\x1b[?2004h";
constexpr char kBracketedPasteOff[] = "\x1b[?2004l";

}  // namespace term
