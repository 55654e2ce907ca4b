/*
 * Runs the host against a dummy JACK server with slot 0 set to external input, and judges it by
 * the sound and notes that reach helper clients. SetUp brings up the speakers and the synthesizer
 * first; a test then makes the host, points the slot at a capture device through extIn, and calls
 * startAndLoad. Audio travels from the synthesizer's capture ports through the slot to the
 * speakers, where listen records it and toneIn measures one frequency. Notes travel from a
 * keyboard client through the slot to the synthesizer's MIDI input.
 */
#include "integration/host/HostJackFixture.h"

#include "platform/SharedTypes.h"

#include <jack/jack.h>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// An external synthesizer on the dummy server: a physical capture "device" whose two channels
// play 440 Hz and 660 Hz, and a MIDI input that records the notes it gets.
class HostJackExt : public HostJackFixture {
protected:
    // The two channels differ in both pitch and level, so a swapped, mixed or doubled channel
    // shows up in the measured amplitudes.
    void SetUp() override {
        HostJackFixture::SetUp();
        speakers = makeDevice(JackTestClient::uniqueName("speakers"), 2);
        synth = std::make_unique<JackTestClient>(JackTestClient::uniqueName("synth"));
        ASSERT_GE(synth->addAudioOutput("capture_1", true, 440, 0.5f), 0);
        ASSERT_GE(synth->addAudioOutput("capture_2", true, 660, 0.25f), 0);
        ASSERT_GE(synth->addMidiInput("in"), 0);
        ASSERT_TRUE(synth->activate());
        prefs.setString("outputUID", speakers->name());
    }
    InstrumentSlot& extIn(TessiroManager& h, const std::string& device) {
        auto& s = h.slot(0);
        s.setPluginID(std::string(extInPluginID));
        s.setExtDeviceUID(device);
        return s;
    }
    // Tessiro's ports connected to a port of the synth.
    std::vector<std::string> tessiroPortsOn(const std::string& port) {
        std::vector<std::string> ours;
        // Matches the start of the full port name, so this counts the host's links and passes over
        // those of other clients.
        for (const auto& name : synth->connections(port))
            if (name.rfind("Tessiro", 0) == 0) ours.push_back(name);
        return ours;
    }
    std::unique_ptr<JackTestClient> speakers, synth;
};

} // namespace

TEST_F(HostJackExt, aToneOnTheCaptureDeviceSoundsAtTheSlotsLevelMuteAndMeter) {
    auto& h = make();
    auto& s = extIn(h, synth->name());
    ASSERT_TRUE(startAndLoad());
    EXPECT_EQ(s.loadedName.get(), "EXT IN · " + synth->name() + " · Stereo 1–2");
    EXPECT_EQ(tessiroPortsOn("capture_1").size(), 1u);
    EXPECT_EQ(tessiroPortsOn("capture_2").size(), 1u);
    waitForCycles(*speakers, 8);

    auto left = listen(*speakers, 0.15, 0);
    auto right = listen(*speakers, 0.15, 1);
    // The expected level is the source amplitude times the master volume of 0.8: 0.5 × 0.8 = 0.4
    // on the left and 0.25 × 0.8 = 0.2 on the right.
    EXPECT_NEAR(toneIn(left, 440), 0.5 * 0.8, toneTolerance);
    EXPECT_LT(toneIn(left, 660), 0.005);
    EXPECT_NEAR(toneIn(right, 660), 0.25 * 0.8, toneTolerance);
    EXPECT_TRUE(loop().waitUntil([&] { return s.meter.level.get() > 0.8f; }));

    // A gain of -6.0206 dB is a factor of 10^(-6.0206 / 20) = 0.5, which takes the left tone from
    // 0.4 to 0.2.
    s.setGainDb(-6.0206f);
    waitForCycles(*speakers);
    EXPECT_NEAR(toneIn(listen(*speakers, 0.15, 0), 440), 0.25 * 0.8, toneTolerance);
    s.setMuted(true);
    waitForCycles(*speakers);
    EXPECT_LT(toneIn(listen(*speakers, 0.15, 0), 440), 0.001);
}

TEST_F(HostJackExt, theSlotsNotesReachItsDestinationAloneAtTheirFrames) {
    const std::string keysName = JackTestClient::uniqueName("keys");
    auto keys = makeKeyboard(keysName);
    auto& h = make();
    auto& s = extIn(h, synth->name());
    s.setMidiOutUID(JackMidiSystem::uniqueIDForPort(synth->portName("in")));
    ASSERT_TRUE(startAndLoad());
    settleMidiSetup(*speakers);
    auto senders = synth->connections("in");
    // Exactly one sender, and that one Tessiro's: the keyboard must not be wired straight to the
    // synthesizer, or the note below could arrive without passing the slot.
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0].rfind("Tessiro", 0), 0u);

    ASSERT_TRUE(deliverNote(*keys, {0x90, 69, 100}));
    ASSERT_TRUE(loop().waitUntil([&] { return !synth->receivedMidi().empty(); }));
    const auto& got = synth->receivedMidi().front().message;
    EXPECT_EQ(got.bytes, (std::vector<std::uint8_t>{0x90, 69, 100}));

    // Timed notes keep their place in the cycle on the way through.
    std::size_t before = synth->receivedMidi().size();
    // Both frames have to lie within one period, so the server's buffer must be longer than 200
    // frames.
    keys->sendMidi({{0, 40, {0x90, 72, 90}}, {0, 200, {0x80, 72, 0}}});
    ASSERT_TRUE(loop().waitUntil([&] { return synth->receivedMidi().size() >= before + 2; }));
    const auto& all = synth->receivedMidi();
    EXPECT_EQ(all[before].message.frame, 40u);
    EXPECT_EQ(all[before + 1].message.frame, 200u);
    EXPECT_EQ(all[before + 1].message.bytes, (std::vector<std::uint8_t>{0x80, 72, 0}));

    // Audio only: nothing goes out, and the sound goes on from the same capture.
    int running = int(s.status.get() == SlotStatus::running());
    // Compares the running state before and after rather than requiring a value, so the check is
    // that dropping the destination leaves the slot's status alone.
    s.setMidiOutUID(std::nullopt);
    EXPECT_EQ(int(s.status.get() == SlotStatus::running()), running);
    EXPECT_EQ(tessiroPortsOn("capture_1").size(), 1u);
}

TEST_F(HostJackExt, anUnpluggedDeviceFallsBackToTheDefaultInputAndAMonoDeviceToMonoOne) {
    auto mono = std::make_unique<JackTestClient>(JackTestClient::uniqueName("mono"));
    ASSERT_GE(mono->addAudioOutput("capture_1", true, 880, 0.5f), 0);
    ASSERT_TRUE(mono->activate());
    auto& h = make();
    auto& s = extIn(h, mono->name());
    ASSERT_TRUE(startAndLoad());
    EXPECT_EQ(s.extChannels.get(), (ExtChannels{0, false}));
    EXPECT_EQ(s.loadedName.get(), "EXT IN · " + mono->name() + " · Mono 1");
    waitForCycles(*speakers, 8);
    // Channel 1 is the right speaker: a mono source has to be heard there too, at 0.5 × 0.8 = 0.4.
    EXPECT_NEAR(toneIn(listen(*speakers, 0.15, 1), 880), 0.5 * 0.8, toneTolerance);

    // The name is copied while the client still exists, because the stored choice is compared with
    // it after the client has gone.
    std::string stored = mono->name();
    mono.reset();
    // The next load (here: a restart) plays from the default input; the choice stays.
    h.stop();
    ASSERT_TRUE(startAndLoad());
    EXPECT_EQ(s.extDeviceUID.get(), stored);
    auto fallback = h.defaultInputUID();
    ASSERT_TRUE(fallback);
    EXPECT_EQ(s.loadedName.get().rfind("EXT IN · ", 0), 0u);
    EXPECT_NE(s.loadedName.get().find(*fallback), std::string::npos);
}
