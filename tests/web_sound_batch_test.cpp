// The page's sound events as numbers on their way to the audio worklet:
// every event comes back as it went, and numbers no event makes are left
// out rather than played.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frontends/web/sound_batch.h"

namespace {

bool Same(const audio::SoundEvent& a, const audio::SoundEvent& b) {
    return a.time == b.time && a.kind == b.kind && a.reg == b.reg && a.value == b.value && a.divisor == b.divisor;
}

TEST(WebSoundBatch, EveryEventComesBackAsItWent) {
    struct Case {
        const char* name;
        audio::SoundEvent event;
    };
    const pc::Ticks aDay = pc::kPitHz * 86400;
    const Case cases[] = {
        {"chip write at 0", audio::ChipWriteEvent(0, 0x01, 0x20)},
        {"chip write, top register and value", audio::ChipWriteEvent(12345, 0xFF, 0xFF)},
        {"chip write, a day in", audio::ChipWriteEvent(aDay + 7, 0xB8, 0x32)},
        {"speaker on, divisor 65536 as 0", audio::SpeakerEvent(99, true, 0)},
        {"speaker on, top divisor", audio::SpeakerEvent(100, true, 0xFFFF)},
        {"speaker off", audio::SpeakerEvent(aDay, false, 0x0500)},
        {"the machine's clock", audio::ClockEvent(aDay + 1)},
    };
    for (const Case& c : cases) {
        double numbers[web::kNumbersPerEvent];
        web::EncodeEvent(c.event, numbers);
        audio::SoundEvent back{};
        ASSERT_TRUE(web::DecodeEvent(numbers, back)) << c.name;
        EXPECT_TRUE(Same(back, c.event)) << c.name;
    }
}

TEST(WebSoundBatch, NumbersNoEventMakesAreRefused) {
    struct Case {
        const char* name;
        double time, word;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"negative time", -1, 0},
        {"time past what a double holds exactly", 1e30, 0},
        {"time not a number", nan, 0},
        {"word not a number", 0, nan},
        {"negative word", 0, -5},
        {"word past 32 bits", 0, 4294967296.0},
        {"unknown kind", 0, static_cast<double>(4u << 24)},
    };
    for (const Case& c : cases) {
        double numbers[web::kNumbersPerEvent] = {c.time, c.word};
        audio::SoundEvent e{};
        EXPECT_FALSE(web::DecodeEvent(numbers, e)) << c.name;
    }
}

}  // namespace
