// Cost of routing one MIDI message to eight plug-in routes on the render thread, in
// nanoseconds per message (the time per iteration).
#include "backends/sim/SimClock.h"
#include "midi/MidiRouter.h"
#include "util/Diagnostics.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace tessiro;

namespace {

// Does next to nothing per message and renders no sound, so the measured time is nearly all the
// router's own.
class SilentInstrument final : public PluginInstance {
public:
    // A running checksum, not a byte count: a three-byte note-on adds 0x90 + 3 = 147.
    std::uint64_t bytesSeen = 0;

    void setMaximumFramesToRender(std::uint32_t) override {}
    int outputBusCount() const override { return 1; }
    bool setOutputFormat(double, int) override { return true; }
    std::optional<PlistDictionary> fullState() override { return std::nullopt; }
    void setFullState(const PlistDictionary&) override {}
    void receiveMidi(std::uint32_t, const std::uint8_t* bytes,
                     std::size_t length) noexcept override {
        // Reads the first byte unconditionally, so a message must hold at least one.
        bytesSeen += bytes[0] + length;
    }
    void render(std::uint32_t, float*, float*) noexcept override {}
};

void routeOneMessageToEightRoutes(benchmark::State& state) {
    setDiagnosticSinkForTesting([](std::string_view) {});
    SimClock clock;
    MidiRouter router(clock);
    // The 101 must match the sourceUID that slots 4 to 7 ask for below.
    router.publishSources({{1, "Keys"}}, {{1, 101}});

    std::vector<std::shared_ptr<SilentInstrument>> instruments;
    std::vector<MidiRoute> routes;
    for (int slot = 0; slot < 8; ++slot) {
        auto instrument = std::make_shared<SilentInstrument>();
        MidiRoute route;
        route.slot = slot;
        // Channel alternates by slot and the upper four also name a source, giving four kinds of
        // route, two of each.
        route.channel = slot % 2 ? 1 : 0;
        if (slot >= 4) route.sourceUID = 101;
        route.instrument = instrument;
        routes.push_back(route);
        // Keeps the concrete type at hand, so bytesSeen can be read after the loop.
        instruments.push_back(instrument);
    }
    router.publishRoutes(routes);
    const bool held = state.range(0) != 0;
    if (held) {
        for (int slot = 0; slot < 8; ++slot)
            router.setHold(slot, true);
        // Runs ahead of the timed loop, so switching hold on is not counted.
        router.process(AudioCycle{});
    }

    // Note-ons and -offs, as a player's stream: the trace and the recorder see every one.
    double now = 1000.0;
    std::uint64_t message = 0;
    for (auto _ : state) {
        // Notes run from 36 to 83, 48 on and then the same 48 off: message 50 is the note-off for
        // 38.
        const auto note = std::uint8_t(36 + message % 48);
        const bool on = (message / 48) % 2 == 0;
        router.forward(on ? 0x90 : 0x80, note, on ? 100 : 0, 1, 0, now, 0, nullptr);
        now += 0.0005; // 2000 messages per second
        // Draining happens with the timer paused, to keep it out of the per-message time.
        if (++message % 128 == 0) {
            state.PauseTiming();
            router.drain({}, nullptr);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    std::uint64_t total = 0;
    for (auto& instrument : instruments)
        total += instrument->bytesSeen;
    // Using the sum keeps the compiler from discarding the additions in receiveMidi.
    benchmark::DoNotOptimize(total);
    setDiagnosticSinkForTesting({});
}

} // namespace

BENCHMARK(routeOneMessageToEightRoutes)
    ->ArgName("held")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
