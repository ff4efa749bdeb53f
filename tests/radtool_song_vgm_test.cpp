// The shipped song's VGM export, rendered back through our own chip, against
// radtool render of the module: they agree within what the VGM's 44,100 Hz
// time grid allows. The same writes with each tick's writes put at one
// instant (what an export without bus time holds) do not: the chip then
// sees no key-off between a note and the next on the same channel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sound/offline_renderer.h"
#include "tests/radtool_command.h"
#include "tools/radtool/commands.h"
#include "tools/radtool/vgm_format.h"
#include "tools/radtool/vgm_reader.h"
#include "tools/radtool/wav.h"

namespace {

struct Agreement {
    double snrDb;       // the module render against the difference
    double envelope;    // correlation of the two 10 ms loudness envelopes
};

Agreement Compare(const std::vector<int16_t>& ref, const std::vector<int16_t>& other) {
    size_t n = std::min(ref.size(), other.size());
    double signal = 0, noise = 0;
    for (size_t i = 0; i < n; ++i) {
        double d = static_cast<double>(ref[i]) - other[i];
        signal += static_cast<double>(ref[i]) * ref[i];
        noise += d * d;
    }
    const size_t window = static_cast<size_t>(pc::kPitHz / pc::kPitClocksPerOplSample / 100);
    std::vector<double> a, b;
    for (size_t at = 0; at + window <= n; at += window) {
        double sa = 0, sb = 0;
        for (size_t i = at; i < at + window; ++i) {
            sa += static_cast<double>(ref[i]) * ref[i];
            sb += static_cast<double>(other[i]) * other[i];
        }
        a.push_back(std::sqrt(sa / window));
        b.push_back(std::sqrt(sb / window));
    }
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
    ma /= a.size(), mb /= b.size();
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return {10 * std::log10(signal / noise), ab / std::sqrt(aa * bb)};
}

std::vector<int16_t> ReadWav(const std::string& path) {
    uint32_t rate = 0;
    std::vector<int16_t> s;
    EXPECT_TRUE(WavReadFile(path, rate, s)) << path;
    return s;
}

// The writes through the offline renderer, each at the machine time of its
// VGM sample, as radtool render plays a VGM.
std::vector<int16_t> RenderWrites(const std::vector<VgmWrite>& writes, uint64_t totalSamples) {
    auto ticks = [](uint64_t sample) { return sample * pc::kPitHz / vgm::kSampleRate; };
    audio::OfflineRenderer r;
    audio::OfflineBegin(r, 0);
    for (const VgmWrite& w : writes) audio::OfflineChipWrite(r, ticks(w.sample), w.reg, w.value);
    audio::OfflineRenderUntil(r, ticks(totalSamples));
    return r.samples;
}

TEST(ShippedSongVgm, RendersBackAsTheModuleRenders) {
    std::string pattern = ::testing::TempDir() + "songvgm-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string dir = pattern, module = std::string(QVX_BINARY_DIR) + "/run/zedov.RAD";
    const std::string vgmFile = dir + "/zedov.vgm", fromVgm = dir + "/vgm.wav", fromModule = dir + "/module.wav";
    const std::string out = dir + "/stdout";

    ASSERT_EQ(test::RunCommand(CmdVgm, {module, "-o", vgmFile}, out), 0);
    VgmSong song;
    std::string error;
    ASSERT_TRUE(ParseVgm(test::ReadBytes(vgmFile), song, error)) << error;
    EXPECT_TRUE(song.loops);  // the song's order list jumps back to theme A
    const double seconds = static_cast<double>(song.totalSamples) / vgm::kSampleRate;
    ASSERT_GT(seconds, 30);
    char length[32];
    std::snprintf(length, sizeof length, "%.4f", seconds);
    ASSERT_EQ(test::RunCommand(CmdRender, {vgmFile, "-o", fromVgm}, out), 0);
    ASSERT_EQ(test::RunCommand(CmdRender, {module, "-o", fromModule, "--seconds", length}, out), 0);
    std::vector<int16_t> moduleRender = ReadWav(fromModule);

    Agreement a = Compare(moduleRender, ReadWav(fromVgm));
    std::printf("VGM export rendered back vs module render, %.1f s: SNR %.1f dB, envelope correlation %.4f\n", seconds,
                a.snrDb, a.envelope);
    // The 44,100 Hz grid moves each write by up to 22.7 us, about a chip
    // sample: the waves' phases differ a little, the loudness hardly at all.
    EXPECT_GT(a.snrDb, 10);
    EXPECT_GT(a.envelope, 0.995);

    // Played on round its loop, the file goes on as the module does: the
    // loop is marked where the song comes back.
    const double looped = seconds + static_cast<double>(song.totalSamples - song.loopSample) / vgm::kSampleRate;
    std::snprintf(length, sizeof length, "%.4f", looped);
    ASSERT_EQ(test::RunCommand(CmdRender, {vgmFile, "-o", fromVgm, "--seconds", length}, out), 0);
    ASSERT_EQ(test::RunCommand(CmdRender, {module, "-o", fromModule, "--seconds", length}, out), 0);
    Agreement l = Compare(ReadWav(fromModule), ReadWav(fromVgm));
    std::printf("the same, once more round the loop (%.1f s): SNR %.1f dB, envelope correlation %.4f\n", looped,
                l.snrDb, l.envelope);
    EXPECT_GT(l.snrDb, 10);
    EXPECT_GT(l.envelope, 0.995);

    // The same writes with every tick's writes at the tick's first write.
    std::vector<VgmWrite> collapsed = song.writes;
    const uint64_t kTickGap = vgm::kSampleRate / 200;  // writes closer than 5 ms belong to one tick
    for (size_t i = 1; i < collapsed.size(); ++i) {
        if (song.writes[i].sample - song.writes[i - 1].sample < kTickGap) collapsed[i].sample = collapsed[i - 1].sample;
    }
    Agreement c = Compare(moduleRender, RenderWrites(collapsed, song.totalSamples));
    std::printf("the same writes, each tick's at one instant: SNR %.1f dB, envelope correlation %.4f\n", c.snrDb,
                c.envelope);
    EXPECT_LT(c.envelope, 0.9);
    EXPECT_LT(c.snrDb, 3);

    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
