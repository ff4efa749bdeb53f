#include "tools/radtool/song_walk.h"

#include "text/cp437.h"
#include "music/module_format.h"
#include "music/player_timer.h"
#include "music/sequencer.h"
#include "platform/interrupts.h"

namespace {

SongWalk* walking = nullptr;
InterruptRoutine watched = nullptr;

constexpr int kLineBits = 6;          // 64 lines a pattern

// RAD description bytes.
constexpr uint8_t kDescriptionLineBreak = 0x01;
constexpr uint8_t kDescriptionSpacesLast = 0x1F;  // 2..31: that many spaces

uint32_t Position(uint16_t order, uint8_t line) { return (static_cast<uint32_t>(order) << kLineBits) | line; }

// The entry that follows order entry `order` in the list (0 after the last)
// is a jump.
bool JumpsAfter(uint16_t order) {
    uint32_t next = order + 1u;
    if (next >= Sequencer.orderCount) next = 0;
    return (ModuleByte(Sequencer.orderList + next) & rad::kOrderJump) != 0;
}

void LinePlayed(SongWalk& w, uint16_t order, uint8_t line, pc::Ticks time) {
    uint32_t at = Position(order, line);
    uint16_t cameFrom = w.lastOrder;
    w.started = true;
    w.lastOrder = order;
    auto seen = w.firstPlayed.find(at);
    if (seen == w.firstPlayed.end()) {
        w.firstPlayed.emplace(at, time);
        return;
    }
    if (!w.cameBack) {
        w.cameBack = true;
        w.backTo = at;
        w.loopStart = seen->second;
        // Within an order entry lines only go forward: coming back means
        // the sequencer left `cameFrom`, through the entry after it.
        w.loops = JumpsAfter(cameFrom);
    }
    if (at == w.backTo) w.passEnds.push_back(time);
}

// In front of the player's routine: a line tick is one that found the
// countdown at 0 and moved the sequencer on.
void WatchTick() {
    const SequencerState before = Sequencer;
    const bool playing = MusicPlaying != 0;
    const pc::Ticks time = pc::Now();
    ChainInterrupt(watched);
    if (walking == nullptr || !playing || before.tickCountdown != 0) return;
    const SequencerState& after = Sequencer;
    bool moved = after.currentLine != before.currentLine || after.orderPosition != before.orderPosition ||
                 after.linePointer != before.linePointer || after.tickCountdown != before.tickCountdown;
    if (moved) LinePlayed(*walking, before.orderPosition, before.currentLine, time);
}

}  // namespace

void WatchSong(SongWalk& w) {
    w = SongWalk{};
    walking = &w;
    DisableInterrupts();
    watched = GetInterruptVector(kTimerVector);
    SetInterruptVector(kTimerVector, WatchTick);
    EnableInterrupts();
}

void UnwatchSong() { walking = nullptr; }

std::string LoadedModuleDescription() {
    std::string text;
    if ((ModuleByte(rad::kFlagsOffset) & rad::kFlagDescription) == 0) return text;
    char utf8[4];
    for (uint32_t at = rad::kHeaderSize; ModuleHolds(at, 1) && ModuleByte(at) != 0; ++at) {
        uint8_t b = ModuleByte(at);
        if (b == kDescriptionLineBreak) {
            text += '\n';
        } else if (b <= kDescriptionSpacesLast) {
            text.append(b, ' ');
        } else {
            text.append(utf8, static_cast<size_t>(text::EncodeUtf8(text::kCp437ToUnicode[b], utf8)));
        }
    }
    return text;
}

std::string TrackName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}
