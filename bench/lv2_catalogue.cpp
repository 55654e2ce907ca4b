// The plug-in catalogue at start-up with 420 installed instruments: the time from an empty
// lilv world to the list the picker shows, without a catalogue cache, with a cold one (none
// yet: scanned and written) and with a warm one (nothing changed since). The bundles are made
// here, each a description of the size a packaged synthesizer carries (sixty controls, a
// maker, a project), so the figures do not depend on what this machine has installed. The
// target: a warm start well under a second.

#include "backends/lv2/Lv2PluginHost.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace tessiro;

constexpr int bundleCount = 420;
constexpr int controlsPerPlugin = 60;

void writeBundle(const std::filesystem::path& folder, int n) {
    const std::string uri = "urn:tessiro:bench:synth-" + std::to_string(n);
    std::filesystem::create_directories(folder);
    std::ofstream manifest(folder / "manifest.ttl");
    manifest << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
             << "<" << uri << "> a lv2:Plugin , lv2:InstrumentPlugin ;\n"
             << "\tlv2:binary <synth.so> ;\n\trdfs:seeAlso <synth.ttl> .\n";
    std::ofstream data(folder / "synth.ttl");
    data << "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
            "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
            "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
            "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
            "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
         << "<" << uri << "-project> a doap:Project ; doap:name \"Bench Maker " << n % 17
         << "\" .\n"
         << "<" << uri << ">\n\tdoap:name \"Synth " << n << "\" ;\n\tlv2:project <" << uri
         << "-project> ;\n\tdoap:license <http://opensource.org/licenses/isc> ;\n"
         << "\tlv2:port [ a lv2:InputPort , atom:AtomPort ; atom:bufferType atom:Sequence ;\n"
            "\t\tatom:supports midi:MidiEvent ; lv2:index 0 ; lv2:symbol \"midi\" ;\n"
            "\t\tlv2:name \"MIDI\" ]";
    for (int p = 0; p < 2; ++p) {
        data << " , [ a lv2:OutputPort , lv2:AudioPort ; lv2:index " << p + 1
             << " ; lv2:symbol \"out" << p << "\" ; lv2:name \"Out " << p << "\" ]";
    }
    for (int c = 0; c < controlsPerPlugin; ++c) {
        data << " , [\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index " << c + 3
             << " ;\n\t\tlv2:symbol \"control_" << c << "\" ;\n\t\tlv2:name \"Control " << c
             << "\" ;\n\t\tlv2:default 0.5 ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0\n\t]";
    }
    data << " .\n";
}

struct Bundles {
    test::TempFolder folder;
    Bundles() {
        for (int n = 0; n < bundleCount; ++n)
            writeBundle(folder / "lv2" / ("synth-" + std::to_string(n) + ".lv2"), n);
    }
    std::string path() const { return (folder / "lv2").string(); }
    std::filesystem::path cache() const { return folder / "cache" / "lv2-catalogue.json"; }
};

Bundles& bundles() {
    static Bundles made;
    return made;
}

void report(benchmark::State& state, std::size_t listed) {
    if (listed != bundleCount) state.SkipWithError("not every bundle was listed");
    state.counters["instruments"] = double(listed);
}

void BM_CatalogueWithoutCache(benchmark::State& state) {
    std::size_t listed = 0;
    for (auto _ : state)
        listed = Lv2PluginHost(bundles().path()).instruments().size();
    report(state, listed);
}
BENCHMARK(BM_CatalogueWithoutCache)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CatalogueColdCache(benchmark::State& state) {
    std::size_t listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(bundles().cache());
        state.ResumeTiming();
        listed =
            Lv2PluginHost(bundles().path(), std::nullopt, bundles().cache()).instruments().size();
    }
    report(state, listed);
}
BENCHMARK(BM_CatalogueColdCache)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CatalogueWarmCache(benchmark::State& state) {
    Lv2PluginHost(bundles().path(), std::nullopt, bundles().cache()).instruments();
    std::size_t listed = 0;
    for (auto _ : state) {
        listed =
            Lv2PluginHost(bundles().path(), std::nullopt, bundles().cache()).instruments().size();
    }
    report(state, listed);
}
BENCHMARK(BM_CatalogueWarmCache)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
