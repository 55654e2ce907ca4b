// The engine's own cost of one 64-frame cycle with eight attached slots, as a fraction of the
// cycle's period at 48 kHz. The instruments write a constant, so plug-in work is all but left
// out; what remains is the plan, the router call, the gain stages, the taps, the sum and the
// master.
// With "timed" 1 the load monitor's timing wraps each cycle, as the audio backend does; with
// "taps" 0 no tap copies its blocks, as while nothing records; "frames" sets the cycle length.
#include "audio/AudioEngine.h"
#include "backends/posix/SystemClock.h"
#include "backends/sim/SimAudioSystem.h"
#include "backends/sim/SimClock.h"
#include "backends/sim/SimInstrument.h"
#include "load/RenderStats.h"
#include "midi/MidiRouter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace tessiro;

namespace {

void engineCycle(benchmark::State& state) {
    const auto frames = static_cast<std::uint32_t>(state.range(2));
    constexpr double rate = 48000;
    SimClock clock;
    SimAudioSystem audio(&clock);
    MidiRouter router(clock);
    AudioEngine engine(audio, router, rate, [](const TapBlock& block) {
        benchmark::DoNotOptimize(block.channels[0][0]);
    });
    for (int slot = 0; slot < 8; ++slot) {
        // Read where it rendered, as a plug-in with one output per side is.
        auto instrument = std::make_shared<ConstantInstrument>(0.01f * float(slot + 1));
        instrument->setRendersInPlace();
        engine.attach(slot, instrument);
        engine.setGainDb(slot, -3.f * float(slot)); // gain stages do real work
    }
    engine.setMasterVolume(0.8f);
    if (state.range(1) == 0) engine.setTappedStreams(0);
    std::string error;
    if (!engine.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }

    SystemClock systemClock;
    RenderStats stats(systemClock, rate);
    RenderObserver* observer = state.range(0) != 0 ? &stats : nullptr;
    benchmark::DoNotOptimize(observer); // called through the interface, as the backend does

    std::vector<float> left(frames), right(frames);
    AudioCycle cycle;
    cycle.frames = frames;
    cycle.sampleRate = rate;
    cycle.output[0] = left.data();
    cycle.output[1] = right.data();
    std::int64_t sinceDrain = 0;
    for (auto _ : state) {
        // Cycles come far faster than in real time: let the tap thread catch up now and then,
        // so the taps copy every block as they would, instead of dropping most of them.
        if (++sinceDrain == 512) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            sinceDrain = 0;
            state.ResumeTiming();
        }
        if (observer) observer->willRender(cycle);
        engine.render(cycle);
        if (observer) observer->didRender(cycle);
        cycle.sampleTime += frames;
        cycle.hostTime += std::uint64_t(frames / rate * 1e9);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    engine.stop();

    const double period = frames / rate;
    // Seconds per cycle divided by the period: time / (iterations × period).
    state.counters["fraction_of_period"] =
        benchmark::Counter(double(state.iterations()) * period,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
