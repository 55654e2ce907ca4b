// What letting instruments ring out after a setup switch costs. Eight slots play a held chord
// on one mda instrument each; a switch puts another mda instrument into every slot while the
// old ones ring out. Reported: the resident memory the ringing instances still hold during
// the overlap (measured as what creating them took), the tail mixer's own memory (allocated
// once with the engine, whether anything rings or not) and the render plan's, and the time
// of one cycle while sixteen instances sound. Plug-ins that are not installed are left out.
//
// Run with LV2_PATH including /usr/lib/lv2 (the default search path does).

#include "audio/AudioEngine.h"
#include "audio/RenderPlan.h"
#include "backends/lv2/Lv2Instance.h"
#include "backends/lv2/Lv2PluginHost.h"
#include "backends/posix/SystemClock.h"
#include "backends/sim/SimAudioSystem.h"
#include "midi/MidiRouter.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tessiro;

constexpr double sampleRate = 48000;
constexpr std::uint32_t cycleFrames = 256;
constexpr int slots = 8;

const char* const before = "http://drobilla.net/plugins/mda/EPiano";
const char* const after = "http://drobilla.net/plugins/mda/Piano";

double residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1024.0;
}

struct Overlap {
    SystemClock clock;
    SimAudioSystem audio;
    MidiRouter router{clock};
    AudioEngine engine{audio, router, sampleRate, [](const TapBlock&) {}};
    Lv2PluginHost host;
    std::vector<float> left = std::vector<float>(cycleFrames),
                       right = std::vector<float>(cycleFrames);
    std::int64_t sampleTime = 0;
    double oldInstancesKiB = 0;
    bool ready = false;

    Overlap() {
        std::vector<std::shared_ptr<Lv2Instance>> old, fresh;
        const double start = residentKiB();
        for (int i = 0; i < slots; ++i) {
            std::string error;
            auto instance = Lv2Instance::create(host.world(), before, sampleRate, error);
            if (!instance) return;
            old.push_back(std::move(instance));
        }
        oldInstancesKiB = residentKiB() - start;
        for (int i = 0; i < slots; ++i) {
            std::string error;
            auto instance = Lv2Instance::create(host.world(), after, sampleRate, error);
            if (!instance) return;
            fresh.push_back(std::move(instance));
        }
        for (int i = 0; i < slots; ++i) {
            engine.attach(i, old[std::size_t(i)], 0.f);
            for (std::uint8_t note : {60, 64, 67}) {
                const std::uint8_t on[] = {0x90, note, 100};
                old[std::size_t(i)]->receiveMidi(0, on, 3);
            }
        }
        for (int i = 0; i < 20; ++i)
            cycle();
        for (int i = 0; i < slots; ++i) {
            engine.ringOut(i, 60.0); // held keys: they ring throughout
            engine.attach(i, fresh[std::size_t(i)], 0.f);
            const std::uint8_t on[] = {0x90, 72, 100};
            fresh[std::size_t(i)]->receiveMidi(0, on, 3);
        }
        ready = engine.tailCount() == std::size_t(slots);
    }

    void cycle() {
        AudioCycle c;
        c.frames = cycleFrames;
        c.sampleRate = sampleRate;
        c.sampleTime = sampleTime;
        c.hostTime = clock.hostTicks();
        c.output[0] = left.data();
        c.output[1] = right.data();
        engine.render(c);
        benchmark::DoNotOptimize(left.data());
        sampleTime += cycleFrames;
    }
};

void eightSlotsRingingOutBesideTheirNewInstruments(benchmark::State& state) {
    Overlap overlap;
    if (!overlap.ready) {
        state.SkipWithError("mda EPiano and Piano are needed (is mda-lv2 on LV2_PATH?)");
        return;
    }
    for (auto _ : state)
        overlap.cycle();
    state.counters["stillRinging"] = double(overlap.engine.tailCount());
    state.counters["ringingInstancesKiB"] = overlap.oldInstancesKiB;
    state.counters["tailMixerKiB"] = double(overlap.engine.tailMixerBytes()) / 1024.0;
    state.counters["planKiB"] = double(sizeof(RenderPlan)) / 1024.0;
    state.counters["tailsInPlanKiB"] =
        double(sizeof(RenderPlan::Tail) * RenderPlan::tailCapacity) / 1024.0;
    state.counters["periodShare"] =
        benchmark::Counter(double(state.iterations()) * cycleFrames / sampleRate,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

// About five seconds of sound: the time a tail may ring by default.
BENCHMARK(eightSlotsRingingOutBesideTheirNewInstruments)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000);
BENCHMARK_MAIN();
