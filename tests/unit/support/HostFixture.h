/*
 * Builds a complete host out of simulated parts, so that tests can drive it step by step in
 * virtual time. The constructor prepares the output device and the catalogue; a test then sets its
 * preferences, calls make() for the host and startAndLoad() to start it and run the queued work
 * that brings the instruments in. The simulated parts are members of the fixture and shared with
 * the host, so a test can change them under it or read what it did to them.
 */
#pragma once

#include "backends/sim/MemoryPreferences.h"
#include "backends/sim/SimAudioSystem.h"
#include "backends/sim/SimClock.h"
#include "backends/sim/SimDesktop.h"
#include "backends/sim/SimDialogs.h"
#include "backends/sim/SimEditorWindows.h"
#include "backends/sim/SimInstrument.h"
#include "backends/sim/SimMainLoop.h"
#include "backends/sim/SimMidiSystem.h"
#include "backends/sim/SimPluginHost.h"
#include "backends/sim/SimProcessInfo.h"
#include "backends/sim/SineInstrument.h"
#include "host/TessiroManager.h"
#include "platform/SharedTypes.h"
#include "support/TempFolder.h"
#include "util/Diagnostics.h"
#include "util/Lang.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessiro::test {

inline PluginComponent component(std::uint32_t subtype, std::string maker, std::string name) {
    PluginComponent c;
    c.type = 0x61756D75;
    c.subtype = subtype;
    c.manufacturer = 0x41434D45; // 'ACME'
    c.manufacturerName = std::move(maker);
    c.name = std::move(name);
    c.uri = "urn:test:" + c.name;
    return c;
}

// A host on the simulated platform: one 2-channel output device "Studio" (id 7) at 48 kHz,
// a sine piano and an organ in the catalogue, virtual time, preferences in memory.
class HostFixture : public ::testing::Test {
protected:
    HostFixture() {
        Lang::setPolishForTesting(false);
        setDiagnosticSinkForTesting([this](std::string_view line) { lines.emplace_back(line); });
        audio.addDevice(studioDevice());
        audio.setDefaultOutputDevice(7);
        plugins.addInstrument(piano);
        plugins.addInstrument(organ);
    }
    ~HostFixture() override {
        // The host goes first, while the sink still stands, so what it logs on its way out still
        // lands in lines. The sink captures this and has to be gone before the fixture is.
        host.reset();
        setDiagnosticSinkForTesting({});
    }

    static SimAudioDevice studioDevice() {
        SimAudioDevice d;
        d.description = {7, "studio-uid", "Studio", 2, 2};
        d.nominalSampleRate = 48000.0;
        d.bufferFrameSize = 256;
        return d;
    }

    TessiroManager& make() {
        // Without this reset the new host would be built before the assignment destroys the old
        // one, and two hosts would share the simulated parts for a moment.
        host.reset();
        Platform platform{loop,       clock,
                          prefs,      audio,
                          midi,       *pluginHost,
                          dialogs,    desktop,
                          dir.path(), [this](int s) { exitStatus = s; },
                          &process,   dir / "Recordings"};
        platform.editorWindows = &windows;
        host = std::make_unique<TessiroManager>(platform);
        host->lifecycle().setWindowVisible(true);
        return *host;
    }

    std::string idOf(const PluginComponent& c) const {
        return Catalogue::pluginIdentifier(c.type, c.subtype, c.manufacturer);
    }

    // Starts the host and lets every instrument arrive.
    void startAndLoad() {
        // Needs make() first: host is null until then.
        host->start();
        loop.runPending();
    }

    bool logged(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Offers `which` as an instrument whose instances all play `value`; `made` follows the
    // latest instance, for the test to change what it plays.
    void addConstantInstrument(const PluginComponent& which, float value,
                               ConstantInstrument*& made) {
        SimPluginBehaviour behaviour;
        // made is captured by reference, so the caller's pointer has to outlive the last creation
        // of an instance. It doesn't own what it points to and dangles once that instance is
        // destroyed.
        behaviour.make = [value, &made](double) {
            auto c = std::make_unique<ConstantInstrument>(value);
            made = c.get();
            return c;
        };
        plugins.addInstrument(which, behaviour);
    }

    // Null when the slot holds no unit or one of another kind.
    SineInstrument* sineIn(int slot) {
        auto* s = host->slot(slot).unit().get();
        return dynamic_cast<SineInstrument*>(s);
    }

    // The order matters: loop and audio take clock in their initialisers, and host, declared last,
    // is the first member to be destroyed.
    SimClock clock{1000.0};
    SimMainLoop loop{clock};
    MemoryPreferences prefs;
    SimAudioSystem audio{&clock};
    SimMidiSystem midi;
    SimPluginHost plugins;
    PluginHost* pluginHost = &plugins; // a test may put real plug-ins in its place
    SimDialogs dialogs;
    SimDesktop desktop;
    SimProcessInfo process;
    SimEditorWindows windows;
    TempFolder dir;
    std::optional<int> exitStatus;
    std::vector<std::string> lines;
    PluginComponent piano = component(0x5049414E, "Acme", "Piano");
    PluginComponent organ = component(0x4F524741, "Acme", "Organ");
    std::unique_ptr<TessiroManager> host;
};

} // namespace tessiro::test
