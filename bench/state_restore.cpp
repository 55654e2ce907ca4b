// How long giving a running instrument another sound takes, against the idle part of a period:
// the part of a restore done while the slot plays on (parsing the state text) and the part the
// slot must not render during (applying it), for the test synth and the mda instruments. The
// counters give the apply time as a share of the idle part of a 64- and a 256-frame period at
// 48 kHz (the period less one cycle of that instrument's render): below 1 the slot misses no
// cycle. Instruments that are not installed are left out.
//
// Run with LV2_PATH including /usr/lib/lv2 (the default search path does).

#include "backends/lv2/Lv2Instance.h"
#include "backends/lv2/Lv2PluginHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tessiro;
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000;

struct Instrument {
    const char* name;
    const char* uri;
    const char* control; // set to another value to make the second sound
};

const Instrument instruments[] = {
    {"TestSynth", "urn:tessiro:test-synth", "level"},
    {"mdaEPiano", "http://drobilla.net/plugins/mda/EPiano", "env_decay"},
    {"mdaPiano", "http://drobilla.net/plugins/mda/Piano", "env_decay"},
    {"mdaJX10", "http://drobilla.net/plugins/mda/JX10", "osc_mix"},
    {"mdaDX10", "http://drobilla.net/plugins/mda/DX10", "attack"},
};

std::optional<std::string> lv2Path() {
#ifdef TESSIRO_LV2_DIR
    // The test synth is built with the project.
    const char* environment = std::getenv("LV2_PATH");
    return std::string(environment && *environment ? environment : "/usr/lib/lv2") + ":" +
           TESSIRO_LV2_DIR;
#else
    return std::nullopt;
#endif
}

Lv2PluginHost& pluginHost() {
    static Lv2PluginHost host(lv2Path());
    return host;
}

double secondsOf(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// One cycle of the instrument's render at this many frames, with a note playing.
double renderSeconds(Lv2Instance& instance, std::uint32_t frames) {
    std::vector<float> left(frames), right(frames);
    const std::uint8_t noteOn[] = {0x90, 60, 100};
    instance.receiveMidi(0, noteOn, sizeof noteOn);
    constexpr int rounds = 200;
    auto started = Clock::now();
    for (int i = 0; i < rounds; ++i)
        instance.render(frames, left.data(), right.data());
    return secondsOf(Clock::now() - started) / rounds;
}

void restoreAState(benchmark::State& state, const Instrument& instrument) {
    std::string error;
    auto instance = Lv2Instance::create(pluginHost().world(), instrument.uri, sampleRate, error);
    if (!instance) {
        state.SkipWithError((std::string("left out: ") + error).c_str());
        return;
    }
    std::vector<float> left(64), right(64);
    auto first = instance->fullState();
    const auto& ports = instance->controlPorts();
    for (const auto& port : ports) {
        if (port.symbol == instrument.control) {
            instance->setControlValue(port.symbol, (port.minimum + port.maximum) / 3);
        }
    }
    instance->render(64, left.data(), right.data()); // the control change takes effect
    auto second = instance->fullState();
    if (!first || !second) {
        state.SkipWithError("the instrument gives no state");
        return;
    }

    Clock::duration preparing{}, applying{};
    bool flip = false;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto apply = instance->prepareFullState(flip ? *first : *second);
        auto t1 = Clock::now();
        apply();
        auto t2 = Clock::now();
        preparing += t1 - t0;
        applying += t2 - t1;
        flip = !flip;
    }
    const double n = double(state.iterations());
    const double apply = secondsOf(applying) / n;
    state.counters["prepareUs"] = secondsOf(preparing) / n * 1e6;
    state.counters["applyUs"] = apply * 1e6;
    for (std::uint32_t frames : {64u, 256u}) {
        const double idle = frames / sampleRate - renderSeconds(*instance, frames);
        state.counters["idleShare" + std::to_string(frames)] = idle > 0 ? apply / idle : 1e9;
    }
}

const bool registered = [] {
    for (const Instrument& instrument : instruments) {
        benchmark::RegisterBenchmark(
            (std::string("restoreAState/") + instrument.name).c_str(),
            [&instrument](benchmark::State& state) { restoreAState(state, instrument); })
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
