#pragma once

#include "audio/AudioEngine.h"
#include "backends/sim/SimAudioSystem.h"
#include "midi/MidiRouter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tessiro {

// An engine on the simulated audio system, rendered cycle by cycle as fast as it goes, for the
// benchmarks of the render path. Attach and set it up through engine(), then start().
class EngineBench {
public:
    EngineBench(const Clock& clock, std::uint32_t frames, double rate, AudioEngine::TapHandler taps)
        : audio_(&clock), router_(clock), engine_(audio_, router_, rate, std::move(taps)),
          left_(frames), right_(frames) {
        cycle_.frames = frames;
        cycle_.sampleRate = rate;
        cycle_.output[0] = left_.data();
        cycle_.output[1] = right_.data();
    }

    AudioEngine& engine() { return engine_; }
    const std::vector<float>& left() const { return left_; }

    // False, with the benchmark skipped for the reason, when the engine does not start.
    bool start(benchmark::State& state) {
        std::string error;
        if (engine_.start(error)) return true;
        state.SkipWithError(error.c_str());
        return false;
    }

    // One cycle inside the loop of `state`, told to `observer` as the backend does. Cycles
    // come far faster than in real time: every 512th first lets the tap thread catch up,
    // untimed, so that the taps copy every block as they would instead of dropping most.
    void render(benchmark::State& state, RenderObserver* observer = nullptr) {
        if (++sinceDrain_ == 512) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            sinceDrain_ = 0;
            state.ResumeTiming();
        }
        if (observer) observer->willRender(cycle_);
        engine_.render(cycle_);
        if (observer) observer->didRender(cycle_);
        cycle_.sampleTime += cycle_.frames;
        cycle_.hostTime += std::uint64_t(cycle_.frames / cycle_.sampleRate * 1e9);
        benchmark::DoNotOptimize(left_.data());
        benchmark::ClobberMemory();
    }

    // Stops the engine and reports a cycle's cost as a fraction of its period: seconds per
    // cycle divided by the period, time / (iterations × period).
    void finish(benchmark::State& state) {
        engine_.stop();
        const double period = cycle_.frames / cycle_.sampleRate;
        state.counters["fraction_of_period"] =
            benchmark::Counter(double(state.iterations()) * period,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

private:
    SimAudioSystem audio_;
    MidiRouter router_;
    AudioEngine engine_;
    std::vector<float> left_, right_;
    AudioCycle cycle_;
    std::int64_t sinceDrain_ = 0;
};

} // namespace tessiro
