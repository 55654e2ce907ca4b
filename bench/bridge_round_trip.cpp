// Plug-ins in their own process at 64-frame cycles. BM_BridgeRoundTrip: what one bridged slot
// adds to a cycle over the same instrument in process (the handshake there and back), as the
// median and the 99.9th percentile of the per-cycle difference (goal: median at most 15 us).
// BM_EightEPianos: one whole cycle of eight mda ePianos playing chords, in process one after
// the other, against bridged ones rendering side by side on other cores (goal: bridged faster
// once there are four cores or more).
//
// The timing thread asks for SCHED_FIFO as JACK's render thread has it (bridges then adopt it);
// the counter `realtime` says whether the system allowed it.
// Run with LV2_PATH including /usr/lib/lv2 (the default search path does).

#include "backends/bridge/BridgeInstance.h"
#include "backends/bridge/RenderPriority.h"
#include "backends/lv2/Lv2Instance.h"
#include "backends/lv2/Lv2PluginHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace tessiro;

constexpr double sampleRate = 48000;
constexpr std::uint32_t cycleFrames = 64;
constexpr int pianoCount = 8;
constexpr const char* ePianoUri = "http://drobilla.net/plugins/mda/EPiano";
// A bench measures the bridge's speed, not its deadline: never give up on a cycle.
constexpr double patientShare = 1000;

Lv2PluginHost& host() {
    static Lv2PluginHost shared(std::nullopt, std::string(TESSIRO_BRIDGE_PATH));
    return shared;
}

constexpr int renderPriority = 10; // what jackd gives its clients by default

// Once per benchmark thread, before any bridge hears of the priority.
bool realtime() {
    static thread_local const bool allowed = bridge::adoptRealtimePriority(renderPriority);
    return allowed;
}

std::unique_ptr<PluginInstance> create(bool outOfProcess) {
    std::mutex mutex;
    std::condition_variable arrived;
    std::unique_ptr<PluginInstance> result;
    bool done = false;
    PluginComponent component;
    component.uri = ePianoUri;
    host().instantiate(component, outOfProcess, sampleRate,
                       [&](std::unique_ptr<PluginInstance> instance, std::optional<std::string>) {
                           std::lock_guard guard(mutex);
                           result = std::move(instance);
                           done = true;
                           arrived.notify_all();
                       });
    std::unique_lock lock(mutex);
    arrived.wait_for(lock, std::chrono::seconds(30), [&] { return done; });
    if (auto* bridged = dynamic_cast<BridgeInstance*>(result.get())) {
        bridged->setDeadlineShare(patientShare);
    }
    return result;
}

// A chord changing every 32 cycles keeps the instrument busy as a musician would.
void play(PluginInstance& instance, std::uint64_t cycle) {
    if (cycle % 32 != 0) return;
    const int root = 48 + int(cycle / 32 % 12);
    for (int step : {0, 4, 7, 12}) {
        const std::uint8_t off[] = {0x80, std::uint8_t(root - 1 + step), 0};
        const std::uint8_t on[] = {0x90, std::uint8_t(root + step), 90};
        instance.receiveMidi(0, off, sizeof off);
        instance.receiveMidi(1, on, sizeof on);
    }
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(share * double(values.size())))];
}

void BM_BridgeRoundTrip(benchmark::State& state) {
    state.counters["realtime"] = realtime();
    auto local = create(false);
    auto remote = create(true);
    if (!local || !remote) {
        state.SkipWithError("the mda ePiano (or tessiro-bridge) is not available");
        return;
    }
    std::vector<float> left(cycleFrames), right(cycleFrames);
    std::vector<double> added;
    added.reserve(1 << 20);
    std::uint64_t cycle = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        play(*local, cycle);
        play(*remote, cycle);
        ++cycle;
        auto start = Clock::now();
        local->render(cycleFrames, left.data(), right.data());
        auto middle = Clock::now();
        remote->beginRender(cycleFrames);
        remote->render(cycleFrames, left.data(), right.data());
        auto end = Clock::now();
        benchmark::DoNotOptimize(left.data());
        if (added.size() < added.capacity()) {
            added.push_back(
                std::chrono::duration<double, std::micro>((end - middle) - (middle - start))
                    .count());
        }
    }
    state.counters["added_median_us"] = percentile(added, 0.5);
    state.counters["added_p999_us"] = percentile(added, 0.999);
    state.counters["late_cycles"] =
        double(static_cast<BridgeInstance*>(remote.get())->lateCycles());
}
BENCHMARK(BM_BridgeRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_EightEPianos(benchmark::State& state) {
    state.counters["realtime"] = realtime();
    const bool bridged = state.range(0) == 1;
    std::vector<std::unique_ptr<PluginInstance>> pianos;
    for (int i = 0; i < pianoCount; ++i) {
        if (auto piano = create(bridged)) pianos.push_back(std::move(piano));
    }
    if (pianos.size() != pianoCount) {
        state.SkipWithError("the mda ePiano (or tessiro-bridge) is not available");
        return;
    }
    std::vector<float> left(cycleFrames), right(cycleFrames);
    std::uint64_t cycle = 0;
    for (auto _ : state) {
        for (auto& piano : pianos)
            play(*piano, cycle);
        ++cycle;
        // As the engine does: every bridge is woken first, then each is collected.
        for (auto& piano : pianos)
            piano->beginRender(cycleFrames);
        for (auto& piano : pianos)
            piano->render(cycleFrames, left.data(), right.data());
        benchmark::DoNotOptimize(left.data());
    }
    state.SetLabel(bridged ? "bridged" : "in process");
}
BENCHMARK(BM_EightEPianos)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
