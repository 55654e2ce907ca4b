// Switching between two setups that use the same instruments in the same slots (only the sounds
// change) against switching to setups whose instruments differ (every slot reloads), on the
// simulated platform with eight sine instruments. The host's own cost per switch.

#include "backends/sim/MemoryPreferences.h"
#include "backends/sim/SimAudioSystem.h"
#include "backends/sim/SimClock.h"
#include "backends/sim/SimDesktop.h"
#include "backends/sim/SimDialogs.h"
#include "backends/sim/SimMainLoop.h"
#include "backends/sim/SimMidiSystem.h"
#include "backends/sim/SimPluginHost.h"
#include "host/TessiroManager.h"
#include "setups/SetupStore.h"
#include "util/Diagnostics.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>

namespace {

using namespace tessiro;

PluginComponent instrument(std::uint32_t subtype, const char* name) {
    PluginComponent c;
    c.type = 0x61756D75;
    c.subtype = subtype;
    c.manufacturer = 0x42454E43;
    c.manufacturerName = "Bench";
    c.name = name;
    return c;
}

struct Rig {
    SimClock clock;
    SimMainLoop loop{clock};
    MemoryPreferences prefs;
    SimAudioSystem audio{&clock};
    SimMidiSystem midi;
    SimPluginHost plugins;
    SimDialogs dialogs;
    SimDesktop desktop;
    std::filesystem::path folder;
    std::unique_ptr<TessiroManager> host;

    Rig() {
        std::random_device rd;
        folder = std::filesystem::temp_directory_path() / ("tessiro-bench-" + std::to_string(rd()));
        setDiagnosticSinkForTesting([](std::string_view) {});
        SimAudioDevice device;
        device.description = {1, "bench", "Bench", 2, 0};
        audio.addDevice(device);
        PluginComponent a = instrument(1, "A"), b = instrument(2, "B");
        plugins.addInstrument(a);
        plugins.addInstrument(b);
        auto id = [](const PluginComponent& c) {
            return Catalogue::pluginIdentifier(c.type, c.subtype, c.manufacturer);
        };
        // Places 0 and 1: the same instruments, other sounds; places 2 and 3: other instruments.
        for (int place = 0; place < 4; ++place) {
            SetupFile f{"Setup " + std::to_string(place + 1), {}};
            for (int slot = 0; slot < 8; ++slot) {
                SlotConfig c;
                c.pluginID = id(place < 2 || (place + slot) % 2 ? a : b);
                c.channel = slot + 1;
                f.slots.push_back(
                    {c, PlistDictionary{{"level", 0.1 * (place + 1)}, {"tuning", 0.0}}});
            }
            writeSetup(folder, place, f);
        }
        // The host's own cost of each path: no instruments are kept ready.
        prefs.setInt(ReadySetups::keepKey, int(KeepSetupsReady::off));
        host = std::make_unique<TessiroManager>(Platform{loop, clock, prefs, audio, midi, plugins,
                                                         dialogs, desktop, folder, [](int) {},
                                                         nullptr, folder / "Recordings"});
        host->clickSetup(0);
        host->start();
        loop.runPending();
    }
    ~Rig() {
        host.reset();
        setDiagnosticSinkForTesting({});
        std::filesystem::remove_all(folder);
    }
};

void switchingSoundsOnly(benchmark::State& state) {
    Rig rig;
    int place = 0;
    for (auto _ : state) {
        place = 1 - place;
        rig.host->clickSetup(place);
        rig.loop.runPending();
    }
    state.counters["instantiations"] = double(rig.plugins.instantiationCount());
}

void switchingWithFullReload(benchmark::State& state) {
    Rig rig;
    int place = 2;
    for (auto _ : state) {
        place = place == 2 ? 3 : 2;
        rig.host->clickSetup(place);
        rig.loop.runPending(); // the simulated instruments arrive at once
    }
    state.counters["instantiations"] = double(rig.plugins.instantiationCount());
}

} // namespace

BENCHMARK(switchingSoundsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(switchingWithFullReload)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
