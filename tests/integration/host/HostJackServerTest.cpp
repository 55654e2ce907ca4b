#include "host/StateFiles.h"
#include "integration/host/HostJackFixture.h"
#include "integration/lv2/Lv2TestSupport.h"
#include "setups/SetupFormat.h"

using namespace tessiro;
using namespace tessiro::test;

namespace {

// Tests that stop the server run on one of their own.
class HostJackPrivateServer : public HostJackFixture {
protected:
    HostJackPrivateServer() : HostJackFixture(Server::own) {}

    // Plays A4 from the keyboard and listens to the device for a moment.
    std::vector<float> playA4(JackTestClient& keys, JackTestClient& device) {
        EXPECT_TRUE(deliver(keys, {0x90, 69, 100}, 0));
        auto heard = listen(device, 0.15);
        EXPECT_TRUE(deliver(keys, {0x80, 69, 0}, 0));
        return heard;
    }
};

} // namespace

TEST_F(HostJackPrivateServer,
       aDyingServerStopsTheHostReadablyKeepsEverySoundAndANewOnePlaysAtStart) {
    const std::string deviceName = JackTestClient::uniqueName("speakers");
    const std::string keysName = JackTestClient::uniqueName("keys");
    auto speakers = makeDevice(deviceName, 2);
    auto keys = makeKeyboard(keysName);
    prefs.setString("outputUID", deviceName);
    auto& h = make();
    useSine(0, sourceUID(keysName), 0);
    const std::string sineID = h.slot(0).pluginID.get();
    ASSERT_TRUE(startAndLoad());
    const double started = clock.uptime();
    // The sound changes while playing, as in the plug-in's editor: a minor third up.
    sineIn(0)->setTuning(300);
    const double c5 = noteFrequency(72);
    settleMidiSetup(*speakers);
    EXPECT_NEAR(toneIn(playA4(*keys, *speakers), c5), toneAmplitude, toneTolerance);
    // The host ignores configuration changes in its first 1.5 s of running.
    loop().waitUntil([&] { return clock.uptime() - started > 1.6; });

    privateServer->stop();
    // Once its server is gone, libjack frees every client of the process that is still open as
    // soon as the next one opens (the host tries to): the helpers close before the host runs.
    keys.reset();
    speakers.reset();
    ASSERT_TRUE(loop().waitUntil([&] {
        return !h.isRunning.get() && h.statusMessage.get().rfind("Couldn't start audio: ", 0) == 0;
    }));
    EXPECT_EQ(h.statusMessage.get(),
              "Couldn't start audio: the audio server (JACK or PipeWire) is not running");
    EXPECT_TRUE(logged("Zmiana konfiguracji audio – restart"));

    // Nothing lost: the slot configuration and the changed sound are stored.
    auto stored = prefs.data("slots");
    ASSERT_TRUE(stored);
    auto configs = decodeSlotConfigs(
        std::string_view(reinterpret_cast<const char*>(stored->data()), stored->size()));
    ASSERT_TRUE(configs);
    ASSERT_GE(configs->size(), 1u);
    EXPECT_EQ((*configs)[0].pluginID, sineID);
    EXPECT_EQ((*configs)[0].sourceUID, sourceUID(keysName));
    EXPECT_EQ((*configs)[0].channel, 0);
    auto state = readStateFile(dir.path(), 0);
    ASSERT_TRUE(state);
    ASSERT_TRUE(state->count("tuning"));
    EXPECT_EQ(state->at("tuning"), PlistValue(300.0));
    EXPECT_EQ(h.slot(0).pluginID.get(), sineID);

    // The same server again, with the same devices, and Start: the same host plays again.
    ASSERT_TRUE(privateServer->start());
    speakers = makeDevice(deviceName, 2);
    keys = makeKeyboard(keysName);
    ASSERT_TRUE(startAndLoad());
    EXPECT_EQ(h.statusMessage.get(), "Running – output: " + deviceName);
    ASSERT_TRUE(sineIn(0));
    EXPECT_EQ(sineIn(0)->tuning(), 300);
    ASSERT_TRUE(loop().waitUntil(
        [&] { return listsSource(sourceUID(keysName)) && connectedToTessiro(*keys, "out"); }));
    settleMidiSetup(*speakers);
    EXPECT_NEAR(toneIn(playA4(*keys, *speakers), c5), toneAmplitude, toneTolerance);
}
