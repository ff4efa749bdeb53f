// The cost of scripted input on the virtual clock: scheduling a long script
// of keys in time order and running the clock through them. Each key should
// cost the same however long the script is.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/pc/machine.h"

namespace {

constexpr pc::Ticks kKeyApart = pc::MsToTicks(150);

uint64_t ran = 0;
void CountInput(void*) { ++ran; }

void BM_ScriptedInputs(benchmark::State& state) {
    const int64_t count = state.range(0);
    for (auto _ : state) {
        pc::PowerOn(pc::ClockMode::Virtual);
        ran = 0;
        for (int64_t i = 0; i < count; ++i) pc::ScheduleInput(static_cast<pc::Ticks>(i) * kKeyApart, CountInput, nullptr);
        // A second at a time, as a long run's waits go.
        const pc::Ticks end = static_cast<pc::Ticks>(count) * kKeyApart;
        while (pc::Now() < end) pc::AdvanceClock(pc::kPitHz);
        benchmark::DoNotOptimize(ran);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ScriptedInputs)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
