// radtool info MODULE
// What the player will see in a module: the header, the tick rate, the
// instruments, the order list and the patterns it names, and every place
// where the module breaks the format and the player's bounded behaviour
// takes over. The module is read as LoadModule reads it (at most 65528
// bytes) and walked with the player's own rules: its bytes are read through
// the sequencer's bounded reads, which info points at them while it runs.
#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "music/module_format.h"
#include "music/module_loading.h"
#include "music/sequencer.h"
#include "cli/command_line.h"
#include "tools/radtool/arguments.h"
#include "tools/radtool/commands.h"

namespace {

using namespace rad;

std::vector<std::string> problems;

// printf-like, so each call's arguments are checked against its format.
__attribute__((format(printf, 1, 2))) void Problem(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    problems.push_back(text);
}


// Where an order entry's jumps lead, as the player follows them: the
// pattern entry reached, or -1 when the jumps circle.
int ResolveOrder(uint32_t list, uint16_t count, uint16_t position, bool report) {
    for (int jumps = 0;; ++jumps) {
        uint8_t entry = ModuleByte(list + position);
        if (!(entry & kOrderJump)) return position;
        if (jumps >= count) {
            if (report) Problem("order jumps from entry %u circle without reaching a pattern: that entry plays 64 empty lines", position);
            return -1;
        }
        uint16_t target = entry & kOrderTargetMask;
        if (target >= count) {
            if (report) Problem("order entry %u jumps to %u, past the list's end: play goes on at entry 0", position, target);
            target = 0;
        }
        position = target;
    }
}

struct PatternSummary {
    int records = 0, entries = 0, lastLine = -1;
    std::set<int> instruments;
};

// Walks pattern data as the sequencer does, noting what it works around.
PatternSummary ScanPattern(int number, uint32_t at) {
    PatternSummary s;
    int previousLine = -1;
    for (;;) {
        if (!ModuleHolds(at, 1)) {
            Problem("pattern %d: its data runs past the end of the module: the pattern ends there", number);
            return s;
        }
        uint8_t lineByte = ModuleByte(at++);
        int line = lineByte & kLineNumberMask;
        if (line >= kPatternLines) Problem("pattern %d: line number %d is never played", number, line);
        if (line <= previousLine)
            Problem("pattern %d: line %d follows line %d: it and the records after it are not played in order", number,
                    line, previousLine);
        previousLine = line;
        ++s.records;
        s.lastLine = line;
        for (;;) {
            uint32_t next = EntryEnd(at);
            if (next == kNoLine) {
                Problem("pattern %d, line %d: an entry runs past the end of the module: the pattern ends there", number, line);
                return s;
            }
            uint8_t channelByte = ModuleByte(at), noteByte = ModuleByte(at + 1), ie = ModuleByte(at + 2);
            at = next;
            ++s.entries;
            int channel = channelByte & kChannelMask;
            int note = noteByte & kNoteMask;
            int instrument = EntryInstrument(noteByte, ie);
            if (channel > 8) Problem("pattern %d, line %d: channel %d does not exist: the entry is skipped", number, line, channel);
            if (noteByte != 0 && (ie & kEffectMask) != kTonePortamento && (note == 13 || note == 14))
                Problem("pattern %d, line %d: note value %d: the channel is keyed off, no note plays", number, line, note);
            if (noteByte != 0 && instrument != 0) s.instruments.insert(instrument);
            if (channelByte & kLastEntryFlag) break;
        }
        if (lineByte & kLastLineFlag) return s;
    }
}

// The report on the module the sequencer's reads are pointed at.
int Report() {
    const uint32_t size = Sequencer.moduleSize;
    if (ModuleWord(0) != kSignatureWord0 || ModuleWord(2) != kSignatureWord1) {
        std::printf("not a RAD module: no \"RAD \" signature (the player refuses it, result 3)\n");
        return 1;
    }
    if (ModuleByte(kVersionOffset) != kVersion) {
        std::printf("RAD version byte 0x%02X, not 0x10 (the player refuses it, result 4)\n", ModuleByte(kVersionOffset));
        return 1;
    }
    uint8_t flags = ModuleByte(kFlagsOffset);
    std::printf("version 1.0, flags 0x%02X: speed %d, %s, %s\n", flags, flags & kFlagSpeedMask,
                (flags & kFlagSlowTimer) ? "slow timer" : "fast timer",
                (flags & kFlagDescription) ? "with description" : "no description");
    std::printf("tick rate: %s\n", (flags & kFlagSlowTimer) ? "18.2 Hz (the standard system clock)" : "50 Hz");
    if ((flags & kFlagSpeedMask) == 0) Problem("initial speed 0: each line lasts 256 ticks");

    uint32_t at = kHeaderSize;
    if (flags & kFlagDescription) {
        std::string text;
        while (ModuleHolds(at, 1) && ModuleByte(at) != 0) text += static_cast<char>(ModuleByte(at++));
        if (!ModuleHolds(at, 1)) Problem("the description has no closing 0 byte: nothing follows it");
        else ++at;
        std::printf("description (%zu bytes):\n%s\n", text.size(), text.c_str());
    }

    std::printf("instruments:\n");
    std::set<int> defined;
    while (ModuleHolds(at, 1)) {
        uint8_t number = ModuleByte(at++);
        if (number == 0) break;
        if (!ModuleHolds(at, kInstrumentRecordSize)) {
            Problem("instrument %d is cut off by the end of the module: it and all after it are undefined", number);
            at = size;
            break;
        }
        std::printf("  %2d at %5u:", number, at);
        for (uint32_t k = 0; k < kInstrumentRecordSize; ++k) std::printf(" %02X", ModuleByte(at + k));
        std::printf("\n");
        if (number > kInstrumentCount) Problem("instrument number %d is above 31: it is skipped", number);
        else if (!defined.insert(number).second) Problem("instrument %d is defined twice: the later record is used", number);
        at += kInstrumentRecordSize;
    }
    if (defined.empty()) std::printf("  (none)\n");

    uint8_t countByte = ModuleByte(at);
    uint32_t list = at + 1;
    uint32_t table = list + countByte;
    uint16_t count = countByte;
    if (!ModuleHolds(at, 1)) {
        count = 0;
        Problem("the module ends before its order list: the module plays silence");
    } else if (!ModuleHolds(list, count)) {
        count = static_cast<uint16_t>(ModuleHolds(list, 0) ? size - list : 0);
        if (count > 0)
            Problem("the order list has %d entries but the module holds only %d: those are played", countByte, count);
        else
            Problem("the order list has %d entries but the module ends before the first: the module plays silence",
                    countByte);
    } else if (count == 0) {
        Problem("the order list is empty: the module plays silence");
    }
    std::printf("order list (%d entries):", count);
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t e = ModuleByte(list + i);
        if (e & kOrderJump) std::printf(" ->%d", e & kOrderTargetMask);
        else std::printf(" %d", e);
    }
    std::printf("\n");
    if (count > 0 && (ModuleByte(list) & kOrderJump)) Problem("order entry 0 is a jump: play starts where its jumps lead");

    std::set<int> patterns;
    for (uint16_t i = 0; i < count; ++i) {
        int entry = ResolveOrder(list, count, i, (ModuleByte(list + i) & kOrderJump) != 0);
        if (entry >= 0) patterns.insert(ModuleByte(list + static_cast<uint32_t>(entry)));
    }
    std::set<int> used;
    std::printf("patterns used:\n");
    for (int k : patterns) {
        uint32_t word = table + 2u * static_cast<uint32_t>(k);
        if (!ModuleHolds(word, 2)) {
            std::printf("  %3d: no table word\n", k);
            Problem("pattern %d has no word in the pattern table inside the module: it plays 64 empty lines", k);
            continue;
        }
        uint16_t offset = ModuleWord(word);
        if (offset == 0) {
            std::printf("  %3d: empty (64 silent lines)\n", k);
            continue;
        }
        if (offset >= size) {
            std::printf("  %3d: at %u, outside the module\n", k, offset);
            Problem("pattern %d lies at %u, outside the module: it plays 64 empty lines", k, offset);
            continue;
        }
        PatternSummary s = ScanPattern(k, offset);
        std::printf("  %3d: at %5u, %d lines with events, %d entries, last line %d\n", k, offset, s.records, s.entries,
                    s.lastLine);
        used.insert(s.instruments.begin(), s.instruments.end());
    }
    for (int i : used)
        if (!defined.count(i)) Problem("instrument %d is used but not defined: loading it does nothing", i);

    if (problems.empty()) {
        std::printf("no problems: the module keeps to the format\n");
    } else {
        std::printf("problems the player works around:\n");
        for (const std::string& p : problems) std::printf("  - %s\n", p.c_str());
    }
    return 0;
}

int Info(const std::string& path) {
    std::vector<uint8_t> bytes;
    size_t fileSize = 0;
    std::string error;
    if (!ReadInputFile(path, static_cast<size_t>(kMaxModuleBytes), bytes, fileSize, error)) {
        std::fprintf(stderr, "radtool info: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes\n", path.c_str(), fileSize);
    if (fileSize > static_cast<size_t>(kMaxModuleBytes))
        Problem("the file is longer than %d bytes: only its first %d are loaded", kMaxModuleBytes, kMaxModuleBytes);

    SequencerState& s = Sequencer;
    s.moduleImage = bytes.data();
    s.moduleSize = static_cast<uint32_t>(bytes.size());
    int result = Report();
    s.moduleImage = nullptr;
    s.moduleSize = 0;
    return result;
}

}  // namespace

int CmdInfo(int argc, char** argv) {
    std::string input;
    CLI::App app{"Shows what the player sees in a module: the header, the tick rate, the instruments, the order "
                 "list, the patterns it names, and every place where the module breaks the format.",
                 "radtool info"};
    app.add_option("MODULE", input, "the RAD module")->required();
    if (int code = cli::ParseArguments(app, argc, argv); code != cli::kGoOn) return code;
    problems.clear();
    return Info(input);
}
