// The scripted keys of a virtual-clock run: what an item gives (each key's
// moment and the bytes a terminal sends for it), what it refuses, and that
// a long script reaches the program whole and in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/screenshot/key_script.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"

namespace {

using screenshot::kScriptKeyStep;
using screenshot::ParseKeyScript;
using screenshot::ScriptedKey;

constexpr pc::Ticks Seconds(double s) { return static_cast<pc::Ticks>(s * pc::kPitHz); }

struct GoodItem {
    const char* item;
    pc::Ticks first;                 // the first key's moment
    std::vector<std::string> bytes;  // each key's bytes, kScriptKeyStep apart
};

const GoodItem kGoodItems[] = {
    {"2:x", Seconds(2), {"x"}},
    {"0:ab", 0, {"a", "b"}},
    {"2.5:A<Enter>", Seconds(2.5), {"A", "\r"}},
    {"86400:z", Seconds(86400), {"z"}},
    {"1:<lt><Esc><Left><Del><Ctrl-Y>", Seconds(1), {"<", "\x1b", "\x1b[D", "\x1b[3~", "\x19"}},
    {"3:\xc3\xa9x", Seconds(3), {"\xc3\xa9", "x"}},  // a UTF-8 character is one key
    {"4:", Seconds(4), {}},
    {"1e0:q", Seconds(1), {"q"}},
    {"5:a:b", Seconds(5), {"a", ":", "b"}},  // only the first colon ends SECONDS
};

TEST(KeyScript, ItemsGiveTheirKeysAtTheirMoments) {
    for (const GoodItem& c : kGoodItems) {
        SCOPED_TRACE(c.item);
        std::vector<ScriptedKey> keys;
        std::string error;
        ASSERT_TRUE(ParseKeyScript(c.item, keys, error)) << error;
        ASSERT_EQ(keys.size(), c.bytes.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i].when, c.first + i * kScriptKeyStep) << "key " << i;
            EXPECT_EQ(keys[i].bytes, c.bytes[i]) << "key " << i;
        }
    }
}

struct BadItem {
    const char* item;
    const char* error;
};

constexpr char kFormError[] = "a key script is SECONDS:KEYS, SECONDS from 0 to 86400, as 2.5:Ann<Enter>";

const BadItem kBadItems[] = {
    {"x", kFormError},
    {":x", kFormError},
    {"abc:x", kFormError},
    {"2s:x", kFormError},
    {"-1:x", kFormError},
    {"86400.5:x", kFormError},
    {"nan:x", kFormError},
    {"-nan:x", kFormError},
    {"NAN:x", kFormError},
    {"inf:x", kFormError},
    {"-inf:x", kFormError},
    {"infinity:x", kFormError},
    {"1e999:x", kFormError},
    {"1e300:x", kFormError},
    {"0x1p99:x", kFormError},
    {"99999999999999999999:x", kFormError},
    {"1:<Nope>", "unknown key name <Nope> (write <lt> for a '<')"},
    {"1:a<Enter", "unknown key name <> (write <lt> for a '<')"},
    {"1:<>", "unknown key name <> (write <lt> for a '<')"},
};

TEST(KeyScript, MalformedItemsAreRefusedWithTheReason) {
    for (const BadItem& c : kBadItems) {
        SCOPED_TRACE(c.item);
        std::vector<ScriptedKey> keys;
        std::string error;
        EXPECT_FALSE(ParseKeyScript(c.item, keys, error));
        EXPECT_EQ(error, c.error);
    }
}

// A long script typed ahead of any reader: every key lands in the BIOS
// buffer's order, as many as the buffer holds, the first ones first.
TEST(KeyScript, ScheduledKeysArriveInTheirOrder) {
    pc::PowerOn(pc::ClockMode::Virtual);
    std::string typed;
    for (int i = 0; i < 2000; ++i) typed += static_cast<char>('a' + i % 26);
    std::vector<ScriptedKey> keys;
    std::string error;
    ASSERT_TRUE(ParseKeyScript("0:" + typed, keys, error));
    screenshot::ScheduleKeys(keys);
    std::string read;
    // Each key is taken as it comes, so none is lost to a full buffer.
    for (size_t i = 0; i < keys.size(); ++i) {
        pc::AdvanceClock(kScriptKeyStep);
        while (!pc::KeyBufferEmpty()) read += static_cast<char>(pc::KeyBufferTake().character);
    }
    EXPECT_EQ(read, typed);
}

}  // namespace
