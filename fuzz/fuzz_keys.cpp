// libFuzzer target: bytes as one --keys item (SECONDS:KEYS), parsed and, when
// accepted, typed into the emulated PC on the virtual clock as a screenshot
// run types them. An accepted item's keys come one kScriptKeyStep apart from
// its SECONDS on, each with the bytes of one key; a refused one says why.
// Plain printable text reaches the BIOS buffer exactly as written. The keys
// are typed from time 0 on, whatever SECONDS said, so each input costs only
// its own keys' time.
#include <cstdlib>
#include <string>
#include <vector>

#include "frontends/screenshot/key_script.h"
#include "fuzz/fuzz_targets.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"

namespace {

// Typed text that is only printable ASCII without a key name.
bool PlainText(const std::string& text) {
    for (char c : text)
        if (c < 0x20 || c > 0x7E || c == '<') return false;
    return true;
}

}  // namespace

int FuzzKeys(const uint8_t* data, size_t size) {
    if (size > kFuzzMaxKeyScriptBytes) return -1;
    const std::string item(reinterpret_cast<const char*>(data), size);
    std::vector<screenshot::ScriptedKey> keys;
    std::string error;
    if (!screenshot::ParseKeyScript(item, keys, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (!error.empty()) std::abort();
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].bytes.empty()) std::abort();
        if (i > 0 && keys[i].when != keys[i - 1].when + screenshot::kScriptKeyStep) std::abort();
    }
    if (keys.empty()) return 0;
    const pc::Ticks first = keys.front().when;
    for (screenshot::ScriptedKey& k : keys) k.when -= first;

    pc::PowerOn(pc::ClockMode::Virtual);
    screenshot::ScheduleKeys(keys);
    // Each key is taken from the buffer as it comes, so none is lost.
    std::string taken;
    for (size_t i = 0; i <= keys.size(); ++i) {
        pc::AdvanceClock(screenshot::kScriptKeyStep);
        while (!pc::KeyBufferEmpty()) taken += static_cast<char>(pc::KeyBufferTake().character);
    }
    const std::string text = item.substr(item.find(':') + 1);
    if (PlainText(text) && taken != text) std::abort();
    if (taken.size() > 4 * keys.size()) std::abort();
    return 0;
}

#ifndef QVX_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzKeys(data, size); }
#endif
