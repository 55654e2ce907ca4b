// One 64-frame cycle with eight slots whose instruments ring out: each holds sixteen voices
// that decay sample by sample into the denormal range and start again once silent, as long
// tails and filters do. The figure is the cycle's cost as a fraction of its period at 48 kHz;
// with denormals flushed to zero the tails end where the denormal range begins.
#include "EngineBench.h"
#include "backends/sim/SimClock.h"
#include "backends/sim/SimInstrument.h"

#include <benchmark/benchmark.h>

#include <array>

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
    SimClock clock;
    EngineBench bench(clock, 64, 48000, [](const TapBlock& block) {
        benchmark::DoNotOptimize(block.channels[0][0]);
    });
    for (int slot = 0; slot < 8; ++slot)
        bench.engine().attach(slot, std::make_shared<RingingInstrument>(slot));
    if (!bench.start(state)) return;
    for (auto _ : state)
        bench.render(state);
    bench.finish(state);
}

} // namespace

BENCHMARK(ringingTails)->MinTime(2.0);
BENCHMARK_MAIN();
