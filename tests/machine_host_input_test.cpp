// The display's look for input (PollHostInput) on the host's clock: a
// display called in the Sync that ends a host wait asks the host nothing,
// since that wait's waitInput has just looked; at any other Sync it asks.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/pc/machine.h"

namespace {

struct Looks {
    int waits = 0;
    bool waited = false;  // a wait came back since the display last ran
    int polls = 0;
    int displaysAfterWait = 0, pollsAfterWait = 0;
    int otherDisplays = 0, otherPolls = 0;
};
Looks looks;

bool Wait(pc::Ticks span) {
    ++looks.waits;
    std::this_thread::sleep_for(std::chrono::nanoseconds((span * 1000000000ull + pc::kPitHz - 1) / pc::kPitHz));
    looks.waited = true;
    return false;
}

void Poll() { ++looks.polls; }

void Display() {
    int before = looks.polls;
    pc::PollHostInput();
    int asked = looks.polls - before;
    if (looks.waited) {
        looks.waited = false;
        ++looks.displaysAfterWait;
        looks.pollsAfterWait += asked;
    } else {
        ++looks.otherDisplays;
        looks.otherPolls += asked;
    }
}

TEST(MachineHostInput, TheSyncThatEndsAWaitDoesNotLookAgain) {
    looks = Looks{};
    pc::PowerOn(pc::ClockMode::Host);
    pc::HostHooks hooks;
    hooks.waitInput = Wait;
    hooks.pollInput = Poll;
    hooks.display = Display;
    pc::SetHostHooks(hooks);
    // The power-on timer ticks every 55 ms: a few sleeps in 200 ms.
    pc::AdvanceClock(pc::MsToTicks(200));
    pc::Sync();
    EXPECT_GE(looks.waits, 2);
    EXPECT_GE(looks.displaysAfterWait, 2);
    EXPECT_EQ(looks.pollsAfterWait, 0);
    EXPECT_GE(looks.otherDisplays, 1);
    EXPECT_EQ(looks.otherPolls, looks.otherDisplays);
    pc::SetHostHooks(pc::HostHooks{});
    pc::PowerOn(pc::ClockMode::Virtual);
}

}  // namespace
