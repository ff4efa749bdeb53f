// Shared set-up of the music player tests: a powered-on machine on the
// virtual clock with the emulated OPL2, player globals at program start,
// and the port log, from which the chip's register writes are read back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "music/opl_access.h"
#include "music/player_reset.h"
#include "music/player_start.h"
#include "music/player_timer.h"
#include "music/sequencer.h"
#include "music/voice.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory_pool.h"
#include "tests/module_builder.h"

namespace musictest {

inline std::vector<pc::PortAccess>& Log() {
    static std::vector<pc::PortAccess> log;
    return log;
}

inline void Record(const pc::PortAccess& a) { Log().push_back(a); }

struct ChipWrite {
    uint8_t reg;
    uint8_t value;
    bool operator==(const ChipWrite&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ChipWrite& w) {
    char text[24];
    std::snprintf(text, sizeof text, "{0x%02X, 0x%02X}", w.reg, w.value);
    return os << text;
}

struct TimedChipWrite {
    pc::Ticks time;
    uint8_t reg;
    uint8_t value;
};

// The register writes the chip received in the log from entry `from` on:
// an index write to 0x388 followed by a data write to 0x389.
inline std::vector<TimedChipWrite> TimedChipWrites(size_t from = 0) {
    std::vector<TimedChipWrite> out;
    int index = -1;
    const auto& log = Log();
    for (size_t i = from; i < log.size(); ++i) {
        const pc::PortAccess& a = log[i];
        if (!a.write) continue;
        if (a.port == kOplBasePort) index = a.value;
        if (a.port == kOplDataPort && index >= 0) {
            out.push_back({a.time, static_cast<uint8_t>(index), a.value});
            index = -1;
        }
    }
    return out;
}

inline std::vector<ChipWrite> ChipWrites(size_t from = 0) {
    std::vector<ChipWrite> out;
    for (const TimedChipWrite& w : TimedChipWrites(from)) out.push_back({w.reg, w.value});
    return out;
}

// Writes to a port other than the chip's.
inline std::vector<pc::PortAccess> PortWrites(uint16_t port, size_t from = 0) {
    std::vector<pc::PortAccess> out;
    const auto& log = Log();
    for (size_t i = from; i < log.size(); ++i) {
        if (log[i].write && log[i].port == port) out.push_back(log[i]);
    }
    return out;
}

inline size_t Mark() { return Log().size(); }

// StartModule on `bytes`, which must outlive the playing.
inline uint8_t StartBytes(const std::vector<uint8_t>& bytes) {
    return StartModule(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::PowerOn(pc::ClockMode::Virtual);
        pc::SetVirtualDeadline(pc::Ticks{pc::kPitHz} * 3600);
        ResetPlayerState();
        pc::ResetMemoryPool();
        Log().clear();
        pc::SetPortLog(Record);
    }
    void TearDown() override { pc::SetPortLog(nullptr); }

    // The player hooked and `module` started; returns StartModule's result.
    uint8_t Start(const modbuild::Built& built) {
        module_ = built.bytes;
        InstallPlayerTimer();
        return StartBytes(module_);
    }
    uint8_t Start(const modbuild::Module& m) { return Start(modbuild::Build(m)); }

    std::vector<uint8_t> module_;
};

// A MusicTest with a fresh folder for files, removed afterwards.
class MusicFilesTest : public MusicTest {
protected:
    void SetUp() override {
        MusicTest::SetUp();
        std::string pattern = ::testing::TempDir() + "music-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        MusicTest::TearDown();
    }
    // Writes `bytes` to the file `name` in the folder; returns its path.
    std::string Save(const char* name, const std::vector<uint8_t>& bytes) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string dir_;
};

// Instrument records used across the tests.
inline modbuild::Instrument Ins(uint8_t number, uint8_t base) { return modbuild::CountingInstrument(number, base); }

// Runs `count` player ticks; element t holds the chip writes of tick t + 1.
inline std::vector<std::vector<ChipWrite>> TickWrites(int count) {
    std::vector<std::vector<ChipWrite>> ticks;
    for (int t = 0; t < count; ++t) {
        size_t mark = Mark();
        PlayerTick();
        ticks.push_back(ChipWrites(mark));
    }
    return ticks;
}

// The values written to `reg` in one tick.
inline std::vector<uint8_t> ValuesOf(const std::vector<ChipWrite>& writes, uint8_t reg) {
    std::vector<uint8_t> out;
    for (const ChipWrite& w : writes)
        if (w.reg == reg) out.push_back(w.value);
    return out;
}

// The 1-based ticks on which channel `c` was keyed on (0xB0 + c written
// with the key-on bit).
inline std::vector<int> NoteTicks(const std::vector<std::vector<ChipWrite>>& ticks, uint8_t c) {
    std::vector<int> out;
    for (size_t t = 0; t < ticks.size(); ++t) {
        for (const ChipWrite& w : ticks[t]) {
            if (w.reg == 0xB0 + c && (w.value & 0x20)) {
                out.push_back(static_cast<int>(t + 1));
                break;
            }
        }
    }
    return out;
}

// The two writes of WriteChannelPitch (channel, pitch) for a pitch on the
// scale, 0xB0 + channel first, with `high` the bits 5-7 it carries along.
inline std::vector<ChipWrite> PitchWrites(uint8_t channel, uint16_t pitch, uint8_t high) {
    unsigned block = pitch / kPitchOctave;
    unsigned fnum = pitch % kPitchOctave + kPitchFnumBase;
    return {{static_cast<uint8_t>(0xB0 + channel), static_cast<uint8_t>(high | (block << 2) | (fnum >> 8))},
            {static_cast<uint8_t>(0xA0 + channel), static_cast<uint8_t>(fnum & 0xFF)}};
}

}  // namespace musictest
