// The program's line editor fed through the host's keys, in each front-end's
// event shape: the BIOS's Ctrl and Alt codes reach the editor, which folds
// some of them into its editing keys as a PC's would (Ctrl+Left 0x73 acts
// as Del 0x53, Ctrl+F10 0x67 as Home 0x47, Alt+F4 0x6B as Left 0x4B) and
// refuses the others with a beep; a paste fills the field as typed keys.
#include <gtest/gtest.h>

#include <SDL2/SDL_keyboard.h>

#include <cctype>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "frontends/terminal/key_decoder.h"
#include "frontends/window/pc_keys.h"
#include "host/keys.h"
#include "host/paste.h"
#include "input/line_editor.h"
#include "platform/console.h"
#include "tests/test_machine.h"

namespace {

// Selects the route Deliver takes: Window turns SDL scancodes and KMOD bits into a key event, Page
// uses the usage and the host's own modifier bits, and Terminal sends raw bytes through the
// decoder.
enum class Shape { Window, Page, Terminal };

// Bits that combine with |. Deliver translates them for Window and Page; Terminal ignores them,
// because its byte sequences already carry the modifiers.
enum Held : int { kPlain = 0, kShift = 1, kCtrl = 2, kAlt = 4 };

// One user action for all shapes. A non-null paste overrides the key fields; without one, terminal
// must not be null, since Deliver builds a std::string from it.
struct Step {
    uint16_t usage;
    char32_t text;
    int held;
    const char* terminal;  // what a terminal sends for it
    const char* paste = nullptr;  // instead of a key: a paste of this text
};

struct Scheduled {
    Shape shape;
    Step step;
};
// A deque, because push_back leaves the addresses of earlier elements valid; a vector could move
// them while scheduled events still point there.
std::deque<Scheduled> runs;  // storage the scheduled steps point into

void PressAndRelease(host::KeyEvent e) {
    host::TakeKey(e);
    e.down = false;
    host::TakeKey(e);
}

// The decoder's callback: a key becomes a press and a release, so no key stays down between steps.
void TerminalKey(const term::TerminalInput& input, void*) {
    if (input.kind == term::TerminalInput::Kind::Key) PressAndRelease(input.press);
    else host::PasteText(input.paste, input.pasteSize);
}

void Deliver(void* context) {
    const Scheduled& r = *static_cast<const Scheduled*>(context);
    if (r.step.paste && r.shape != Shape::Terminal) {
        host::PasteText(r.step.paste, std::strlen(r.step.paste));
        return;
    }
    if (r.shape == Shape::Terminal) {
        // A terminal's paste arrives between the bracketed-paste markers, so the decoder can tell
        // it from typing.
        std::string bytes = r.step.paste ? std::string("\x1b[200~") + r.step.paste + "\x1b[201~" : r.step.terminal;
        term::KeyDecoder d;
        term::DecoderFeed(d, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, TerminalKey, nullptr);
        // The bytes were fed at time 0; moving to the timeout settles an escape sequence still
        // pending before the local decoder is gone.
        term::DecoderExpire(d, term::kEscapeTimeoutMs, TerminalKey, nullptr);
        return;
    }
    host::KeyEvent e;
    e.text = r.step.text;
    if (r.shape == Shape::Window) {
        uint16_t mod = 0;
        if (r.step.held & kShift) mod |= KMOD_LSHIFT;
        if (r.step.held & kCtrl) mod |= KMOD_LCTRL;
        if (r.step.held & kAlt) mod |= KMOD_LALT;
        e.usage = window::UsageOf(static_cast<SDL_Scancode>(r.step.usage));
        e.mods = window::ModifiersOf(mod);
    } else {
        e.usage = r.step.usage;
        e.mods = host::ModifiersFromBits((r.step.held & kShift ? host::kModShift : 0) |
                                         (r.step.held & kCtrl ? host::kModCtrl : 0) |
                                         (r.step.held & kAlt ? host::kModAlt : 0));
    }
    PressAndRelease(e);
}

Step Char(char c) {
    host::KeyEvent k;
    host::KeyOfCharacter(static_cast<unsigned char>(c), k);
    // Step keeps only a pointer, so the bytes need static storage; the deque never moves its
    // strings, whose short contents may lie inside the objects themselves.
    static std::deque<std::string> bytes;
    bytes.emplace_back(1, c);
    return Step{k.usage, static_cast<char32_t>(c), k.mods.shift ? kShift : kPlain, bytes.back().c_str()};
}

const Step kEnter{host::kUsageEnter, 0, kPlain, "\r"};
const Step kHome{host::kUsageHome, 0, kPlain, "\x1b[H"};
const Step kEnd{host::kUsageEnd, 0, kPlain, "\x1b[F"};
const Step kCtrlLeft{host::kUsageLeft, 0, kCtrl, "\x1b[1;5D"};
const Step kCtrlF10{host::kUsageF10, 0, kCtrl, "\x1b[21;5~"};
// Function-key usages are consecutive, so F1 + 3 is F4. In the xterm sequences the modifier is 5
// for Ctrl and 3 for Alt.
const Step kAltF4{static_cast<uint16_t>(host::kUsageF1 + 3), 0, kAlt, "\x1b[1;3S"};
const Step kAltMinus{host::kUsageMinus, 0, kAlt, "\x1b-"};
const Step kAltPeriod{host::kUsagePeriod, 0, kAlt, "\x1b."};
const Step kEmoji{host::kNoKey, U'\U0001F600', kPlain, "\xf0\x9f\x98\x80"};

struct EditCase {
    const char* name;
    std::vector<Step> steps;
    uint8_t maxLength;
    std::string result;
    int beeps;
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

std::vector<Step> Text(const char* s) {
    std::vector<Step> steps;
    for (; *s; ++s) steps.push_back(Char(*s));
    return steps;
}

std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<EditCase> Cases() {
    // CR LF counts as one Enter, which ends the edit after "pasted text" and leaves "left over"
    // waiting in the queue.
    Step paste{host::kNoKey, 0, kPlain, nullptr, "pasted text\r\nleft over"};
    Step longPaste{host::kNoKey, 0, kPlain, nullptr, "0123456789abcdef"};
    // The first case runs: abc, Del at the end removes nothing, X gives abcX, Home twice and Y
    // give YabcX, End then Left and Z give YabcZX.
    return {
        {"Ctrl and Alt with editing and function keys",
         Join({Text("abc"), {kCtrlLeft}, Text("X"), {kHome, kCtrlF10}, Text("Y"), {kEnd, kAltF4}, Text("Z"), {kEnter}}),
         20, "YabcZX", 0},
        {"Alt with punctuation is refused", Join({Text("a"), {kAltMinus, kAltPeriod}, Text("b"), {kEnter}}), 20, "ab", 2},
        {"an emoji is refused", Join({Text("a"), {kEmoji}, Text("b"), {kEnter}}), 20, "ab", 1},
        {"a paste fills the field up to its Enter", {paste}, 20, "pasted text", 0},
        {"a paste past the field's end is dropped", Join({{longPaste}, Text("!"), {kEnter}}), 10, "0123456789", 0},
    };
}

class HostEditor : public testing::TestWithParam<EditCase> {};

TEST_P(HostEditor, EveryFrontEndsShapeEditsTheSame) {
    const EditCase& c = GetParam();
    for (Shape shape : {Shape::Window, Shape::Page, Shape::Terminal}) {
        SCOPED_TRACE(shape == Shape::Window ? "window" : shape == Shape::Page ? "page" : "terminal");
        test::PowerOnTestMachine();
        // Key and paste state lives outside the loop, so each shape starts by clearing it.
        host::KeysReset();
        host::ClearPaste();
        host::AttachKeys();
        runs.clear();
        pc::Ticks at = pc::Now();
        for (const Step& s : c.steps) {
            at += test::kKeyStep;
            runs.push_back(Scheduled{shape, s});
            // Everything is scheduled before EditField is called, as that call returns only once
            // an Enter arrives; each case's steps therefore have to supply one.
            pc::ScheduleInput(at, Deliver, &runs.back());
        }
        CountedString result;
        EditField(result, CountedString{}, PrintableAscii, c.maxLength, 10, 10, 0x1F, 0x17, ' ', 0, 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(result.chars), result.length), c.result);
        EXPECT_EQ(test::BeepCount(), c.beeps);
        EXPECT_FALSE(host::KeysQueued()) << "the rest of the paste is taken by the flush";
        // Empty hooks replace the installed ones, so none carry over into the next shape or test.
        pc::SetHostHooks(pc::HostHooks{});
    }
}

// Test names may hold only letters, digits and underscores, so other characters become '_'. The
// cast matters because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Keys, HostEditor, testing::ValuesIn(Cases()), [](const testing::TestParamInfo<EditCase>& p) {
    std::string name;
    for (const char* ch = p.param.name; *ch; ++ch) name += std::isalnum(static_cast<unsigned char>(*ch)) ? *ch : '_';
    return name;
});

}  // namespace
