// Click to first sound: a setup kept ready against one that loads on recall, with the mda ePiano
// and with a slow-loading instrument (the ePiano held back 300 ms at creation, as a sampler
// reading its samples is). Real LV2 instances, the engine driven in 256-frame cycles at a device's
// pace, a note sent in every cycle after the click; the time is the wall-clock time
// from the click to the first audible cycle. Counters: cycles to the first sound, and the memory
// the ready setup holds (the resident set it added, or with the ePiano in a process of its own,
// what that process reports holding).
// Run with LV2_PATH including /usr/lib/lv2 (the default search path does).

#include "backends/lv2/Lv2PluginHost.h"
#include "backends/posix/PosixProcessInfo.h"
#include "backends/sim/MemoryPreferences.h"
#include "backends/sim/SimAudioSystem.h"
#include "backends/sim/SimClock.h"
#include "backends/sim/SimDesktop.h"
#include "backends/sim/SimDialogs.h"
#include "backends/sim/SimMainLoop.h"
#include "backends/sim/SimMidiSystem.h"
#include "host/TessiroManager.h"
#include "setups/SetupStore.h"
#include "util/Diagnostics.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

namespace {

using namespace tessiro;

constexpr const char* ePianoUri = "http://drobilla.net/plugins/mda/EPiano";
constexpr std::uint32_t cycleFrames = 256;
constexpr auto slowCreation = std::chrono::milliseconds(300);

Lv2PluginHost& lv2() {
    static Lv2PluginHost host(std::nullopt, std::string(TESSIRO_BRIDGE_PATH));
    return host;
}

// The LV2 host, with every creation taking a while longer.
class SlowPluginHost final : public PluginHost {
public:
    std::vector<PluginComponent> instruments() override { return lv2().instruments(); }
    void instantiate(const PluginComponent& component, bool outOfProcess, double sampleRate,
                     Completion completion) override {
        lv2().instantiate(
            component, outOfProcess, sampleRate,
            [completion = std::move(completion)](std::unique_ptr<PluginInstance> instance,
                                                 std::optional<std::string> error) mutable {
                std::this_thread::sleep_for(slowCreation); // a worker thread
                completion(std::move(instance), std::move(error));
            });
    }
};

struct Rig {
    SimClock clock;
    SimMainLoop loop{clock};
    MemoryPreferences prefs;
    SimAudioSystem audio{&clock};
    SimMidiSystem midi;
    SlowPluginHost slow;
    SimDialogs dialogs;
    SimDesktop desktop;
    PosixProcessInfo process;
    std::filesystem::path folder;
    std::unique_ptr<TessiroManager> host;
    bool usable = false;
    std::chrono::steady_clock::time_point nextCycle;

    Rig(bool ready, bool slowLoading, bool apart) {
        std::random_device rd;
        folder = std::filesystem::temp_directory_path() / ("tessiro-bench-" + std::to_string(rd()));
        setDiagnosticSinkForTesting([](std::string_view) {});
        SimAudioDevice device;
        device.description = {1, "bench", "Bench", 2, 0};
        device.nominalSampleRate = 48000;
        device.bufferFrameSize = cycleFrames;
        audio.addDevice(device);
        prefs.setInt(ReadySetups::keepKey,
                     int(ready ? KeepSetupsReady::all : KeepSetupsReady::off));
        PluginHost& plugins = slowLoading ? static_cast<PluginHost&>(slow) : lv2();
        Platform platform{loop,    clock,   prefs,  audio,      midi,     plugins,
                          dialogs, desktop, folder, [](int) {}, &process, folder / "Recordings"};
        host = std::make_unique<TessiroManager>(platform);
        const auto& list = host->plugins.get();
        auto ePiano = std::find_if(list.begin(), list.end(), [](const PluginInfo& p) {
            return p.componentDescription.uri == ePianoUri;
        });
        if (ePiano == list.end()) return;
        SetupFile quiet{"Quiet", {{SlotConfig{}, std::nullopt}}};
        SlotConfig config;
        config.pluginID = ePiano->id;
        config.channel = 0;
        config.ownProcess = apart;
        SetupFile playing{"ePiano", {{config, std::nullopt}}};
        writeSetup(folder, 0, quiet);
        writeSetup(folder, 1, playing);
        host->setupNames.set(loadSetupNames(folder));
        host->clickSetup(0);
        host->start();
        usable = host->isRunning.get();
    }
    ~Rig() {
        host.reset();
        setDiagnosticSinkForTesting({});
        std::filesystem::remove_all(folder);
    }

    // One cycle with a note in it, at the pace of a real device, and whatever the main loop has
    // to do meanwhile.
    bool cycleIsAudible() {
        std::this_thread::sleep_until(nextCycle);
        nextCycle += std::chrono::microseconds(1000000 * cycleFrames / 48000);
        audio.runCycle(cycleFrames, {{0, 0, 0x90, 60, 100}});
        loop.advance(0.001);
        const auto& out = audio.outputLeft();
        return std::any_of(out.begin(), out.begin() + cycleFrames,
                           [](float s) { return std::fabs(s) > 1e-4f; });
    }
    void settle(bool ready) {
        // Back on the quiet setup, until the ePiano is ready again (or for a moment).
        host->clickSetup(0);
        for (int i = 0; i < 5000; ++i) {
            audio.runCycle(cycleFrames, {{0, 0, 0x80, 60, 0}});
            loop.advance(0.01);
            if (!ready && i > 20) return;
            if (ready && host->readySetups().readyMemory.get()[1]) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

void clickToFirstSound(benchmark::State& state) {
    const bool ready = state.range(0) != 0;
    const bool slowLoading = state.range(1) != 0;
    const bool apart = state.range(2) != 0;
    Rig rig(ready, slowLoading, apart);
    if (!rig.usable) {
        state.SkipWithError("the mda ePiano is not available");
        return;
    }
    double cycles = 0, readyBytes = 0;
    std::int64_t clicks = 0;
    for (auto _ : state) {
        rig.settle(ready);
        if (ready && rig.host->readySetups().readyMemory.get()[1]) {
            readyBytes += double(*rig.host->readySetups().readyMemory.get()[1]);
        }
        const auto start = std::chrono::steady_clock::now();
        rig.nextCycle = start;
        rig.host->clickSetup(1);
        int n = 1;
        while (!rig.cycleIsAudible() && n < 100000)
            ++n;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cycles += n;
        ++clicks;
    }
    state.counters["cycles"] = cycles / double(std::max<std::int64_t>(clicks, 1));
    if (ready) {
        state.counters["readyMB"] =
            readyBytes / double(std::max<std::int64_t>(clicks, 1)) / double(1 << 20);
    }
}

} // namespace

BENCHMARK(clickToFirstSound)
    ->ArgNames({"ready", "slow", "apart"})
    ->Args({1, 0, 0})
    ->Args({0, 0, 0})
    ->Args({1, 1, 0})
    ->Args({0, 1, 0})
    ->Args({1, 0, 1})
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
