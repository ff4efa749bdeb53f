// Key decoding: terminal byte sequences to PC keystrokes and make bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "frontends/terminal/key_decoder.h"
#include "host/bios_keys.h"
#include "host/pc_keys.h"

namespace {

// Each decoded key as the BIOS keystroke it makes and the key's make bytes:
// "61/1E [1E]" (character/scan [make bytes], none for text without a key),
// "break [2E]", "refused []", "none [2A]"; a paste as "paste <text>".
void Record(const term::TerminalInput& input, void* context) {
    auto* out = static_cast<std::vector<std::string>*>(context);
    if (input.kind == term::TerminalInput::Kind::Paste) {
        out->push_back("paste " + std::string(input.paste, input.pasteSize));
        return;
    }
    const host::KeyEvent& k = input.press;
    host::BiosKeystroke b = host::KeystrokeOf(k.usage, k.text, k.mods);
    host::PcKey key = host::PcKeyOf(k.usage);
    std::string make = "[";
    for (int i = 0; i < key.length; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, i ? " %02X" : "%02X", key.make[i]);
        make += byte;
    }
    make += "]";
    char text[40];
    switch (b.kind) {
        case host::BiosKeystroke::Kind::Stroke:
            std::snprintf(text, sizeof text, "%02X/%02X ", b.stroke.character, b.stroke.scanCode);
            out->push_back(text + make);
            break;
        case host::BiosKeystroke::Kind::CtrlBreak: out->push_back("break " + make); break;
        case host::BiosKeystroke::Kind::Refused: out->push_back("refused " + make); break;
        default: out->push_back("none " + make); break;
    }
}

std::vector<std::string> Decode(const std::string& bytes, uint64_t now = 0) {
    term::KeyDecoder d;
    std::vector<std::string> keys;
    term::DecoderFeed(d, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), now, Record, &keys);
    // Whatever is left unfinished is settled by the timeout.
    term::DecoderExpire(d, now + term::kEscapeTimeoutMs, Record, &keys);
    return keys;
}

struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> keys;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string kUp = "00/48 [E0 48]", kDown = "00/50 [E0 50]", kLeft = "00/4B [E0 4B]",
                  kRight = "00/4D [E0 4D]", kHome = "00/47 [E0 47]", kEnd = "00/4F [E0 4F]",
                  kIns = "00/52 [E0 52]", kDel = "00/53 [E0 53]", kPgUp = "00/49 [E0 49]",
                  kPgDn = "00/51 [E0 51]", kF1 = "00/3B [3B]", kF4 = "00/3E [3E]", kF5 = "00/3F [3F]",
                  kF6 = "00/40 [40]", kF10 = "00/44 [44]", kEsc = "1B/01 [01]";

const Case kCases[] = {
    // Typed characters with their keys' scan codes.
    {"lower a", "a", {"61/1E [1E]"}},
    {"upper A shares the key", "A", {"41/1E [1E]"}},
    {"digits and shifted digits", "1!0)", {"31/02 [02]", "21/02 [02]", "30/0B [0B]", "29/0B [0B]"}},
    {"punctuation", " ,./;'[]\\`-=", {"20/39 [39]", "2C/33 [33]", "2E/34 [34]", "2F/35 [35]", "3B/27 [27]",
                                      "27/28 [28]", "5B/1A [1A]", "5D/1B [1B]", "5C/2B [2B]", "60/29 [29]",
                                      "2D/0C [0C]", "3D/0D [0D]"}},
    {"letters z m q p", "zmqp", {"7A/2C [2C]", "6D/32 [32]", "71/10 [10]", "70/19 [19]"}},
    {"tilde", "~", {"7E/29 [29]"}},
    // Control keys.
    {"Enter", "\r", {"0D/1C [1C]"}},
    {"Backspace as DEL", "\x7f", {"08/0E [0E]"}},
    {"Backspace as BS", "\b", {"08/0E [0E]"}},
    {"Tab", "\t", {"09/0F [0F]"}},
    {"Ctrl-Y", "\x19", {"19/15 [15]"}},
    {"Ctrl-A", "\x01", {"01/1E [1E]"}},
    {"Ctrl-J (line feed)", "\n", {"0A/24 [24]"}},
    {"Ctrl-space", std::string(1, '\0'), {"00/03 [03]"}},
    {"Ctrl-C is Ctrl-Break", "\x03", {"break [2E]"}},
    {"Esc alone after the timeout", "\x1b", {kEsc}},
    {"Esc Esc", "\x1b\x1b", {kEsc, kEsc}},
    {"Esc then Ctrl-C", "\x1b\x03", {kEsc, "break [2E]"}},
    {"Esc then UTF-8", "\x1b\xc3\xa9", {kEsc, "82/00 []"}},
    // Alt: Esc and a key within the timeout. Character 0, the key's scan
    // code (the top row's Alt codes 0x78-0x83); Alt goes down, then the key.
    {"Alt+b", "\x1b" "b", {"00/30 [30]"}},
    {"Alt+B (with Shift)", "\x1b" "B", {"00/30 [30]"}},
    {"Alt+x then x", "\x1bxx", {"00/2D [2D]", "78/2D [2D]"}},
    {"Alt+1 Alt+0 Alt+- Alt+=", "\x1b" "1\x1b" "0\x1b-\x1b=",
     {"00/78 [02]", "00/81 [0B]", "00/82 [0C]", "00/83 [0D]"}},
    {"Alt+! is Alt with the 1 key", "\x1b!", {"00/78 [02]"}},
    {"Alt+Space is a space, Alt+;", "\x1b \x1b;", {"20/39 [39]", "00/27 [27]"}},
    {"Alt+Enter Alt+Backspace Alt+Tab", "\x1b\r\x1b\x7f\x1b\t",
     {"00/1C [1C]", "00/0E [0E]", "00/A5 [0F]"}},
    {"Esc then an arrow", "\x1b\x1b[A", {kEsc, kUp}},
    // xterm.
    {"xterm arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {kUp, kDown, kRight, kLeft}},
    {"xterm application arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {kUp, kDown, kRight, kLeft}},
    {"xterm Home End", "\x1b[H\x1b[F\x1bOH\x1bOF", {kHome, kEnd, kHome, kEnd}},
    {"xterm editing keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {kIns, kDel, kPgUp, kPgDn}},
    {"xterm modified keys", "\x1b[1;5A\x1b[1;2H\x1b[3;5~\x1b[1;2P",
     {"00/8D [E0 48]", kHome, "00/93 [E0 53]", "00/54 [3B]"}},
    {"xterm Ctrl+Left Ctrl+Right Ctrl+Home Ctrl+End", "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F",
     {"00/73 [E0 4B]", "00/74 [E0 4D]", "00/77 [E0 47]", "00/75 [E0 4F]"}},
    {"xterm Ctrl+F10 Alt+F4 Shift+F12", "\x1b[21;5~\x1b[1;3S\x1b[24;2~", {"00/67 [44]", "00/6B [3E]", "00/88 [58]"}},
    {"xterm Alt+Up is Alt's own code", "\x1b[1;3A", {"00/98 [E0 48]"}},
    {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {kF1, "00/3C [3C]", "00/3D [3D]", kF4}},
    {"xterm F5 F6 F10", "\x1b[15~\x1b[17~\x1b[21~", {kF5, kF6, kF10}},
    // VT220.
    {"VT220 Find and Select", "\x1b[1~\x1b[4~", {kHome, kEnd}},
    {"VT220 F1-F5", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {kF1, "00/3C [3C]", "00/3D [3D]", kF4, kF5}},
    // rxvt.
    {"rxvt Home End", "\x1b[7~\x1b[8~", {kHome, kEnd}},
    {"rxvt F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
     {kF6, "00/41 [41]", "00/42 [42]", "00/43 [43]", kF10}},
    {"rxvt shifted and ctrl keys", "\x1b[3$\x1b[5^\x1b[2@", {kDel, "00/84 [E0 49]", "00/92 [E0 52]"}},
    {"rxvt modified arrows", "\x1b[a\x1b[b\x1bOc\x1bOd", {kUp, kDown, "00/74 [E0 4D]", "00/73 [E0 4B]"}},
    // Linux console.
    {"Linux F1 F5", "\x1b[[A\x1b[[E", {kF1, kF5}},
    // Swallowed whole.
    {"unknown final", "\x1b[1;2Xz", {"7A/2C [2C]"}},
    {"private reply", "\x1b[?1;2c", {}},
    {"F11 F12", "\x1b[23~\x1b[24~", {"00/85 [57]", "00/86 [58]"}},
    {"Ctrl with \\ ] 6 -", "\x1c\x1d\x1e\x1f", {"1C/2B [2B]", "1D/1B [1B]", "1E/07 [07]", "1F/0C [0C]"}},
    // Bracketed paste: the text whole, whatever it holds.
    {"bracketed paste", "\x1b[200~ab\r\x1b[A\x1b[201~x", {"paste ab\r\x1b[A", "78/2D [2D]"}},
    {"paste with a near end marker", "\x1b[200~\x1b[20x\x1b[201\x1b[201~", {"paste \x1b[20x\x1b[201"}},
    {"unknown tilde number", "\x1b[99~", {}},
    {"intermediate byte", "\x1b[1 q", {}},
    {"overlong parameters", "\x1b[" + std::string(40, '1') + "~a", {"61/1E [1E]"}},
    {"unknown SS3", "\x1bOZ", {}},
    {"broken off by Enter", "\x1b[1\r", {"0D/1C [1C]"}},
    {"cut short at the end", "\x1b[1;", {}},
    {"mixed with text", "ab\x1b[Ac", {"61/1E [1E]", "62/30 [30]", kUp, "63/2E [2E]"}},
    // UTF-8: code page 437 codes, typed as Alt and the keypad (scan code 0).
    {"e acute", "\xc3\xa9", {"82/00 []"}},
    {"u umlaut and sharp s", "\xc3\xbc\xc3\x9f", {"81/00 []", "E1/00 []"}},
    {"light shade", "\xe2\x96\x91", {"B0/00 []"}},
    {"no-break space", "\xc2\xa0", {"FF/00 []"}},
    {"euro sign is refused", "\xe2\x82\xac", {"refused []"}},
    {"emoji is refused", "\xf0\x9f\x98\x80", {"refused []"}},
    {"smiley is a control code: refused", "\xe2\x98\xba", {"refused []"}},
    {"left arrow glyph is not Esc", "\xe2\x86\x90", {"refused []"}},
    {"overlong slash", "\xe0\x80\xaf", {"refused []"}},
    {"surrogate", "\xed\xa0\x80", {"refused []"}},
    {"stray continuation", "\xa9", {"refused []"}},
    {"cut short by ASCII", "\xc3x", {"refused []", "78/2D [2D]"}},
    {"cut short at the end of input", "\xe2\x96", {"refused []"}},
};

class KeyDecoding : public testing::TestWithParam<Case> {};

TEST_P(KeyDecoding, GivesTheKeystrokes) {
    const Case& c = GetParam();
    EXPECT_EQ(Decode(c.bytes), c.keys);
}

INSTANTIATE_TEST_SUITE_P(Table, KeyDecoding, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                             std::string name;
                             for (const char* p = param.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

struct Timed {
    term::KeyDecoder decoder;
    std::vector<std::string> keys;
    void Feed(const std::string& bytes, uint64_t now) {
        term::DecoderFeed(decoder, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), now, Record,
                          &keys);
    }
    bool Expire(uint64_t now) { return term::DecoderExpire(decoder, now, Record, &keys); }
};

TEST(KeyDecoderTimeout, LoneEscWaitsForItsDeadline) {
    Timed t;
    t.Feed("\x1b", 1000);
    EXPECT_TRUE(t.keys.empty());
    EXPECT_EQ(term::DecoderDeadline(t.decoder), 1000 + term::kEscapeTimeoutMs);
    EXPECT_FALSE(t.Expire(1000 + term::kEscapeTimeoutMs - 1));
    EXPECT_TRUE(t.keys.empty());
    EXPECT_TRUE(t.Expire(1000 + term::kEscapeTimeoutMs));
    EXPECT_EQ(t.keys, std::vector<std::string>{kEsc});
    EXPECT_EQ(term::DecoderDeadline(t.decoder), UINT64_MAX);
}

TEST(KeyDecoderTimeout, SequenceSplitAcrossReadsInTime) {
    Timed t;
    t.Feed("\x1b", 0);
    t.Feed("[", 20);
    EXPECT_EQ(term::DecoderDeadline(t.decoder), 20 + term::kEscapeTimeoutMs);  // counted from the last byte
    t.Feed("A", 40);
    EXPECT_EQ(t.keys, std::vector<std::string>{kUp});
}

TEST(KeyDecoderTimeout, LateBytesStartAfresh) {
    Timed t;
    t.Feed("\x1b", 0);
    t.Feed("x", 200);  // nobody expired the Esc in between
    EXPECT_EQ(t.keys, (std::vector<std::string>{kEsc, "78/2D [2D]"}));

    Timed cut;
    cut.Feed("\x1b[1", 0);
    EXPECT_FALSE(cut.Expire(100));  // an unfinished sequence is swallowed
    cut.Feed("A", 110);
    EXPECT_EQ(cut.keys, std::vector<std::string>{"41/1E [1E]"});
}

// Alt+[ and Alt+Shift+O are ESC [ and ESC O alone: the timeout tells them.
TEST(KeyDecoderTimeout, EscBracketAndEscOAloneAreAltKeys) {
    Timed t;
    t.Feed("\x1b[", 0);
    EXPECT_TRUE(t.Expire(term::kEscapeTimeoutMs));
    t.Feed("\x1bO", 100);
    EXPECT_TRUE(t.Expire(100 + term::kEscapeTimeoutMs));
    EXPECT_EQ(t.keys, (std::vector<std::string>{"00/1A [1A]", "00/18 [18]"}));
}

TEST(KeyDecoderTimeout, UnfinishedUtf8IsRefusedOnce) {
    Timed t;
    t.Feed("\xc3", 0);
    EXPECT_TRUE(t.Expire(term::kEscapeTimeoutMs));
    EXPECT_EQ(t.keys, std::vector<std::string>{"refused []"});
    t.Feed("\xc3\xa9", 500);
    EXPECT_EQ(t.keys, (std::vector<std::string>{"refused []", "82/00 []"}));
}

}  // namespace

#include "frontends/terminal/wait_time.h"
#include "tests/case_print.h"

namespace {

TEST(TerminalWaitTime, PitClocksToWholeMillisecondsRoundedUp) {
    EXPECT_EQ(term::TicksToWaitMs(0), 0u);        // only look
    EXPECT_EQ(term::TicksToWaitMs(1), 1u);        // never shorter than asked
    EXPECT_EQ(term::TicksToWaitMs(1193), 1u);     // 0.9998 ms
    EXPECT_EQ(term::TicksToWaitMs(1194), 2u);     // 1.0007 ms
    EXPECT_EQ(term::TicksToWaitMs(17045), 15u);   // one 70 Hz frame, 14.29 ms
    EXPECT_EQ(term::TicksToWaitMs(pc::kPitHz), 1000u);
    EXPECT_EQ(term::TicksToWaitMs(~pc::Ticks{0}), term::kLongestWaitMs);  // "forever" without overflow
}

}  // namespace
