// The machine's sound sink attached to a renderer: every chip write and
// speaker change reaches the one target as an event with its machine time,
// and a test's observer sees the same events, before the target, whoever
// attaches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/sound_sink.h"
#include "platform/ports.h"
#include "platform/sound/sound_attach.h"

namespace {

constexpr uint16_t kOplAddressPort = 0x388, kOplDataPort = 0x389;
constexpr uint16_t kPitControlPort = 0x43, kPitChannel2Port = 0x42, kPortB = 0x61;
constexpr uint8_t kPitChannel2SquareWave = 0xB6;  // channel 2, low then high byte, mode 3
constexpr uint8_t kSpeakerGateAndData = 0x03;     // port B bits 0 (timer 2 gate) and 1 (speaker data)

std::vector<audio::SoundEvent> taken, observed;
std::vector<char> order;  // 'o' observer, 't' target, per event

void Take(void* to, const audio::SoundEvent& e) {
    static_cast<std::vector<audio::SoundEvent>*>(to)->push_back(e);
    order.push_back('t');
}
void Observe(const audio::SoundEvent& e) {
    observed.push_back(e);
    order.push_back('o');
}

bool Same(const audio::SoundEvent& a, const audio::SoundEvent& b) {
    return a.time == b.time && a.kind == b.kind && a.reg == b.reg && a.value == b.value && a.divisor == b.divisor;
}

// A chip write at 5 ms, then the speaker on (divisor 0x0500) at 7 ms and off
// at 9 ms: the events each sink must see, at their machine times.
std::vector<audio::SoundEvent> PlayScript() {
    std::vector<audio::SoundEvent> expected;
    pc::AdvanceClock(pc::MsToTicks(5));
    PortWrite(kOplAddressPort, 0xA0);
    pc::Ticks at = pc::Now();
    PortWrite(kOplDataPort, 0x44);
    expected.push_back(audio::ChipWriteEvent(at, 0xA0, 0x44));
    pc::AdvanceClock(pc::MsToTicks(7) - pc::Now());
    PortWrite(kPitControlPort, kPitChannel2SquareWave);
    PortWrite(kPitChannel2Port, 0x00);
    PortWrite(kPitChannel2Port, 0x05);
    at = pc::Now();
    PortWrite(kPortB, kSpeakerGateAndData);
    expected.push_back(audio::SpeakerEvent(at, true, 0x0500));
    pc::AdvanceClock(pc::MsToTicks(9) - pc::Now());
    at = pc::Now();
    PortWrite(kPortB, 0x00);
    expected.push_back(audio::SpeakerEvent(at, false, 0x0500));
    return expected;
}

class SoundAttachTest : public ::testing::Test {
   protected:
    void SetUp() override {
        taken.clear();
        observed.clear();
        order.clear();
        pc::PowerOn(pc::ClockMode::Virtual);
    }
    void TearDown() override {
        audio::DetachSound();
        audio::ObserveSound(nullptr);
    }
};

TEST_F(SoundAttachTest, TheTargetAndTheObserverSeeEveryEventAtItsMachineTime) {
    struct Case {
        const char* name;
        bool target, observer;
    };
    const Case cases[] = {{"target alone", true, false}, {"observer alone", false, true}, {"both", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<audio::SoundEvent> mine;
        if (c.target) audio::AttachSound(audio::SoundTarget{Take, &mine});
        if (c.observer) audio::ObserveSound(Observe);
        std::vector<audio::SoundEvent> expected = PlayScript();
        const std::vector<audio::SoundEvent>& got = c.target ? mine : observed;
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(Same(got[i], expected[i])) << "event " << i;
        if (c.target && c.observer) {
            ASSERT_EQ(observed.size(), expected.size());
            EXPECT_EQ(std::string(order.begin(), order.end()), "ototot") << "the observer first, event by event";
        }
        EXPECT_EQ(audio::SoundAttached(), c.target);
        TearDown();
    }
}

TEST_F(SoundAttachTest, DetachingStopsTheTargetButNotTheObserver) {
    std::vector<audio::SoundEvent> first, second;
    audio::ObserveSound(Observe);
    audio::AttachSound(audio::SoundTarget{Take, &first});
    audio::AttachSound(audio::SoundTarget{Take, &second});  // replaces the first
    PortWrite(kOplAddressPort, 0x20);
    PortWrite(kOplDataPort, 0x01);
    audio::DetachSound();
    PortWrite(kOplDataPort, 0x02);
    EXPECT_TRUE(first.empty());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].value, 0x01);
    ASSERT_EQ(observed.size(), 2u);
    EXPECT_EQ(observed[1].value, 0x02);
    // Nobody listening: the machine's sink is empty, so the chip makes no
    // events at all.
    audio::ObserveSound(nullptr);
    EXPECT_EQ(pc::GetSoundSink().chipWrite, nullptr);
    EXPECT_EQ(pc::GetSoundSink().speaker, nullptr);
}

}  // namespace
