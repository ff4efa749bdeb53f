// The SDL audio device: its disk driver plays what the chip is given, and
// without a device the run is silent and the log says why.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "frontends/audio/audio_output.h"
#include "platform/pc/machine.h"
#include "platform/pc/sound_sink.h"
#include "platform/ports.h"
#include "tests/opl2_sine_voice.h"

namespace {

using opl2test::kKeyOn;
using opl2test::kSineSetup;
using opl2test::Write;

std::string TempFile(const char* name) { return std::string(::testing::TempDir()) + name; }

TEST(Opl2AudioDevice, DiskDriverPlaysWhatTheChipIsGiven) {
    setenv("XDG_STATE_HOME", ::testing::TempDir().c_str(), 1);
    std::string raw = TempFile("opl2_disk_audio.raw");
    std::remove(raw.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    pc::PowerOn(pc::ClockMode::Virtual);
    ASSERT_TRUE(audio::AudioStart());
    EXPECT_TRUE(audio::AudioLive());
    for (const Write& w : kSineSetup) PortWrite(0x388, w.reg), PortWrite(0x389, w.value);
    PortWrite(0x388, kKeyOn.reg);
    PortWrite(0x389, kKeyOn.value);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    audio::AudioStop();
    audio::AudioStop();  // twice is harmless
    EXPECT_FALSE(audio::AudioLive());
    EXPECT_EQ(pc::GetSoundSink().chipWrite, nullptr);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");

    std::ifstream f(raw, std::ios::binary);
    std::vector<float> s;
    float v;
    while (f.read(reinterpret_cast<char*>(&v), sizeof v)) s.push_back(v);
    ASSERT_GT(s.size(), 4800u);
    double sum = 0;
    for (float x : s) sum += x * x;
    EXPECT_GT(std::sqrt(sum / s.size()), 0.02);  // the sine, at about -18 dB
    // The disk driver takes the chip's own rate, so the chip's 16-bit
    // samples go out as they are: resampled, most would fall between two.
    size_t whole = 0;
    for (float x : s) whole += std::ldexp(x, 15) == std::nearbyint(std::ldexp(x, 15));
    EXPECT_EQ(whole, s.size());
    std::ifstream log(audio::AudioLogPath());
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("playing: driver disk, 49716 Hz (the chip's own rate)"), std::string::npos) << text;
}

TEST(Opl2AudioDevice, WithoutADeviceTheRunIsSilentAndSaysSoInTheLog) {
    setenv("XDG_STATE_HOME", ::testing::TempDir().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    pc::PowerOn(pc::ClockMode::Virtual);
    EXPECT_FALSE(audio::AudioStart());
    EXPECT_FALSE(audio::AudioLive());
    EXPECT_EQ(pc::GetSoundSink().chipWrite, nullptr);
    unsetenv("SDL_AUDIODRIVER");
    // The chip still answers.
    PortWrite(0x388, 0x04);
    PortWrite(0x389, 0x80);
    EXPECT_EQ(PortRead(0x388) & 0xE0, 0);
    audio::AudioStop();
    std::ifstream log(audio::AudioLogPath());
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("running silent"), std::string::npos);
}

}  // namespace
