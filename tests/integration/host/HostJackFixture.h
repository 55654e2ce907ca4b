#pragma once

#include "backends/jack/JackMidiSystem.h"
#include "backends/posix/SystemClock.h"
#include "backends/sim/MemoryPreferences.h"
#include "backends/sim/SimDesktop.h"
#include "backends/sim/SimDialogs.h"
#include "backends/sim/SimPluginHost.h"
#include "backends/sim/SineInstrument.h"
#include "host/TessiroManager.h"
#include "integration/support/DummyJackServer.h"
#include "integration/support/JackTestClient.h"
#include "integration/support/JackTestRig.h"
#include "integration/support/TestJackServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessiro::test {

// The host object on the real JACK backend, wired as the application wires it, with helper
// clients standing in for devices and keyboards. The main loop runs only while the test waits
// (PumpedMainLoop); the plug-ins are the simulated sine instrument unless a test puts real
// LV2 ones in their place. Preferences live in memory, slot states in a temporary folder.
class HostJackFixture : public ::testing::Test {
protected:
    enum class Server {
        shared, // the run's dummy server (a private one when run by hand)
        own,    // a private server of this test, which it may stop and start
    };
    explicit HostJackFixture(Server server = Server::shared);
    ~HostJackFixture() override;
    void SetUp() override;
    void TearDown() override;

    PumpedMainLoop& loop() { return rig->loop; }
    TessiroManager& make();

    // A device under exactly this client name, with physical playback ports ("playback_N",
    // recording what arrives) and capture ports ("capture_N", silent).
    std::unique_ptr<JackTestClient> makeDevice(const std::string& name, int playback,
                                               int capture = 0);
    // A keyboard under exactly this client name, with one MIDI output "out".
    std::unique_ptr<JackTestClient> makeKeyboard(const std::string& name);
    // A stereo device under a unique name "speakers…", chosen as the output of the next host.
    std::unique_ptr<JackTestClient> makeSpeakers();
    static std::int32_t sourceUID(const std::string& clientName) {
        return JackMidiSystem::uniqueIDForPort(clientName + ":out");
    }
    bool listsSource(std::int32_t uid) const;
    // The client's port has a connection to one of Tessiro's ports.
    bool connectedToTessiro(const JackTestClient& client, std::string_view port) const;
    // The listed output device with this uid (0 when there is none).
    std::uint32_t outputID(const std::string& uid) const;

    std::string idOfUri(const std::string& uri) const;
    // Puts the sine instrument into a slot on every channel, from `source` (all inputs when
    // absent), tuned by `cents` through its saved sound.
    void useSine(int slot, std::optional<std::int32_t> source, double cents);
    SineInstrument* sineIn(int slot);
    // Puts the plug-in with this URI into a slot, played on this channel (0 Omni).
    void usePlugin(int slot, const char* uri, std::int64_t channel);

    // Starts the host and waits until every slot with an instrument runs it.
    bool startAndLoad(double timeoutSeconds = 10);
    // The same, then waits until the keyboard reaches Tessiro over a settled MIDI setup, as the
    // speakers hear it.
    bool startPlaying(const JackTestClient& keys, JackTestClient& speakers,
                      double timeoutSeconds = 10);
    // New connections take a cycle or two to reach the server's graph: lets a few cycles pass.
    void waitForCycles(JackTestClient& device, int cycles = 4);
    // Records the device's first playback channel (or `channel`) anew for a while, without an
    // xrun in it if one can.
    std::vector<float> listen(JackTestClient& device, double seconds, int channel = 0);
    // Note-ons for `note` a slot's sine instrument received so far.
    std::size_t noteOnsIn(int slot, int note);
    // Messages with exactly these bytes a slot's sine instrument received so far.
    std::size_t receivedIn(int slot, const std::vector<std::uint8_t>& message);
    // Sends one message from the keyboard and waits until the slot's instrument has it (an
    // Omni slot gets the bytes unchanged); sends it again when it got lost.
    bool deliver(JackTestClient& keys, const std::vector<std::uint8_t>& message, int slot);
    // The same for a note message to any slot: waits until the router traced it.
    bool deliverNote(JackTestClient& keys, const std::vector<std::uint8_t>& note);
    // Every MIDI setup change refreshes the sources, reconnecting each of them, and one
    // keyboard coming brings several: waits until they stopped for a while, then lets the
    // server's graph settle.
    void settleMidiSetup(JackTestClient& device);

    std::vector<std::string> diagnosticLines() const;
    bool logged(const std::string& line) const;

    // Declared in this order: servers first, the host last (it goes first).
    std::unique_ptr<DummyJackServer> privateServer;
    std::unique_ptr<ScopedEnv> privateEnv;
    std::unique_ptr<TestJackServer> sharedServer;
    bool serverUp = false;
    std::unique_ptr<JackTestRig> rig;
    std::unique_ptr<AudioSystem> wrappedAudio; // a test's decorator of rig->audio, if any
    SystemClock clock;
    MemoryPreferences prefs;
    SimPluginHost simPlugins;
    PluginHost* plugins = &simPlugins;
    ProcessInfo* process = nullptr; // for the load figures, if a test wants them
    SimDialogs dialogs;
    SimDesktop desktop;
    TempFolder dir;
    PluginComponent sine;
    std::unique_ptr<TessiroManager> host;

private:
    mutable std::mutex linesMutex_; // diagnostics also come from plug-in worker threads
    std::vector<std::string> lines_;
};

// One sine voice at velocity 100 as a device hears it: level 0.5 × 100/127, master volume 0.8.
inline constexpr double toneAmplitude = 0.5 * 100 / 127 * 0.8;
// Loose enough for a busy machine, tight against a voice missing or doubled.
inline constexpr double toneTolerance = 0.04;

// The amplitude of the sine at `hz` in samples [from, from + length) (a Hann-windowed DFT bin).
double amplitudeAt(const std::vector<float>& samples, std::size_t from, std::size_t length,
                   double hz, double rate = 48000);
// The amplitude of the sine at `hz` in most 25 ms stretches of a recording (their median), so
// that a cycle lost on a busy machine does not count.
double toneIn(const std::vector<float>& samples, double hz, double rate = 48000);
// Index of the first sample louder than `threshold`.
std::optional<std::size_t> firstAudible(const std::vector<float>& samples, float threshold);

} // namespace tessiro::test
