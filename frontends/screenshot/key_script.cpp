#include "frontends/screenshot/key_script.h"

#include <cstdlib>
#include <deque>

#include "frontends/terminal/key_decoder.h"
#include "host/keys.h"

namespace screenshot {
namespace {

struct Named {
    const char* name;
    const char* bytes;
};

// The bytes a VT-style terminal sends for each named key.
constexpr Named kNamedKeys[] = {
    {"Enter", "\r"},      {"Esc", "\x1b"},       {"Backspace", "\x7f"}, {"Tab", "\t"},
    {"Left", "\x1b[D"},   {"Right", "\x1b[C"},   {"Up", "\x1b[A"},      {"Down", "\x1b[B"},
    {"Home", "\x1b[H"},   {"End", "\x1b[F"},     {"Ins", "\x1b[2~"},    {"Del", "\x1b[3~"},
    {"Ctrl-Y", "\x19"},   {"lt", "<"},
};

// A day, as far as a screenshot's moment goes.
constexpr double kLatestKeySeconds = 24 * 3600;

// A lone Esc is only an Esc once the terminal decoder's wait is over.
constexpr uint64_t kSettleMs = term::kEscapeTimeoutMs + 1;

// A terminal's key comes up this long after its press.
constexpr pc::Ticks kReleaseAfter = pc::MsToTicks(100);

std::deque<ScriptedKey> scheduled;    // storage the scheduled presses point into
std::deque<host::KeyEvent> releases;  // and the releases
term::KeyDecoder decoder;

void Release(void* context) { host::TakeKey(*static_cast<const host::KeyEvent*>(context)); }

void Deliver(const term::TerminalInput& input, void*) {
    if (input.kind != term::TerminalInput::Kind::Key) return;
    host::TakeKey(input.press);
    if (input.press.usage == host::kNoKey) return;
    host::KeyEvent release = input.press;
    release.down = false;
    releases.push_back(release);
    pc::ScheduleInput(pc::Now() + kReleaseAfter, Release, &releases.back());
}

void Press(void* context) {
    const ScriptedKey& k = *static_cast<const ScriptedKey*>(context);
    uint64_t ms = pc::Now() * 1000 / pc::kPitHz;
    term::DecoderFeed(decoder, reinterpret_cast<const uint8_t*>(k.bytes.data()), k.bytes.size(), ms, Deliver,
                      nullptr);
    term::DecoderExpire(decoder, ms + kSettleMs, Deliver, nullptr);
}

size_t Utf8Length(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

}  // namespace

bool ParseKeyScript(const std::string& item, std::vector<ScriptedKey>& keys, std::string& error) {
    size_t colon = item.find(':');
    char* end = nullptr;
    double seconds = colon == std::string::npos ? -1 : std::strtod(item.c_str(), &end);
    // Written so that NaN fails too.
    bool inRange = seconds >= 0 && seconds <= kLatestKeySeconds;
    if (colon == std::string::npos || colon == 0 || end != item.c_str() + colon || !inRange) {
        error = "a key script is SECONDS:KEYS, SECONDS from 0 to 86400, as 2.5:Ann<Enter>";
        return false;
    }
    pc::Ticks when = static_cast<pc::Ticks>(seconds * pc::kPitHz);
    for (size_t i = colon + 1; i < item.size();) {
        std::string bytes;
        if (item[i] == '<') {
            size_t close = item.find('>', i);
            std::string name = close == std::string::npos ? "" : item.substr(i + 1, close - i - 1);
            for (const Named& n : kNamedKeys)
                if (name == n.name) bytes = n.bytes;
            if (bytes.empty()) {
                error = "unknown key name <" + name + "> (write <lt> for a '<')";
                return false;
            }
            i = close + 1;
        } else {
            size_t n = Utf8Length(static_cast<unsigned char>(item[i]));
            bytes = item.substr(i, n);
            i += n;
        }
        keys.push_back(ScriptedKey{when, bytes});
        when += kScriptKeyStep;
    }
    return true;
}

void ScheduleKeys(const std::vector<ScriptedKey>& keys) {
    decoder = term::KeyDecoder{};
    host::KeysReset();
    for (const ScriptedKey& k : keys) {
        scheduled.push_back(k);
        pc::ScheduleInput(k.when, Press, &scheduled.back());
    }
}

}  // namespace screenshot
