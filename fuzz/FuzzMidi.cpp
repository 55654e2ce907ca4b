// libFuzzer harness: MIDI input as the render thread routes it, with hold switches, to eight
// plug-in routes on all channels and inputs; then what the main thread drains.
#include "backends/sim/SimClock.h"
#include "backends/sim/SimInstrument.h"
#include "midi/MidiRouter.h"
#include "platform/SharedTypes.h"
#include "util/Diagnostics.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using namespace tessiro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        setDiagnosticSinkForTesting([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    SimClock clock{100};
    MidiRouter router(clock);
    router.publishSources({{1, "A"}, {2, "B"}}, {{1, 11}, {2, 22}});
    std::vector<MidiRoute> routes;
    for (int slot = 0; slot < slotCount; ++slot) {
        MidiRoute route;
        route.slot = slot;
        route.channel = slot * 2; // Omni and a spread of channels
        if (slot % 3 == 1) route.sourceUID = 11;
        if (slot == 7) route.sourceUID = keyboardSourceUID;
        route.instrument = std::make_shared<ConstantInstrument>();
        routes.push_back(route);
    }
    router.publishRoutes(routes);

    // Each event: frame, source tag, status, data1, data2; a zero frame byte with the top
    // bit of the status clear toggles a slot's hold instead.
    std::vector<MidiInputEvent> events;
    for (std::size_t at = 0; at + 5 <= size; at += 5) {
        if (data[at] == 0 && !(data[at + 2] & 0x80)) {
            router.setHold(data[at + 3] % slotCount, data[at + 4] & 1);
            continue;
        }
        events.push_back({data[at], data[at + 1] % 4, data[at + 2], data[at + 3], data[at + 4]});
    }
    // The backend hands each cycle its events in frame order, within the cycle.
    AudioCycle cycle;
    cycle.frames = 256;
    std::size_t done = 0;
    while (done < events.size() || done == 0) {
        const std::size_t n = std::min<std::size_t>(64, events.size() - done);
        std::stable_sort(events.begin() + std::ptrdiff_t(done),
                         events.begin() + std::ptrdiff_t(done + n),
                         [](const auto& a, const auto& b) { return a.frame < b.frame; });
        cycle.midi = events.data() + done;
        cycle.midiCount = n;
        router.process(cycle);
        cycle.sampleTime += cycle.frames;
        clock.advance(0.001);
        router.drain({}, nullptr);
        if (n == 0) break;
        done += n;
    }
    return 0;
}
