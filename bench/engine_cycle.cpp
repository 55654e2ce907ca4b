// The engine's own cost of one 64-frame cycle with eight attached slots, as a fraction of the
// cycle's period at 48 kHz. The instruments write a constant, so plug-in work is all but left
// out; what remains is the plan, the router call, the gain stages, the taps, the sum and the
// master.
// With "timed" 1 the load monitor's timing wraps each cycle, as the audio backend does; with
// "taps" 0 no tap copies its blocks, as while nothing records; "frames" sets the cycle length.
#include "EngineBench.h"
#include "backends/posix/SystemClock.h"
#include "backends/sim/SimClock.h"
#include "backends/sim/SimInstrument.h"
#include "load/RenderStats.h"

#include <benchmark/benchmark.h>

using namespace tessiro;

namespace {

void engineCycle(benchmark::State& state) {
    constexpr double rate = 48000;
    SimClock clock;
    EngineBench bench(
        clock, static_cast<std::uint32_t>(state.range(2)), rate,
        [](const TapBlock& block) { benchmark::DoNotOptimize(block.channels[0][0]); });
    AudioEngine& engine = bench.engine();
    for (int slot = 0; slot < 8; ++slot) {
        // Read where it rendered, as a plug-in with one output per side is.
        auto instrument = std::make_shared<ConstantInstrument>(0.01f * float(slot + 1));
        instrument->setRendersInPlace();
        engine.attach(slot, instrument);
        engine.setGainDb(slot, -3.f * float(slot)); // gain stages do real work
    }
    engine.setMasterVolume(0.8f);
    if (state.range(1) == 0) engine.setTappedStreams(0);
    if (!bench.start(state)) return;

    SystemClock systemClock;
    RenderStats stats(systemClock, rate);
    RenderObserver* observer = state.range(0) != 0 ? &stats : nullptr;
    benchmark::DoNotOptimize(observer); // called through the interface, as the backend does
    for (auto _ : state)
        bench.render(state, observer);
    bench.finish(state);
    state.counters["dropped_tap_blocks"] = double(engine.droppedTapBlocks());
}

} // namespace

BENCHMARK(engineCycle)
    ->ArgNames({"timed", "taps", "frames"})
    ->Args({0, 1, 64})
    ->Args({1, 1, 64})
    ->Args({0, 0, 64})
    ->Args({0, 0, 256})
    ->Args({0, 1, 256});
BENCHMARK_MAIN();
