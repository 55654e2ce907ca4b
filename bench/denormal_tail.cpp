// One 64-frame cycle with eight slots whose instruments ring out: each holds sixteen voices
// that decay sample by sample into the denormal range and start again once silent, as long
// tails and filters do. The figure is the cycle's cost as a fraction of its period at 48 kHz;
// with denormals flushed to zero the tails end where the denormal range begins.
#include "audio/AudioEngine.h"
#include "backends/sim/SimAudioSystem.h"
#include "backends/sim/SimClock.h"
#include "backends/sim/SimInstrument.h"
#include "midi/MidiRouter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <thread>
#include <vector>

using namespace tessiro;

namespace {

class RingingInstrument final : public SimInstrument {
public:
    explicit RingingInstrument(int seed) {
        // Voices at different points of their decay, so that some are always in the tail.
        for (std::size_t v = 0; v < voices_.size(); ++v)
            voices_[v] = startLevel * float(1 + (seed * 7 + int(v)) % 13) / 13.f;
    }

protected:
    void renderSound(std::uint32_t frames, float* left, float* right) noexcept override {
        for (std::uint32_t f = 0; f < frames; ++f) {
            float sum = 0;
            for (float& voice : voices_) {
                voice *= decay;
                if (voice == 0) voice = startLevel;
                sum += voice;
            }
            left[f] = sum;
            right[f] = sum;
        }
    }

private:
    // From 1e-30 a decay of 0.999 a sample reaches the denormal range (below 1.2e-38) after
    // about 18,000 samples and leaves it, at zero, some 16,000 samples later.
    static constexpr float startLevel = 1e-30f;
    static constexpr float decay = 0.999f;
    std::array<float, 16> voices_{};
};

void ringingTails(benchmark::State& state) {
    constexpr std::uint32_t frames = 64;
    constexpr double rate = 48000;
    SimClock clock;
    SimAudioSystem audio(&clock);
    MidiRouter router(clock);
    AudioEngine engine(audio, router, rate, [](const TapBlock& block) {
        benchmark::DoNotOptimize(block.channels[0][0]);
    });
    for (int slot = 0; slot < 8; ++slot)
        engine.attach(slot, std::make_shared<RingingInstrument>(slot));
    std::string error;
    if (!engine.start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }

    std::vector<float> left(frames), right(frames);
    AudioCycle cycle;
    cycle.frames = frames;
    cycle.sampleRate = rate;
    cycle.output[0] = left.data();
    cycle.output[1] = right.data();
    std::int64_t sinceDrain = 0;
    for (auto _ : state) {
        // Let the tap thread catch up now and then, as in bench_engine_cycle.
        if (++sinceDrain == 512) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            sinceDrain = 0;
            state.ResumeTiming();
        }
        engine.render(cycle);
        cycle.sampleTime += frames;
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    engine.stop();

    const double period = frames / rate;
    state.counters["fraction_of_period"] =
        benchmark::Counter(double(state.iterations()) * period,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(ringingTails)->MinTime(2.0);
BENCHMARK_MAIN();
