// The host's keys, for the event shapes of all three front-ends: a key event
// from the window (SDL's scancode, modifier bits and text input), from the
// page (HID usage, the page's modifier bits, the character), and the bytes
// a terminal sends for the same key, each run through the host into the
// keyboard and the BIOS buffer, against the enhanced keyboard BIOS's
// keystroke tables (INT 16h).
#include <gtest/gtest.h>

#include <SDL2/SDL_keyboard.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "frontends/terminal/key_decoder.h"
#include "frontends/window/pc_keys.h"
#include "host/keys.h"
#include "host/paste.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/ports.h"
#include "tests/test_machine.h"

namespace {

// Modifiers as a user holds them: AltGr is the right Alt.
enum Held : int { kPlain = 0, kShift = 1, kCtrl = 2, kAlt = 4, kAltGr = 8, kNumLock = 16 };

struct Case {
    std::string name;
    uint16_t usage;       // host::kNoKey: text without a key
    char32_t text;        // what the layout typed with it (0: none)
    int held;             // Held bits
    std::string terminal; // the bytes an xterm-style terminal sends; empty: none can
    std::string expected; // the BIOS buffer after press and release: "CC/SS ...", "break", ""
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// What the machine holds after the events: the keystrokes in the buffer,
// "break" when Ctrl-Break was raised.
std::string MachineOutcome() {
    std::string out;
    if (pc::TakeCtrlBreak()) out = "break";
    while (!pc::KeyBufferEmpty()) {
        pc::Keystroke k = pc::KeyBufferTake();
        char text[8];
        std::snprintf(text, sizeof text, "%02X/%02X", k.character, k.scanCode);
        if (!out.empty()) out += ' ';
        out += text;
    }
    return out;
}

void PressAndRelease(host::KeyEvent e) {
    host::TakeKey(e);
    e.down = false;
    host::TakeKey(e);
}

// The window: SDL's scancode is the usage, its modifier bits come from the
// keys held, the text from SDL's text input after the press.
std::string ThroughWindow(const Case& c) {
    uint16_t mod = 0;
    if (c.held & kShift) mod |= KMOD_LSHIFT;
    if (c.held & kCtrl) mod |= KMOD_LCTRL;
    if (c.held & kAlt) mod |= KMOD_LALT;
    if (c.held & kAltGr) mod |= KMOD_RALT;
    if (c.held & kNumLock) mod |= KMOD_NUM;
    host::KeyEvent e;
    e.usage = window::UsageOf(static_cast<SDL_Scancode>(c.usage));
    e.mods = window::ModifiersOf(mod);
    if (e.usage != host::kNoKey && host::TypesText(e.usage, e.mods)) {
        // X11's input method sends a key's text apart from its press.
        host::TakeKey(e);
        if (c.text != 0) host::TakeKeyText(e.usage, c.text, e.mods);
        e.down = false;
        host::TakeKey(e);
    } else {
        e.text = c.text;
        PressAndRelease(e);
    }
    return MachineOutcome();
}

// The page: qvx_key's arguments; the page leaves AltGr out of its bits.
std::string ThroughPage(const Case& c) {
    int bits = 0;
    if (c.held & kShift) bits |= host::kModShift;
    if (c.held & kCtrl) bits |= host::kModCtrl;
    if (c.held & kAlt) bits |= host::kModAlt;
    if (c.held & kNumLock) bits |= host::kModNumLock;
    host::KeyEvent e;
    e.usage = c.usage;
    e.text = c.text;
    e.mods = host::ModifiersFromBits(bits);
    PressAndRelease(e);
    return MachineOutcome();
}

void TerminalKey(const term::TerminalInput& input, void*) {
    if (input.kind == term::TerminalInput::Kind::Key) PressAndRelease(input.press);
}

std::string ThroughTerminal(const Case& c) {
    term::KeyDecoder d;
    term::DecoderFeed(d, reinterpret_cast<const uint8_t*>(c.terminal.data()), c.terminal.size(), 0, TerminalKey,
                      nullptr);
    term::DecoderExpire(d, term::kEscapeTimeoutMs, TerminalKey, nullptr);
    return MachineOutcome();
}

std::string Hex(uint8_t character, uint8_t scan) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X/%02X", character, scan);
    return text;
}

const char* const kEsc = "\x1b";

std::vector<Case> Cases() {
    std::vector<Case> cases = {
        {"a", 0x04, U'a', kPlain, "a", "61/1E"},
        {"Shift A", 0x04, U'A', kShift, "A", "41/1E"},
        {"space", 0x2C, U' ', kPlain, " ", "20/39"},
        {"Alt space is a space", 0x2C, U' ', kAlt, "\x1b ", "20/39"},
        {"Ctrl space", 0x2C, 0, kCtrl, "", "20/39"},
        {"Enter", 0x28, 0, kPlain, "\r", "0D/1C"},
        {"Esc", 0x29, 0, kPlain, "\x1b", "1B/01"},
        {"Backspace", 0x2A, 0, kPlain, "\x7f", "08/0E"},
        {"Tab", 0x2B, 0, kPlain, "\t", "09/0F"},
        {"Shift Tab", 0x2B, 0, kShift, "\x1b[Z", "00/0F"},
        {"Ctrl Tab", 0x2B, 0, kCtrl, "", "00/94"},
        {"Alt Tab", 0x2B, 0, kAlt, "\x1b\t", "00/A5"},
        {"Ctrl Enter", 0x28, 0, kCtrl, "", "0A/1C"},
        {"Alt Enter", 0x28, 0, kAlt, "\x1b\r", "00/1C"},
        {"Ctrl Backspace", 0x2A, 0, kCtrl, "", "7F/0E"},
        {"Alt Backspace", 0x2A, 0, kAlt, "\x1b\x7f", "00/0E"},
        {"Ctrl Esc", 0x29, 0, kCtrl, "", "1B/01"},
        {"Alt Esc", 0x29, 0, kAlt, "", "00/01"},
        {"Ctrl 2 types NUL", 0x1F, 0, kCtrl, std::string(1, '\0'), "00/03"},
        {"Ctrl 6", 0x23, 0, kCtrl, "\x1e", "1E/07"},
        {"Ctrl minus", 0x2D, 0, kCtrl, "\x1f", "1F/0C"},
        {"Ctrl 1 types nothing", 0x1E, 0, kCtrl, "", ""},
        {"Ctrl semicolon types nothing", 0x33, 0, kCtrl, "", ""},
        {"Ctrl left bracket", 0x2F, 0, kCtrl, "", "1B/1A"},
        {"Ctrl right bracket", 0x30, 0, kCtrl, "\x1d", "1D/1B"},
        {"Ctrl backslash", 0x31, 0, kCtrl, "\x1c", "1C/2B"},
        {"Shift alone", 0xE1, 0, kShift, "", ""},
        // Ctrl-C and Ctrl-Break: the break, no keystroke.
        {"Ctrl C", 0x06, 0, kCtrl, "\x03", "break"},
        {"Ctrl Break", 0x48, 0, kCtrl, "", "break"},
        {"Ctrl Scroll Lock is Break too", 0x47, 0, kCtrl, "", "break"},
        {"Alt C is no break", 0x06, 0, kAlt, "\x1b" "c", "00/2E"},
        // The keypad.
        {"keypad 1 with Num Lock", 0x59, U'1', kNumLock, "", "31/4F"},
        {"keypad 1 without: End", 0x59, 0, kPlain, "", "00/4F"},
        {"keypad 1 Shift with Num Lock: End", 0x59, 0, kShift | kNumLock, "", "00/4F"},
        {"keypad 5 without Num Lock", 0x5D, 0, kPlain, "", "00/4C"},
        {"Ctrl keypad 7", 0x5F, 0, kCtrl, "", "00/77"},
        {"Ctrl keypad 5", 0x5D, 0, kCtrl, "", "00/8F"},
        {"keypad point without Num Lock: Del", 0x63, 0, kPlain, "", "00/53"},
        {"keypad Enter", 0x58, 0, kPlain, "", "0D/1C"},
        {"Ctrl keypad Enter", 0x58, 0, kCtrl, "", "0A/1C"},
        {"Alt keypad Enter", 0x58, 0, kAlt, "", "00/A6"},
        {"keypad slash", 0x54, U'/', kPlain, "", "2F/35"},
        {"Ctrl keypad slash", 0x54, 0, kCtrl, "", "00/95"},
        {"Alt keypad minus", 0x56, 0, kAlt, "", "00/4A"},
        {"Ctrl keypad plus", 0x57, 0, kCtrl, "", "00/90"},
        {"Ctrl keypad star", 0x55, 0, kCtrl, "", "00/96"},
        {"Ctrl Print Screen", 0x46, 0, kCtrl, "", "00/72"},
        // AltGr types the layout's characters (a German layout here).
        {"AltGr Q at sign", 0x14, U'@', kAltGr, "", "40/10"},
        {"AltGr 7 brace", 0x24, U'{', kAltGr, "", "7B/08"},
        {"AltGr 2 superscript two", 0x1F, U'\u00B2', kAltGr, "", "FD/03"},
        {"AltGr E euro is refused", 0x08, U'\u20AC', kAltGr, "", "FF/00"},
        {"a dead key types nothing yet", 0x2E, 0, kPlain, "", ""},
        {"e acute from its own key", 0x1F, U'\u00E9', kPlain, "", "82/03"},
        // Text without a key: typed by its code (scan code 0), or refused.
        {"no key e acute", host::kNoKey, U'\u00E9', kPlain, "\xc3\xa9", "82/00"},
        {"no key light shade", host::kNoKey, U'\u2591', kPlain, "\xe2\x96\x91", "B0/00"},
        {"no key CJK is refused", host::kNoKey, U'\u4E2D', kPlain, "\xe4\xb8\xad", "FF/00"},
        {"no key emoji is refused", host::kNoKey, U'\U0001F600', kPlain, "\xf0\x9f\x98\x80", "FF/00"},
        {"no key nothing", host::kNoKey, 0, kPlain, "", ""},
    };
    // Alt with every letter: character 0 and the key's make code; Ctrl with
    // every letter: its control code (a terminal's Ctrl-H, I, M are
    // Backspace, Tab, Enter, its Ctrl-C the break).
    const char* kLetterMakes = "\x1E\x30\x2E\x20\x12\x21\x22\x23\x17\x24\x25\x26\x32\x31\x18\x19\x10\x13\x1F\x14\x16"
                               "\x2F\x11\x2D\x15\x2C";
    for (int i = 0; i < 26; ++i) {
        auto make = static_cast<uint8_t>(kLetterMakes[i]);
        auto usage = static_cast<uint16_t>(0x04 + i);
        std::string letter(1, static_cast<char>('a' + i));
        cases.push_back({"Alt " + letter, usage, 0, kAlt, kEsc + letter, Hex(0, make)});
        cases.push_back({"Alt Shift " + letter, usage, 0, kAlt | kShift, kEsc + std::string(1, static_cast<char>('A' + i)),
                         Hex(0, make)});
        if (letter == "c") continue;
        std::string ctrlBytes(1, static_cast<char>(i + 1));
        if (letter == "h" || letter == "i" || letter == "m") ctrlBytes.clear();
        cases.push_back({"Ctrl " + letter, usage, 0, kCtrl, ctrlBytes, Hex(static_cast<uint8_t>(i + 1), make)});
    }
    // Alt with the top row: codes 0x78-0x83 of their own.
    const char* kTopRow = "1234567890-=";
    const uint16_t kTopRowUsages[] = {0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x2D, 0x2E};
    for (int i = 0; i < 12; ++i) {
        std::string key(1, kTopRow[i]);
        std::string name = i == 10 ? "minus" : i == 11 ? "equals" : key;
        cases.push_back({"Alt " + name, kTopRowUsages[i], 0, kAlt, kEsc + key, Hex(0, static_cast<uint8_t>(0x78 + i))});
    }
    // Alt with the other punctuation: character 0 and the key's make code.
    struct Punctuation {
        const char* name;
        char key;
        uint16_t usage;
        uint8_t make;
    };
    const Punctuation kPunctuation[] = {
        {"left bracket", '[', 0x2F, 0x1A}, {"right bracket", ']', 0x30, 0x1B}, {"backslash", '\\', 0x31, 0x2B},
        {"semicolon", ';', 0x33, 0x27},    {"apostrophe", '\'', 0x34, 0x28},   {"grave", '`', 0x35, 0x29},
        {"comma", ',', 0x36, 0x33},        {"period", '.', 0x37, 0x34},        {"slash", '/', 0x38, 0x35}};
    for (const Punctuation& p : kPunctuation) {
        std::string key(1, p.key);
        cases.push_back({std::string("Alt ") + p.name, p.usage, 0, kAlt, kEsc + key,
                         Hex(0, p.make)});
    }
    // The editing keys alone, with Ctrl and with Alt (xterm's CSI n;5 and n;3).
    struct Editing {
        const char* name;
        uint16_t usage;
        const char* xterm;  // the sequence, "%d" where the modifier goes
        uint8_t plain, ctrl, alt;
    };
    const Editing kEditing[] = {
        {"Ins", 0x49, "\x1b[2;%d~", 0x52, 0x92, 0xA2},   {"Home", 0x4A, "\x1b[1;%dH", 0x47, 0x77, 0x97},
        {"PgUp", 0x4B, "\x1b[5;%d~", 0x49, 0x84, 0x99},  {"Del", 0x4C, "\x1b[3;%d~", 0x53, 0x93, 0xA3},
        {"End", 0x4D, "\x1b[1;%dF", 0x4F, 0x75, 0x9F},   {"PgDn", 0x4E, "\x1b[6;%d~", 0x51, 0x76, 0xA1},
        {"Right", 0x4F, "\x1b[1;%dC", 0x4D, 0x74, 0x9D}, {"Left", 0x50, "\x1b[1;%dD", 0x4B, 0x73, 0x9B},
        {"Down", 0x51, "\x1b[1;%dB", 0x50, 0x91, 0xA0},  {"Up", 0x52, "\x1b[1;%dA", 0x48, 0x8D, 0x98},
    };
    char seq[16];
    for (const Editing& k : kEditing) {
        std::snprintf(seq, sizeof seq, k.xterm, 1);
        cases.push_back({k.name, k.usage, 0, kPlain, seq, Hex(0, k.plain)});
        std::snprintf(seq, sizeof seq, k.xterm, 2);
        cases.push_back({std::string("Shift ") + k.name, k.usage, 0, kShift, seq, Hex(0, k.plain)});
        std::snprintf(seq, sizeof seq, k.xterm, 5);
        cases.push_back({std::string("Ctrl ") + k.name, k.usage, 0, kCtrl, seq, Hex(0, k.ctrl)});
        std::snprintf(seq, sizeof seq, k.xterm, 3);
        cases.push_back({std::string("Alt ") + k.name, k.usage, 0, kAlt, seq, Hex(0, k.alt)});
    }
    // F1-F12 alone, with Shift, Ctrl, Alt.
    const char* kFunctionXterm[] = {"\x1b[1;%dP", "\x1b[1;%dQ", "\x1b[1;%dR", "\x1b[1;%dS", "\x1b[15;%d~", "\x1b[17;%d~",
                                    "\x1b[18;%d~", "\x1b[19;%d~", "\x1b[20;%d~", "\x1b[21;%d~", "\x1b[23;%d~", "\x1b[24;%d~"};
    for (int i = 0; i < 12; ++i) {
        auto usage = static_cast<uint16_t>(0x3A + i);
        std::string name = "F" + std::to_string(i + 1);
        bool high = i >= 10;  // F11, F12: the enhanced keyboard's own codes
        auto code = [&](int column) {  // 0 plain, 1 Shift, 2 Ctrl, 3 Alt
            if (high) return static_cast<uint8_t>(0x85 + (i - 10) + 2 * column);
            const uint8_t first[] = {0x3B, 0x54, 0x5E, 0x68};
            return static_cast<uint8_t>(first[column] + i);
        };
        const int xtermMods[] = {1, 2, 5, 3};
        const char* prefixes[] = {"", "Shift ", "Ctrl ", "Alt "};
        const int heldOf[] = {kPlain, kShift, kCtrl, kAlt};
        for (int column = 0; column < 4; ++column) {
            std::snprintf(seq, sizeof seq, kFunctionXterm[i], xtermMods[column]);
            cases.push_back({prefixes[column] + name, usage, 0, heldOf[column], seq, Hex(0, code(column))});
        }
    }
    return cases;
}

class HostKeys : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        test::PowerOnTestMachine();
        host::KeysReset();
        host::ClearPaste();
    }
};

TEST_P(HostKeys, WindowPageAndTerminalGiveTheBiosKeystroke) {
    const Case& c = GetParam();
    EXPECT_EQ(ThroughWindow(c), c.expected) << "window";
    EXPECT_EQ(ThroughPage(c), c.expected) << "page";
    if (!c.terminal.empty()) {
        EXPECT_EQ(ThroughTerminal(c), c.expected) << "terminal";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HostKeys, testing::ValuesIn(Cases()), [](const testing::TestParamInfo<Case>& p) {
    std::string name;
    for (char ch : p.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

struct HostKeysState : testing::Test {
    void SetUp() override {
        test::PowerOnTestMachine();
        host::KeysReset();
        host::ClearPaste();
    }
};

host::KeyEvent Key(bool down, uint16_t usage, int bits = 0) {
    host::KeyEvent e;
    e.down = down;
    e.usage = usage;
    e.mods = host::ModifiersFromBits(bits);
    return e;
}

// Alt held while keypad digits go down and up: the code they make is typed
// when Alt comes up (modulo 256), with scan code 0; another key between
// ends it; code 0 types nothing.
TEST_F(HostKeysState, AltAndKeypadDigitsTypeTheirCodeWhenAltComesUp) {
    struct Sequence {
        const char* name;
        std::vector<uint16_t> digits;  // keypad usages pressed and released under Alt
        bool otherKeyBetween;
        std::string expected;
    };
    const uint16_t kp1 = 0x59, kp3 = 0x5B, kp0 = 0x62, kp2 = 0x5A, kp5 = 0x5D;
    const Sequence sequences[] = {
        {"130 is e acute", {kp1, kp3, kp0}, false, "82/00"},
        {"386 wraps to 130", {kp3, 0x60 /* 8 */, 0x5E /* 6 */}, false, "82/00"},
        {"65 is A", {0x5E, kp5}, false, "41/00"},
        {"0 types nothing", {kp0}, false, ""},
        {"another key ends the code", {kp2}, true, "00/1E"},
    };
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.name);
        host::TakeKey(Key(true, host::kUsageLeftAlt, host::kModAlt));
        for (uint16_t d : s.digits) {
            host::TakeKey(Key(true, d, host::kModAlt | host::kModNumLock));
            host::TakeKey(Key(false, d, host::kModAlt | host::kModNumLock));
        }
        if (s.otherKeyBetween) PressAndRelease(Key(true, 0x04, host::kModAlt));  // Alt+A
        host::TakeKey(Key(false, host::kUsageLeftAlt));
        EXPECT_EQ(MachineOutcome(), s.expected);
    }
}

// Port 0x60 sees text without a key as Alt going down and up; a key's own
// make and break codes otherwise.
TEST_F(HostKeysState, Port60SeesTheKeysCodes) {
    host::KeyEvent text;
    text.usage = host::kNoKey;
    text.text = U'\u00E9';
    host::TakeKey(text);
    EXPECT_EQ(PortRead(0x60), 0x38);
    EXPECT_EQ(PortRead(0x60), 0xB8);
    host::TakeKey(Key(true, host::kUsageLeft));
    EXPECT_EQ(PortRead(0x60), 0x4B);
    host::TakeKey(Key(false, host::kUsageLeft));
    EXPECT_EQ(PortRead(0x60), 0xCB);
}

}  // namespace

namespace {

// A paste's text as the keys it types: line ends (CR, LF, CR LF) are one
// Enter each, other control characters none, a character code page 437
// lacks (or bytes that are no UTF-8) the refused code; the queue feeds the
// BIOS buffer as it empties, and Ctrl-Break drops what still waits.
TEST_F(HostKeysState, APasteTypesItsCharactersAsKeys) {
    struct PasteCase {
        const char* name;
        std::string text;
        std::string keys;
    };
    const PasteCase cases[] = {
        {"letters and shifted", "aB!", "61/1E 42/30 21/02"},
        {"line ends", "a\r\nb\nc\rd", "61/1E 0D/1C 62/30 0D/1C 63/2E 0D/1C 64/20"},
        {"tab and other controls", "a\tb\x1b\x01" "c", "61/1E 09/0F 62/30 63/2E"},
        {"code page 437 and not", "\xc3\xa9\xe2\x82\xac", "82/00 FF/00"},
        {"broken UTF-8", "\xc3(", "FF/00 28/0A"},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        host::PasteText(c.text.data(), c.text.size());
        host::FeedQueuedKeys();
        EXPECT_EQ(MachineOutcome(), c.keys);
        EXPECT_FALSE(host::KeysQueued());
    }
}

TEST_F(HostKeysState, ALongPasteWaitsForRoomAndCtrlBreakDropsTheRest) {
    std::string text(40, 'q');
    host::PasteText(text.data(), text.size());
    host::FeedQueuedKeys();
    EXPECT_EQ(pc::KeyBufferRoom(), 0);
    EXPECT_TRUE(host::KeysQueued());
    while (!pc::KeyBufferEmpty()) pc::KeyBufferTake();
    host::FeedQueuedKeys();  // the buffer found empty: the next fifteen
    EXPECT_EQ(pc::KeyBufferRoom(), 0);
    PressAndRelease(Key(true, host::kUsageC, host::kModCtrl));
    EXPECT_FALSE(host::KeysQueued());
    EXPECT_TRUE(pc::TakeCtrlBreak());
}

}  // namespace
