// Eight mda instrument instances at 64-frame cycles with a steady stream of notes: their bare
// cost (Lv2Instance::render called directly), the same instruments played through Tessiro's
// router and graph, and the ratio of the two measured side by side in one run (the figure that
// tells the host's own cost). Plug-ins that are not installed are left out; with none of them
// the benchmarks report an error instead of a figure.
//
// Run with LV2_PATH including /usr/lib/lv2 (the default search path does).

#include "audio/AudioEngine.h"
#include "backends/lv2/Lv2Instance.h"
#include "backends/lv2/Lv2PluginHost.h"
#include "backends/posix/SystemClock.h"
#include "backends/sim/SimAudioSystem.h"
#include "midi/MidiRouter.h"

#include <benchmark/benchmark.h>

#include <chrono>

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
// A note started at one step is released four steps later, 4 × 32 cycles or about 171 ms, so the
// notes of four successive steps overlap on each instance. Keep this below the 24 notes of the
// pattern, or a note would be started again while still held.
constexpr int notesHeld = 4;

const char* const instrumentUris[] = {
    "http://drobilla.net/plugins/mda/EPiano",
    "http://drobilla.net/plugins/mda/Piano",
    "http://drobilla.net/plugins/mda/JX10",
    "http://drobilla.net/plugins/mda/DX10",
};

// The instances are created from the host's world, so `host` is declared first: members are
// destroyed in reverse order and the instances go before it. Holding the host by pointer also
// keeps its address fixed when a Rack is moved.
struct Rack {
    std::unique_ptr<Lv2PluginHost> host;
    std::vector<std::shared_ptr<Lv2Instance>> instances;
    std::vector<std::string> missing;
};

// Built on the first call and shared by the three benchmarks, which the library may call several
// times while it settles on an iteration count. Plug-in loading thus happens once, and before the
// timed loops, since each benchmark calls this first.
Rack& rack() {
    static Rack built = [] {
        Rack r;
        r.host = std::make_unique<Lv2PluginHost>();
        std::vector<std::string> available;
        for (const char* uri : instrumentUris) {
            std::string error;
            // The probe only finds out whether the plug-in can be created at this rate; it is
            // destroyed at the end of the if statement, and only the URI is kept.
            if (auto probe = Lv2Instance::create(r.host->world(), uri, sampleRate, error)) {
                available.push_back(uri);
            } else {
                r.missing.push_back(std::string(uri) + " (" + error + ")");
            }
        }
        // Deals the available plug-ins out in turn: four of them give two instances each, three
        // give 3, 3 and 2. The test for an empty list also keeps the modulo below from dividing by
        // zero.
        for (int slot = 0; !available.empty() && slot < instanceCount; ++slot) {
            std::string error;
            auto instance = Lv2Instance::create(r.host->world(),
                                                available[std::size_t(slot) % available.size()],
                                                sampleRate, error);
            // A failed creation leaves no gap, so the rack can hold fewer than eight; the code
            // below goes by `instances.size()`, not by `instanceCount`.
            if (instance) r.instances.push_back(std::move(instance));
        }
        for (const std::string& uri : r.missing)
            std::fprintf(stderr, "left out: %s\n", uri.c_str());
        return r;
    }();
    return built;
}

// The event falls at frame 32, the middle of the cycle, rather than on its edge.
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
                // Each instance plays 24 rising semitones from its own base. Instance 2 starts at
                // 54: at step 5 it starts note 59 and releases 55, the note of step 1. The highest
                // note is 69 + 23 = 92, within MIDI's 127.
                const int base = 48 + int(i) * 3;
                sendNote(*r.instances[i], 0x90, base + int(step % 24), 100);
                // The first four steps have nothing old enough to release.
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
    // An item is one frame of one instance, so a full rack counts 8 × 64 = 512 a cycle.
    state.SetItemsProcessed(state.iterations() * std::int64_t(cycleFrames) *
                            std::int64_t(r.instances.size()));
}

// The same rack attached to the engine, its notes routed by the router from a MIDI source.
struct Graph {
    // The order of these members matters: the router is initialised from the clock, and the engine
    // from the audio system and the router, so each must come after what it uses. The engine is
    // also destroyed before them.
    SystemClock clock;
    SimAudioSystem audio;
    MidiRouter router{clock};
    AudioEngine engine{audio, router, sampleRate, [](const TapBlock&) {}};
    std::vector<float> left = std::vector<float>(cycleFrames),
                       right = std::vector<float>(cycleFrames);
    std::vector<MidiInputEvent> midi;
    long cycle = 0;

    // Instances are attached and routes published before the engine starts, so the first rendered
    // cycle already finds the whole rack. Slot, route and MIDI channel all derive from the same
    // index.
    explicit Graph(Rack& r) {
        std::vector<MidiRoute> routes;
        for (std::size_t i = 0; i < r.instances.size(); ++i) {
            engine.attach(int(i), r.instances[i], 0.0f);
            routes.push_back({int(i), int(i) + 1, std::nullopt, r.instances[i], 0, {}, {}});
        }
        router.publishRoutes(std::move(routes));
        std::string error;
        engine.start(error);
        // Room for a note-on and a note-off per instance, the most one cycle produces, so filling
        // the list does not allocate inside the timed loop.
        midi.reserve(2 * instanceCount);
    }
    ~Graph() { engine.stop(); }

    // Plays the same note pattern as the direct benchmark, but as channel messages in the cycle's
    // MIDI input: instance 2 is addressed with status 0x92 or 0x82. `instances` must not exceed
    // 16, the channels a status byte can name.
    void renderOneCycle(std::size_t instances) {
        midi.clear();
        if (cycle % cyclesPerNote == 0) {
            const long step = cycle / cyclesPerNote;
            for (std::size_t i = 0; i < instances; ++i) {
                const auto channel = std::uint8_t(i);
                const int base = 48 + int(i) * 3;
                midi.push_back({cycleFrames / 2, 1, std::uint8_t(0x90 | channel),
                                std::uint8_t(base + int(step % 24)), 100});
                if (step >= notesHeld) {
                    midi.push_back({cycleFrames / 2, 1, std::uint8_t(0x80 | channel),
                                    std::uint8_t(base + int((step - notesHeld) % 24)), 0});
                }
            }
        }
        AudioCycle c;
        c.frames = cycleFrames;
        c.sampleRate = sampleRate;
        c.sampleTime = cycle * cycleFrames;
        c.hostTime = clock.hostTicks();
        c.output[0] = left.data();
        c.output[1] = right.data();
        // Taken only after the list is complete, since it points into the vector's own storage. In
        // 31 of 32 cycles the count is zero.
        c.midi = midi.data();
        c.midiCount = midi.size();
        engine.render(c);
        benchmark::DoNotOptimize(left.data());
        ++cycle;
    }
};

void eightInstrumentsThroughTheHostGraph(benchmark::State& state) {
    Rack& r = rack();
    if (r.instances.empty()) {
        state.SkipWithError("no mda instrument could be created (is mda-lv2 on LV2_PATH?)");
        return;
    }
    Graph graph(r);
    for (auto _ : state)
        graph.renderOneCycle(r.instances.size());
    state.counters["periodShare"] =
        benchmark::Counter(double(state.iterations()) * cycleFrames / sampleRate,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Both measured in the same iterations, so the ratio does not depend on the machine's mood.
void hostCycleAgainstBareRun(benchmark::State& state) {
    Rack& r = rack();
    if (r.instances.empty()) {
        state.SkipWithError("no mda instrument could be created (is mda-lv2 on LV2_PATH?)");
        return;
    }
    Graph graph(r);
    std::vector<float> left(cycleFrames), right(cycleFrames);
    using Clock = std::chrono::steady_clock;
    Clock::duration bare{}, hosted{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        // The bare pass sends no notes of its own. Both passes drive the same instances, so it
        // renders whatever the notes sent through the graph have left sounding, and each instance
        // advances by two cycles per iteration.
        for (auto& instance : r.instances) {
            instance->render(cycleFrames, left.data(), right.data());
            benchmark::DoNotOptimize(left.data());
        }
        auto t1 = Clock::now();
        graph.renderOneCycle(r.instances.size());
        // `t1` ends one span and starts the other, so no time between the passes goes uncounted.
        auto t2 = Clock::now();
        bare += t1 - t0;
        hosted += t2 - t1;
    }
    const double n = double(state.iterations());
    state.counters["bare_us"] = std::chrono::duration<double, std::micro>(bare).count() / n;
    state.counters["host_us"] = std::chrono::duration<double, std::micro>(hosted).count() / n;
    // Total over total, so the iteration count cancels out: 40 us bare against 46 us hosted gives
    // 1.15. A bare time of zero ticks is replaced by 1 to avoid dividing by zero.
    state.counters["ratio"] = double(hosted.count()) / double(bare.count() ? bare.count() : 1);
}

} // namespace

BENCHMARK(eightInstrumentsThroughTheHostGraph)->Unit(benchmark::kMicrosecond);
BENCHMARK(hostCycleAgainstBareRun)->Unit(benchmark::kMicrosecond);
BENCHMARK(eightInstrumentsRenderOneCycle)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
