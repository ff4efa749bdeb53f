// The shipped song, built from its source: a module the player can trust,
// played by the real player on the virtual machine. It must run at least 45
// seconds before the order list's jump takes it back, loop to theme A, and
// its mix must stay below full scale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "music/player_reset.h"
#include "music/player_start.h"
#include "music/player_timer.h"
#include "music/sequencer.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory_pool.h"
#include "platform/sound/offline_renderer.h"
#include "tests/radtool_command.h"
#include "tools/radtool/commands.h"
#include "tools/radtool/radsrc_model.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr double kFullScale = 32768.0;
constexpr double kPeakLimitDb = -1.0;        // headroom the mix must keep
constexpr double kQuietestRmsDb = -35.0;     // the song is not near-silent
constexpr double kMinLoopSeconds = 45.0;
constexpr int kMinChannels = 6;

std::vector<uint8_t> BuildSong(radsrc::Module& m) {
    std::ifstream f(std::string(QVX_SOURCE_DIR) + "/music/songs/zedov.radsrc", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<std::string> messages;
    EXPECT_TRUE(radsrc::ParseSource(text, "zedov.radsrc", m, messages));
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(radsrc::EncodeModule(m, bytes, error)) << error;
    return bytes;
}

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

using test::RunCommand;

TEST(ShippedSong, BuildsThroughRadtoolAndInfoFindsNoProblem) {
    const std::string dir = ::testing::TempDir();
    const std::string source = std::string(QVX_SOURCE_DIR) + "/music/songs/zedov.radsrc";
    const std::string module = dir + "/zedov_test.RAD", regenerated = dir + "/zedov_test.radsrc",
                      again = dir + "/zedov_again.RAD", out = dir + "/radtool_stdout";
    ASSERT_EQ(RunCommand(CmdBuild, {source, "-o", module}, out), 0);
    // source, then build again: the same file
    ASSERT_EQ(RunCommand(CmdSource, {module}, regenerated), 0);
    ASSERT_EQ(RunCommand(CmdBuild, {regenerated, "-o", again}, out), 0);
    std::string first = ReadAll(module);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(ReadAll(again), first);
    // What `radtool info` reports for the shipped module.
    ASSERT_EQ(RunCommand(CmdInfo, {module}, out), 0);
    std::string report = ReadAll(out);
    EXPECT_NE(report.find("no problems: the module keeps to the format"), std::string::npos) << report;
}

TEST(ShippedSong, EveryInstrumentAndPatternItPlaysIsDefined) {
    radsrc::Module m;
    std::vector<uint8_t> bytes = BuildSong(m);
    ASSERT_FALSE(bytes.empty());
    std::set<int> defined, withData, channels, effects;
    for (const radsrc::Instrument& ins : m.instruments) defined.insert(ins.number);
    for (const radsrc::Pattern& p : m.patterns) {
        if (!p.lines.empty()) withData.insert(p.number);
        for (const radsrc::Line& l : p.lines)
            for (const radsrc::Entry& e : l.entries) {
                channels.insert(e.channel);
                int instrument = ((e.noteByte & 0x80) ? 16 : 0) + (e.instEffect >> 4);
                if (instrument) {
                    EXPECT_TRUE(defined.count(instrument)) << "instrument " << instrument;
                }
                if (e.instEffect & 0x0F) effects.insert(e.instEffect & 0x0F);
            }
    }
    for (uint8_t o : m.orders) {
        if (!(o & 0x80)) {
            EXPECT_TRUE(withData.count(o)) << "pattern " << int(o) << " is empty";
        }
    }
    EXPECT_GE(static_cast<int>(channels.size()), kMinChannels);
    // Slides, tone portamento, volume slides, set volume and set speed.
    for (int e : {1, 2, 3, 10, 12, 15}) EXPECT_TRUE(effects.count(e)) << "effect " << e;
    // The last order entry is the jump that makes the loop.
    ASSERT_FALSE(m.orders.empty());
    EXPECT_TRUE(m.orders.back() & 0x80);
}

TEST(ShippedSong, LoopsAfterItsFullFormAndStaysBelowFullScale) {
    radsrc::Module m;
    std::vector<uint8_t> bytes = BuildSong(m);
    ASSERT_FALSE(bytes.empty());
    const int loopEntry = m.orders.back() & 0x7F;
    const int lastEntry = static_cast<int>(m.orders.size()) - 2;

    pc::PowerOn(pc::ClockMode::Virtual);
    pc::SetVirtualDeadline(pc::Ticks{pc::kPitHz} * 3600);
    ResetPlayerState();
    pc::ResetMemoryPool();
    audio::OfflineRenderer r;
    audio::OfflineBegin(r, pc::Now());
    audio::AttachSound(audio::OfflineTarget(r));
    InstallPlayerTimer();
    ASSERT_EQ(StartModule(bytes.data(), static_cast<uint32_t>(bytes.size())), kStartOk);

    // Watch the order position every 10 ms for 75 seconds.
    const pc::Ticks step = pc::MsToTicks(10);
    const pc::Ticks start = pc::Now();
    double loopAt = -1;
    int previous = 0;
    std::vector<int> visited;
    for (int i = 0; i < 7500; i++) {
        pc::AdvanceClock(step);
        int position = Sequencer.orderPosition;
        if (position != previous) {
            visited.push_back(position);
            if (previous == lastEntry && position == loopEntry && loopAt < 0)
                loopAt = static_cast<double>(pc::Now() - start) / pc::kPitHz;
            previous = position;
        }
    }
    audio::OfflineRenderUntil(r, pc::Now());
    audio::DetachSound();
    StopMusic();

    // Every entry in turn, then back to the loop entry.
    std::vector<int> expected;
    for (int e = 1; e <= lastEntry; e++) expected.push_back(e);
    expected.push_back(loopEntry);
    ASSERT_GE(visited.size(), expected.size());
    EXPECT_EQ(std::vector<int>(visited.begin(), visited.begin() + expected.size()), expected);
    EXPECT_GE(loopAt, kMinLoopSeconds);

    double peak = 0, sum = 0;
    for (int16_t s : r.samples) {
        peak = std::max(peak, std::fabs(static_cast<double>(s)));
        sum += static_cast<double>(s) * s;
    }
    ASSERT_FALSE(r.samples.empty());
    double peakDb = 20 * std::log10(std::max(peak, 1.0) / kFullScale);
    double rmsDb = 10 * std::log10(std::max(sum / r.samples.size(), 1.0) / (kFullScale * kFullScale));
    EXPECT_LT(peakDb, kPeakLimitDb);
    EXPECT_GT(rmsDb, kQuietestRmsDb);
    RecordProperty("loop_seconds", std::to_string(loopAt));
    RecordProperty("peak_db", std::to_string(peakDb));
    RecordProperty("rms_db", std::to_string(rmsDb));
}

}  // namespace
