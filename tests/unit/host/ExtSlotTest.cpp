/*
 * Checks a slot that plays a live audio input instead of a plug-in: which device and channels it
 * captures, what is heard, what is saved and how failures show. Nearly every input channel carries
 * its own constant, so an output value tells which channel was routed there, once the master
 * volume is taken into account. extIn() makes the choice and starts the host; play() then renders
 * until the output is steady. Saved choices are read from the preferences, apart from the slot's
 * live values.
 */
#include "audio/AudioEngine.h"
#include "ext/ExtCapture.h"
#include "setups/SetupFormat.h"
#include "unit/support/HostFixture.h"

#include <cmath>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// Beside the studio device (the default, 2 inputs): a 4-input interface and a 1-input mic,
// each capturing a constant per channel.
class ExtSlot : public HostFixture {
protected:
    ExtSlot() {
        addInput(9, "iface", "Interface", 4);
        addInput(11, "mic", "Mic", 1);
        audio.setDefaultInputDevice(7);
        audio.setInput(7, {constant(0.3f), constant(0.6f)});
        audio.setInput(9, {constant(0.5f), constant(0.25f), constant(0.1f), constant(0.2f)});
        audio.setInput(11, {constant(0.4f)});
        // Lets MIDI sent during an audio cycle end up in midi.sent().
        audio.setMidiOutput(&midi);
    }
    void addInput(std::uint32_t id, std::string uid, std::string name, int channels) {
        SimAudioDevice d;
        d.description = {id, std::move(uid), std::move(name), 0, channels};
        audio.addDevice(d);
    }
    static std::vector<float> constant(float value) { return std::vector<float>(256, value); }

    // An EXT IN slot 0 on a device (absent: the default input), started.
    InstrumentSlot& extIn(std::optional<std::string> uid, ExtChannels channels = {}) {
        auto& h = make();
        auto& s = h.slot(0);
        s.setPluginID(std::string(extInPluginID));
        s.setExtDeviceUID(std::move(uid));
        s.setExtChannels(channels);
        startAndLoad();
        return s;
    }
    // Enough cycles for the ring's reserve and any gain ramp; then what the last frame plays.
    std::pair<float, float> play() {
        for (int i = 0; i < 4; ++i)
            audio.runCycle(256);
        return {audio.outputLeft().back(), audio.outputRight().back()};
    }
    // Decodes the stored preference, which is what a later run would read. The host must have
    // saved its slots before, since neither result is checked for being empty.
    std::vector<SlotConfig> savedConfigs() {
        auto bytes = *prefs.data("slots");
        return *decodeSlotConfigs(std::string(bytes.begin(), bytes.end()));
    }
    // The default master volume, a factor in each expected output value.
    static constexpr float master = 0.8f;
};

} // namespace

TEST_F(ExtSlot, playsItsInputAtTheSlotLevelWithMuteAndMeter) {
    auto& s = extIn("iface");
    EXPECT_EQ(s.status.get(), SlotStatus::running());
    EXPECT_EQ(s.loadedName.get(), "EXT IN · Interface · Stereo 1–2");
    EXPECT_TRUE(logged("Slot 1: EXT IN · Interface · Stereo 1–2"));
    EXPECT_EQ(audio.startedInputs(), 1);

    // The first cycle builds the reserve up: silence, never a click.
    audio.runCycle(256);
    EXPECT_EQ(audio.outputLeft().back(), 0.f);
    auto [left, right] = play();
    EXPECT_NEAR(left, 0.5f * master, 1e-6);
    EXPECT_NEAR(right, 0.25f * master, 1e-6);
    host->engine()->waitForTaps();
    loop.advance(1.0 / 15 + 1e-9);
    // The meter shows the louder side, 0.5 on the left, before the master volume: about 0.90.
    // Measured behind the master it would be 0.87.
    EXPECT_NEAR(s.meter.level.get(), (20 * std::log10(0.5f) + 60) / 60, 0.001f);

    s.setGainDb(20 * std::log10(0.5f));
    // -6.02 dB halves the left channel: 0.5 * 0.5 * 0.8 = 0.2.
    EXPECT_NEAR(play().first, 0.25f * master, 1e-5);

    s.setMuted(true);
    EXPECT_NEAR(play().first, 0.f, 1e-5);
}

TEST_F(ExtSlot, aChoiceTheDeviceLacksFallsBackToItsFirstOptionAndIsSavedWithoutASecondLoad) {
    // Asks for a stereo pair from the third channel on, which a one-channel mic cannot give. The
    // choice becomes mono from the first channel, heard alike on both sides.
    auto& s = extIn("mic", {2, true});
    EXPECT_EQ(s.extChannels.get(), (ExtChannels{0, false}));
    EXPECT_EQ(s.loadedName.get(), "EXT IN · Mic · Mono 1");
    EXPECT_EQ(savedConfigs()[0].extFirst, 0);
    EXPECT_EQ(savedConfigs()[0].extStereo, false);
    EXPECT_EQ(audio.openInputs(), 1);
    auto [left, right] = play();
    EXPECT_NEAR(left, 0.4f * master, 1e-6);
    EXPECT_NEAR(right, 0.4f * master, 1e-6);
}

TEST_F(ExtSlot, channelsBeyondWhatTheStreamReportsFallBackToItsFirstChannels) {
    struct Case {
        int streamChannels;
        ExtChannels choice;
        float left, right;
    };
    // Listed with 4 channels, the stream says less: a lost first channel becomes channel 1, an
    // incomplete pair (the stream's last channel) plays its first channel on both sides.
    for (const Case& c : {Case{1, {2, true}, 0.5f, 0.5f}, Case{3, {2, true}, 0.1f, 0.1f},
                          Case{3, {0, true}, 0.5f, 0.25f}}) {
        // Set before extIn() opens the device, while the listing keeps saying 4. In the expected
        // values 0.5 is channel 1, 0.25 channel 2 and 0.1 channel 3. Three channels cut the pair
        // 3–4 short but leave the pair 1–2 whole.
        audio.device(9)->streamInputChannels = c.streamChannels;
        extIn("iface", c.choice);
        auto [left, right] = play();
        EXPECT_NEAR(left, c.left * master, 1e-6) << c.streamChannels;
        EXPECT_NEAR(right, c.right * master, 1e-6) << c.streamChannels;
        host->stop();
    }
}

TEST_F(ExtSlot, anUnpluggedDevicePlaysFromTheDefaultInputAndKeepsItsChoice) {
    auto& s = extIn("gone");
    EXPECT_EQ(s.loadedName.get(), "EXT IN · Studio · Stereo 1–2");
    // The stored device stays "gone" while the default input, device 7, plays: 0.3 * 0.8 = 0.24 on
    // the left.
    EXPECT_EQ(s.extDeviceUID.get(), "gone");
    EXPECT_EQ(savedConfigs()[0].extDeviceUID, "gone");
    EXPECT_NEAR(play().first, 0.3f * master, 1e-6);
}

TEST_F(ExtSlot, changingTheInputReloadsOnlyThatSlotAndTheMidiOutputReloadsNothing) {
    midi.scriptedSources = {{{31, "Keys"}}};
    midi.scriptedDestinations = {{{21, "Synth"}}};
    auto& h = make();
    h.slot(0).setPluginID(std::string(extInPluginID));
    h.slot(1).setPluginID(idOf(piano));
    startAndLoad();
    // Kept to show by identity that the piano in the other slot is not reloaded.
    auto* pianoUnit = h.slot(1).unit().get();
    int opened = audio.openInputCalls;

    h.slot(0).setExtDeviceUID("iface");
    EXPECT_EQ(audio.openInputCalls, opened + 1);
    EXPECT_EQ(h.slot(0).loadedName.get(), "EXT IN · Interface · Stereo 1–2");
    EXPECT_EQ(h.slot(1).unit().get(), pianoUnit);
    EXPECT_EQ(savedConfigs()[0].extDeviceUID, "iface");
    // The capture from the former device must be closed once the new one is open.
    EXPECT_EQ(audio.openInputs(), 1);

    h.slot(0).setExtChannels({2, false});
    EXPECT_EQ(h.slot(0).loadedName.get(), "EXT IN · Interface · Mono 3");
    // Mono 3 plays on both sides, so the right side carries channel 3's 0.1 as well.
    EXPECT_NEAR(play().second, 0.1f * master, 1e-6);

    opened = audio.openInputCalls;
    h.slot(0).setMidiOutUID(21);
    EXPECT_EQ(audio.openInputCalls, opened);
    EXPECT_EQ(savedConfigs()[0].midiOutUID, 21);
    // Drops whatever was sent earlier, so that only the note below is counted.
    midi.clearSent();
    // The note lies 17 frames into the cycle, and must go out at that same frame with its bytes
    // unchanged.
    audio.runCycle(256, {{17, midi.connections[0].tag, 0x90, 60, 100}});
    auto sent = midi.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(midi.destinationForHandle(sent[0].destination)->uniqueID, 21);
    EXPECT_EQ(sent[0].frame, 17u);
    EXPECT_EQ(sent[0].bytes, (std::array<std::uint8_t, 3>{0x90, 60, 100}));
}

TEST_F(ExtSlot, aFailingCaptureFailsTheSlotWithTheStepAndReleasesIt) {
    struct Case {
        std::function<void(SimAudioDevice&)> script;
        std::string text;
    };
    // One script for each step of opening a capture, in the order create, read format, check
    // channels, start. The slot's text must name the step that failed and its code.
    const Case cases[] = {
        {[](SimAudioDevice& d) { d.inputOpenStatus = -7; }, "Creating input (code -7)"},
        {[](SimAudioDevice& d) { d.inputFormatStatus = -3; }, "Reading input format (code -3)"},
        {[](SimAudioDevice& d) { d.streamInputChannels = 0; }, "Input has no channels (code -1)"},
        {[](SimAudioDevice& d) { d.inputStartStatus = -50; }, "Starting input (code -50)"},
    };
    for (const Case& c : cases) {
        // The scripts alter the device for good, so a copy is put back before the next case.
        SimAudioDevice saved = *audio.device(9);
        c.script(*audio.device(9));
        auto& s = extIn("iface");
        EXPECT_EQ(s.status.get(), SlotStatus::failed(c.text));
        EXPECT_TRUE(logged("Slot 1: EXT IN – " + c.text)) << c.text;
        EXPECT_FALSE(s.extNode());
        // In the last case the input is already open when starting fails, so it has to be closed
        // again.
        EXPECT_EQ(audio.openInputs(), 0) << c.text;
        EXPECT_EQ(s.extDeviceUID.get(), "iface");
        host->stop();
        *audio.device(9) = saved;
    }
}

TEST_F(ExtSlot, withoutAnyInputDeviceTheSlotSaysSo) {
    audio.removeDevice(9);
    audio.removeDevice(11);
    // Device 7 stays as the output but loses its inputs, so nothing is left to capture from, not
    // even a default.
    audio.device(7)->description.inputChannels = 0;
    auto& s = extIn({});
    EXPECT_EQ(s.status.get(), SlotStatus::failed("No audio input"));
}

TEST_F(ExtSlot, stoppingReleasesTheCaptureAndLeavesTheSlotIdle) {
    auto& s = extIn("iface");
    host->stop();
    EXPECT_EQ(audio.openInputs(), 0);
    EXPECT_FALSE(s.extCapture());
    EXPECT_EQ(s.status.get(), SlotStatus::idle());
    host->start();
    // start() alone is enough here: the capture is running without a turn of the main loop.
    EXPECT_EQ(s.status.get(), SlotStatus::running());
    EXPECT_EQ(audio.startedInputs(), 1);
}
