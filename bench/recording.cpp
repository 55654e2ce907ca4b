// Recording eight stems and the mix at 64-frame cycles: how much faster than real time the
// writer thread puts them on disk, and what recording adds to the render thread's cycle
// (nothing but the tap copies it always makes: the recorder is fed on the tap thread).
#include "EngineBench.h"
#include "backends/sim/MemoryPreferences.h"
#include "backends/sim/SimClock.h"
#include "backends/sim/SimDesktop.h"
#include "backends/sim/SimDialogs.h"
#include "backends/sim/SimInstrument.h"
#include "backends/sim/SimMainLoop.h"
#include "recording/SessionRecorder.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <vector>

using namespace tessiro;

namespace {

constexpr std::uint32_t frames = 64;
constexpr double rate = 48000;

struct Studio {
    SimClock clock;
    SimMainLoop loop{clock};
    MemoryPreferences prefs;
    SimDialogs dialogs;
    SimDesktop desktop;
    test::TempFolder dir;
    SessionRecorder recorder{{loop, clock, prefs, dialogs, desktop, dir / "Recordings", false}};

    std::map<int, std::string> names() const {
        std::map<int, std::string> n;
        for (int i = 0; i < 8; ++i)
            n[i] = "Acme: Voice " + std::to_string(i + 1);
        return n;
    }
};

// Six seconds of eight stems and the mix (less than a session buffers) handed over as fast as
// the taps could, then finished: the time until every file is closed, against the six seconds
// they hold.
void writerThroughput(benchmark::State& state) {
    constexpr double seconds = 6;
    std::vector<float> left(frames, 0.25f), right(frames, -0.25f);
    const float* channels[2] = {left.data(), right.data()};
    const auto cycles = static_cast<std::int64_t>(seconds * rate / frames);
    double wall = 0;
    for (auto _ : state) {
        Studio studio;
        auto began = std::chrono::steady_clock::now();
        studio.recorder.start(rate, studio.names(), 120);
        for (std::int64_t c = 0; c < cycles; ++c) {
            for (int stream = 0; stream < SessionRecorder::streamCount; ++stream)
                studio.recorder.append(stream, channels, 2, frames, c * frames,
                                       studio.clock.hostTicks());
        }
        studio.recorder.finishNow();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (studio.recorder.failure()) state.SkipWithError(studio.recorder.failure()->c_str());
    }
    state.counters["times_real_time"] = seconds * double(state.iterations()) / wall;
}

// One 64-frame render cycle of eight slots while their stems and the mix are recorded.
void renderWhileRecording(benchmark::State& state) {
    const bool recording = state.range(0) != 0;
    Studio studio;
    EngineBench bench(studio.clock, frames, rate, [&](const TapBlock& block) {
        studio.recorder.append(block.stream, block.channels, 2, block.frames, block.sampleTime,
                               block.hostTime);
    });
    for (int slot = 0; slot < 8; ++slot)
        bench.engine().attach(slot, std::make_shared<ConstantInstrument>(0.01f * float(slot + 1)));
    if (!bench.start(state)) return;
    if (recording) studio.recorder.start(rate, studio.names(), 120);
    // Every 512th cycle lets the tap thread, and the recorder behind it, keep up.
    for (auto _ : state)
        bench.render(state);
    bench.finish(state);
    studio.recorder.finishNow();
}

} // namespace

BENCHMARK(writerThroughput)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(renderWhileRecording)->Arg(0)->Arg(1);
BENCHMARK_MAIN();
