// The bare cost of rendering LV2 instruments: eight mda instrument instances, 64-frame cycles,
// a steady stream of notes, Lv2Instance::render called directly. The engine benchmark compares
// its own cycle against this one. Plug-ins that are not installed are left out; with none of
// them the benchmark reports an error instead of a figure.
//
// Run with LV2_PATH including /usr/lib/lv2 (the default search path does).

#include "backends/lv2/Lv2Instance.h"
#include "backends/lv2/Lv2PluginHost.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tessiro;

constexpr double sampleRate = 48000;
constexpr std::uint32_t cycleFrames = 64;
constexpr int instanceCount = 8;
// A new note on every instance about every 43 ms, each held for four of those.
constexpr int cyclesPerNote = 32;
constexpr int notesHeld = 4;

const char* const instrumentUris[] = {
    "http://drobilla.net/plugins/mda/EPiano",
    "http://drobilla.net/plugins/mda/Piano",
    "http://drobilla.net/plugins/mda/JX10",
    "http://drobilla.net/plugins/mda/DX10",
};

struct Rack {
    std::unique_ptr<Lv2PluginHost> host;
    std::vector<std::unique_ptr<Lv2Instance>> instances;
    std::vector<std::string> missing;
};

Rack& rack() {
    static Rack built = [] {
        Rack r;
        r.host = std::make_unique<Lv2PluginHost>();
        std::vector<std::string> available;
        for (const char* uri : instrumentUris) {
            std::string error;
            if (auto probe = Lv2Instance::create(r.host->world(), uri, sampleRate, error)) {
                available.push_back(uri);
            } else {
                r.missing.push_back(std::string(uri) + " (" + error + ")");
            }
        }
        for (int slot = 0; !available.empty() && slot < instanceCount; ++slot) {
            std::string error;
            auto instance = Lv2Instance::create(r.host->world(),
                                                available[std::size_t(slot) % available.size()],
                                                sampleRate, error);
            if (instance) r.instances.push_back(std::move(instance));
        }
        for (const std::string& uri : r.missing)
            std::fprintf(stderr, "left out: %s\n", uri.c_str());
        return r;
    }();
    return built;
}

void sendNote(Lv2Instance& instance, std::uint8_t status, int note, std::uint8_t velocity) {
    const std::uint8_t bytes[] = {status, static_cast<std::uint8_t>(note), velocity};
    instance.receiveMidi(cycleFrames / 2, bytes, sizeof bytes);
}

void eightInstrumentsRenderOneCycle(benchmark::State& state) {
    Rack& r = rack();
    if (r.instances.empty()) {
        state.SkipWithError("no mda instrument could be created (is mda-lv2 on LV2_PATH?)");
        return;
    }
    std::vector<float> left(cycleFrames), right(cycleFrames);
    long cycle = 0;
    for (auto _ : state) {
        if (cycle % cyclesPerNote == 0) {
            const long step = cycle / cyclesPerNote;
            for (std::size_t i = 0; i < r.instances.size(); ++i) {
                const int base = 48 + int(i) * 3;
                sendNote(*r.instances[i], 0x90, base + int(step % 24), 100);
                if (step >= notesHeld) {
                    sendNote(*r.instances[i], 0x80, base + int((step - notesHeld) % 24), 0);
                }
            }
        }
        for (auto& instance : r.instances) {
            instance->render(cycleFrames, left.data(), right.data());
            benchmark::DoNotOptimize(left.data());
            benchmark::DoNotOptimize(right.data());
        }
        ++cycle;
    }
    state.counters["instances"] = double(r.instances.size());
    // The share of a 64-frame period at 48 kHz that one cycle takes.
    state.counters["periodShare"] =
        benchmark::Counter(double(state.iterations()) * cycleFrames / sampleRate,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * std::int64_t(cycleFrames) *
                            std::int64_t(r.instances.size()));
}

} // namespace

BENCHMARK(eightInstrumentsRenderOneCycle)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
