// A test's emulated PC on the virtual clock: scripted key presses, the
// speaker's tones collected, and the program's end caught as an exception.
//
// Keys are pressed at scripted machine times, one step (kKeyStep) apart, so
// each arrives while the program waits for it; a group typed ahead is pressed
// all at once. A wait for a key that no script pressed aborts the test.
//
//   test::PowerOnTestMachine();
//   test::TypeKeys("ab<L>x<CR>");       // a, b, Left, x, Enter
//   test::TypeKeys("[<L>xy]");          // Left, x, y pressed together
#pragma once

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/sound_sink.h"
#include "platform/program_end.h"
#include "platform/video.h"

namespace test {

// Far enough apart that a key's own work (two beeps at the most, 60 ms) is
// over before the next one comes.
constexpr pc::Ticks kKeyStep = pc::MsToTicks(1000);
// Any single test's run on the virtual clock stays well inside this.
constexpr pc::Ticks kTestDeadline = pc::kPitHz * 3600ull;

// Scan codes of the extended keys (their second half).
constexpr uint8_t kScanHome = 0x47, kScanLeft = 0x4B, kScanRight = 0x4D, kScanEnd = 0x4F;
constexpr uint8_t kScanIns = 0x52, kScanDel = 0x53, kScanF1 = 0x3B;
// Grey keys send this byte before their make code.
constexpr uint8_t kGreyPrefix = 0xE0;

// The program's end: Terminate or RunError, after the exit hooks ran.
struct ProgramEnd : std::runtime_error {
    uint8_t code;
    std::string report;
    ProgramEnd(uint8_t c, const char* r) : std::runtime_error("program end"), code(c), report(r) {}
};

// A speaker change as the sound sink saw it.
struct SpeakerEvent {
    pc::Ticks time;
    bool on;
    uint16_t divisor;
};

struct TestMachineState {
    std::deque<pc::Keystroke> keys;  // storage the scheduled presses point into
    pc::Ticks nextKeyTime = 0;
    std::vector<SpeakerEvent> speaker;
};

inline TestMachineState& Machine() {
    static TestMachineState state;
    return state;
}

inline void PressNow(void* context) {
    const pc::Keystroke& k = *static_cast<const pc::Keystroke*>(context);
    uint8_t make[2] = {k.scanCode, 0};
    int makeLength = 1;
    if (k.character == 0) {  // the editing keys are the grey ones
        make[0] = kGreyPrefix;
        make[1] = k.scanCode;
        makeLength = 2;
    }
    // A quick tap: the keyboard shows the press at port 0x60 before the release.
    pc::KeyDown(k, make, makeLength);
    pc::KeyUp(make, makeLength);
}

inline void RecordSpeaker(pc::Ticks time, bool on, uint16_t divisor) {
    Machine().speaker.push_back(SpeakerEvent{time, on, divisor});
}

[[noreturn]] inline void ThrowProgramEnd(uint8_t code, const char* report) { throw ProgramEnd(code, report); }

// Powers on the virtual machine in text mode 3 with the console started,
// forgets earlier keys and tones, and catches the program's end.
inline void PowerOnTestMachine() {
    TestMachineState& m = Machine();
    m.keys.clear();
    m.speaker.clear();
    pc::PowerOn(pc::ClockMode::Virtual);
    pc::SetVirtualDeadline(kTestDeadline);
    pc::SetSoundSink(pc::SoundSink{nullptr, RecordSpeaker});
    pc::SetExitHandler(ThrowProgramEnd);
    SetTextMode();
    ConsoleStartup();
    m.nextKeyTime = pc::Now() + kKeyStep;
}

// Schedules one keystroke at `when`.
inline void PressAt(pc::Ticks when, uint8_t character, uint8_t scanCode) {
    TestMachineState& m = Machine();
    m.keys.push_back(pc::Keystroke{character, scanCode});
    pc::ScheduleInput(when, PressNow, &m.keys.back());
}

// Parses one key of the script at `text[i]`, moving `i` past it. Returns
// false at a malformed name (the test fails loudly instead of typing junk).
inline bool ParseKey(const std::string& text, size_t& i, uint8_t& character, uint8_t& scanCode) {
    scanCode = 0;
    if (text[i] != '<') {
        character = static_cast<uint8_t>(text[i++]);
        return true;
    }
    size_t end = text.find('>', i);
    if (end == std::string::npos) return false;
    std::string name = text.substr(i + 1, end - i - 1);
    i = end + 1;
    struct Named {
        const char* name;
        uint8_t character, scanCode;
    };
    static const Named kNamed[] = {
        {"CR", 13, 0x1C},       {"ESC", 27, 0x01},        {"B", 8, 0x0E},          {"Y", 25, 0x15},
        {"TAB", 9, 0x0F},       {"H", 0, kScanHome},      {"L", 0, kScanLeft},     {"R", 0, kScanRight},
        {"E", 0, kScanEnd},     {"I", 0, kScanIns},       {"D", 0, kScanDel},      {"F1", 0, kScanF1},
        {"LT", '<', 0x33},
    };
    for (const Named& n : kNamed) {
        if (name == n.name) {
            character = n.character;
            scanCode = n.scanCode;
            return true;
        }
    }
    // <x:NN>: an extended key with second half NN; <k:NN>: the character NN.
    if (name.size() > 2 && (name[0] == 'x' || name[0] == 'k') && name[1] == ':') {
        int value = std::atoi(name.c_str() + 2);
        if (value < 0 || value > 255) return false;
        character = name[0] == 'x' ? 0 : static_cast<uint8_t>(value);
        scanCode = name[0] == 'x' ? static_cast<uint8_t>(value) : 0;
        return true;
    }
    return false;
}

// Schedules the keys of `script`, one step apart; a [group] is pressed at
// one time. Names in angle brackets: CR ESC B (Backspace) Y (Ctrl-Y) TAB,
// the extended H L R E I D F1, LT (a typed '<'), x:NN and k:NN.
inline bool TypeKeys(const std::string& script) {
    TestMachineState& m = Machine();
    bool inGroup = false;
    for (size_t i = 0; i < script.size();) {
        if (script[i] == '[' && !inGroup) {
            inGroup = true;
            ++i;
            continue;
        }
        if (script[i] == ']' && inGroup) {
            inGroup = false;
            m.nextKeyTime += kKeyStep;
            ++i;
            continue;
        }
        uint8_t character, scanCode;
        if (!ParseKey(script, i, character, scanCode)) return false;
        PressAt(m.nextKeyTime, character, scanCode);
        if (!inGroup) m.nextKeyTime += kKeyStep;
    }
    return !inGroup;
}

// Presses `script` at the current time: the keys are already waiting in the
// buffer at the program's next platform call.
inline bool PressKeysNow(const std::string& script) {
    TestMachineState& m = Machine();
    pc::Ticks later = m.nextKeyTime;
    m.nextKeyTime = pc::Now();
    bool ok = TypeKeys("[" + script + "]");
    m.nextKeyTime = later;
    return ok;
}

// The tones the speaker started since power-on, as PIT channel 2 divisors.
inline std::vector<SpeakerEvent> ToneStarts() {
    std::vector<SpeakerEvent> starts;
    for (const SpeakerEvent& e : Machine().speaker)
        if (e.on) starts.push_back(e);
    return starts;
}

inline int BeepCount() { return static_cast<int>(ToneStarts().size()); }

// Text memory of row `row`, columns `first` onwards (1-based), as characters
// and as attributes.
inline std::string ScreenChars(int column, int row, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>(TextMemory()[2 * ((row - 1) * kScreenColumns + column - 1 + i)]);
    return s;
}

inline std::vector<uint8_t> ScreenAttrs(int column, int row, int count) {
    std::vector<uint8_t> a;
    for (int i = 0; i < count; ++i) a.push_back(TextMemory()[2 * ((row - 1) * kScreenColumns + column - 1 + i) + 1]);
    return a;
}

}  // namespace test
