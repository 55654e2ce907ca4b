/*
 * Plays the host against a JACK server, with small JACK clients acting as its speakers and
 * keyboards, and judges the result mostly by the audio those speakers record. A test puts its
 * preferences in place before make() builds the host, then gives slots sine instruments, starts
 * the host and sends notes from a keyboard. Ports and device lists change some time after the call
 * that causes it, so such checks poll with loop().waitUntil. Frequencies tell which slots are
 * audible, and note counts per slot tell which ones a note reached.
 */
#include "integration/host/HostJackFixture.h"
#include "integration/lv2/Lv2TestSupport.h"

#include <optional>

using namespace tessiro;
using namespace tessiro::test;

namespace {

// A4 on the sine instrument in the three tunings the slots get (0, +700 and -1200 cents), so
// that the mix tells them apart.
const double a4 = noteFrequency(69);
// In semitones, 69 + 7 = 76 and 69 - 12 = 57: about 659 Hz and 220 Hz against the 440 Hz of A4.
const double fifthUp = noteFrequency(76);
const double octaveDown = noteFrequency(57);
const std::vector<std::uint8_t> a4On{0x90, 69, 100};
const std::vector<std::uint8_t> a4Off{0x80, 69, 0};

class HostJack : public HostJackFixture {};

// Gives a pointer into the host's device list, or null if no entry has this uid. Use it before the
// list can change, and copy whatever is needed later.
const OutputDeviceInfo* findOutput(const TessiroManager& host, const std::string& uid) {
    for (const auto& d : host.outputDevices.get()) {
        if (d.uid == uid) return &d;
    }
    return nullptr;
}

const InputDeviceInfo* findInput(const TessiroManager& host, const std::string& uid) {
    for (const auto& d : host.inputDevices.get()) {
        if (d.uid == uid) return &d;
    }
    return nullptr;
}

} // namespace

TEST_F(HostJack, aKeyboardsNoteSoundsOnTheChosenDeviceFromAllInputsAndItsOwnSlotButNoOtherOne) {
    auto speakers = makeDevice(JackTestClient::uniqueName("speakers"), 2);
    const std::string keysName = JackTestClient::uniqueName("keys");
    const std::string otherName = JackTestClient::uniqueName("other");
    auto keys = makeKeyboard(keysName);
    auto other = makeKeyboard(otherName);
    // The choice must be stored before make(): the host is expected to have the remembered device
    // selected as soon as it exists, before any start.
    prefs.setString("outputUID", speakers->name());
    auto& h = make();
    EXPECT_EQ(h.selectedOutputID.get(), outputID(speakers->name()));
    ASSERT_TRUE(listsSource(sourceUID(keysName)));
    ASSERT_TRUE(listsSource(sourceUID(otherName)));
    // A slot without a source listens to all inputs; the other two each name one keyboard. The
    // same key therefore gives 440, 659 or 220 Hz depending on the slot that plays it.
    useSine(0, std::nullopt, 0);
    useSine(1, sourceUID(keysName), 700);
    useSine(2, sourceUID(otherName), -1200);
    ASSERT_TRUE(startAndLoad());
    EXPECT_EQ(h.statusMessage.get(), "Running – output: " + speakers->name());
    settleMidiSetup(*speakers);

    ASSERT_TRUE(deliver(*keys, a4On, 0));
    // Slot 1 must have the note before listening begins, or the recording could miss its tone.
    ASSERT_TRUE(loop().waitUntil([&] { return noteOnsIn(1, 69) == 1; }));
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        auto heard = listen(*speakers, 0.15, channel);
        EXPECT_NEAR(toneIn(heard, a4), toneAmplitude, toneTolerance);
        EXPECT_NEAR(toneIn(heard, fifthUp), toneAmplitude, toneTolerance);
        EXPECT_LT(toneIn(heard, octaveDown), 0.005);
    }
    // A count of zero shows that the note never reached slot 2, which a faint tone alone would not
    // prove.
    EXPECT_EQ(noteOnsIn(2, 69), 0u);
    // Without this release the fifth would still sound in the second half and break its check for
    // silence there.
    ASSERT_TRUE(deliver(*keys, a4Off, 0));

    // The other keyboard is live too: it reaches all inputs and its own slot, not the first one's.
    ASSERT_TRUE(deliver(*other, a4On, 2));
    // The counts add up over the test: slot 0 has heard one note from each keyboard, so it is at
    // 2, while slot 1 stays at 1.
    ASSERT_TRUE(loop().waitUntil([&] { return noteOnsIn(0, 69) == 2; }));
    auto heard = listen(*speakers, 0.15);
    EXPECT_NEAR(toneIn(heard, a4), toneAmplitude, toneTolerance);
    EXPECT_NEAR(toneIn(heard, octaveDown), toneAmplitude, toneTolerance);
    EXPECT_LT(toneIn(heard, fifthUp), 0.005);
    EXPECT_EQ(noteOnsIn(1, 69), 1u);
}

TEST_F(HostJack, aKeyboardPluggedInWhileRunningIsListedConnectedAndPlaysWithoutARestart) {
    auto speakers = makeDevice(JackTestClient::uniqueName("speakers"), 2);
    prefs.setString("outputUID", speakers->name());
    const std::string name = JackTestClient::uniqueName("hotplug");
    // The uid follows from the name alone, so a slot can be set to a keyboard that does not exist
    // yet.
    const std::int32_t uid = sourceUID(name);
    auto& h = make();
    useSine(0, std::nullopt, 0);
    useSine(1, uid, 700);
    ASSERT_TRUE(startAndLoad());
    EXPECT_FALSE(listsSource(uid));
    // Kept for the comparison at the end: the same pointers and an unchanged instantiation count
    // show that plugging in neither replaced an instrument nor made a spare one.
    const PluginInstance* allInputs = h.slot(0).unit().get();
    const PluginInstance* own = h.slot(1).unit().get();
    const std::size_t instantiations = simPlugins.instantiationCount();
    const std::string status = h.statusMessage.get();

    auto keys = makeKeyboard(name);
    ASSERT_TRUE(
        loop().waitUntil([&] { return listsSource(uid) && connectedToTessiro(*keys, "out"); }));
    settleMidiSetup(*speakers);
    ASSERT_TRUE(deliver(*keys, a4On, 0));
    EXPECT_NEAR(toneIn(listen(*speakers, 0.15), a4), toneAmplitude, toneTolerance);
    ASSERT_TRUE(deliver(*keys, a4Off, 0));

    // Destroying the client is the unplugging. The old entry has to be gone before the keyboard
    // returns, otherwise the next wait could be satisfied by the stale listing.
    keys.reset();
    ASSERT_TRUE(loop().waitUntil([&] { return !listsSource(uid); }));
    keys = makeKeyboard(name);
    ASSERT_TRUE(
        loop().waitUntil([&] { return listsSource(uid) && connectedToTessiro(*keys, "out"); }));
    settleMidiSetup(*speakers);
    ASSERT_TRUE(deliver(*keys, a4On, 1));
    // One note from before the unplugging and one from after it, counted by the same instrument in
    // slot 1.
    EXPECT_EQ(noteOnsIn(1, 69), 2u);
    EXPECT_NEAR(toneIn(listen(*speakers, 0.15), fifthUp), toneAmplitude, toneTolerance);

    EXPECT_TRUE(h.isRunning.get());
    EXPECT_EQ(h.statusMessage.get(), status);
    EXPECT_EQ(h.slot(0).unit().get(), allInputs);
    EXPECT_EQ(h.slot(1).unit().get(), own);
    EXPECT_EQ(simPlugins.instantiationCount(), instantiations);
}

TEST_F(HostJack,
       listsTwoDevicesPicksTheRememberedOneFollowsTheServersBufferAndRestartsOntoAnother) {
    auto studio = makeDevice(JackTestClient::uniqueName("studio"), 2, 2);
    // Only the displayed name changes. The uid stays the JACK client name, which is what the
    // lookups and the stored preference use.
    ASSERT_TRUE(studio->setPrettyName("Studio Interface"));
    auto mono = makeDevice(JackTestClient::uniqueName("mono"), 1);
    prefs.setString("outputUID", mono->name());
    auto& h = make();

    const OutputDeviceInfo* studioOut = findOutput(h, studio->name());
    const OutputDeviceInfo* monoOut = findOutput(h, mono->name());
    ASSERT_TRUE(studioOut && monoOut);
    EXPECT_EQ(studioOut->name, "Studio Interface");
    EXPECT_EQ(monoOut->name, mono->name());
    EXPECT_NE(studioOut->id, monoOut->id);
    const InputDeviceInfo* studioIn = findInput(h, studio->name());
    ASSERT_TRUE(studioIn);
    // The two directions of one JACK client share an id; the mono client has no capture ports and
    // so is not listed as an input.
    EXPECT_EQ(studioIn->id, studioOut->id);
    EXPECT_EQ(studioIn->name, "Studio Interface");
    EXPECT_EQ(studioIn->channels, 2);
    EXPECT_FALSE(findInput(h, mono->name()));
    EXPECT_EQ(h.selectedOutputID.get(), monoOut->id);
    // Copied now because the pointer into the list need not outlast the device changes below.
    const std::uint32_t studioID = studioOut->id;

    // The buffer size is the server's: set elsewhere, shown; set here, set there.
    jack_client_t* jack = studio->handle();
    // The buffer size belongs to the server and outlives this host, so the destructor puts it back
    // even when an ASSERT leaves the test early. Locals go in reverse order, so the studio client
    // is still open at that point.
    struct Restore {
        jack_client_t* client;
        jack_nframes_t frames;
        ~Restore() { jack_set_buffer_size(client, frames); }
    } restore{jack, jack_get_buffer_size(jack)};
    ASSERT_EQ(jack_set_buffer_size(jack, 512), 0);
    // 512 / 48000 s is 10.67 ms and 128 / 48000 s is 2.67 ms, shown rounded. The suffix appears
    // for a size set from outside and is gone once the host has set its own.
    EXPECT_EQ(h.latencyText(), "≈ 10.7 ms at 48.0 kHz (device set 512)");
    h.setBufferSize(128);
    EXPECT_EQ(jack_get_buffer_size(jack), 128u);
    EXPECT_EQ(h.latencyText(), "≈ 2.7 ms at 48.0 kHz");

    h.start();
    ASSERT_TRUE(h.isRunning.get());
    EXPECT_EQ(h.statusMessage.get(), "Running – output: " + mono->name());
    const std::string own = rig->backend.clientName();
    const std::vector<std::string> both{own + ":out_1", own + ":out_2"};
    // With a single playback port, both host outputs are connected to it, so neither side of the
    // stereo mix is lost.
    EXPECT_TRUE(loop().waitUntil([&] { return mono->connections("playback_1") == both; }));

    // Choosing another device while running must move the ports: each output goes to its own
    // studio channel and nothing stays connected to the old device.
    h.setSelectedOutputID(studioID);
    EXPECT_TRUE(h.isRunning.get());
    EXPECT_EQ(h.statusMessage.get(), "Running – output: Studio Interface");
    EXPECT_EQ(prefs.string("outputUID"), studio->name());
    EXPECT_TRUE(loop().waitUntil([&] {
        return studio->connections("playback_1") == std::vector{own + ":out_1"} &&
               studio->connections("playback_2") == std::vector{own + ":out_2"} &&
               mono->connections("playback_1").empty();
    }));
    EXPECT_EQ(h.latencyText(), "≈ 2.7 ms at 48.0 kHz");
}

TEST_F(HostJack, aNoteIsRenderedInTheCycleItArrivesInAtItsOwnFrame) {
    auto speakers = makeSpeakers();
    auto keys = makeKeyboard(JackTestClient::uniqueName("keys"));
    make();
    useSine(0, std::nullopt, 0);
    ASSERT_TRUE(startPlaying(*keys, *speakers));
    SineInstrument* instrument = sineIn(0);
    ASSERT_TRUE(instrument);

    // A busy machine may skip a cycle (an xrun) and lose the note in it or shift what the device
    // reads: such an attempt is made again. Every attempt without one must be exact.
    int exact = 0;
    // The offsets vary and are not in order: a host that moved notes to the start of the cycle
    // would be off by a different amount for each.
    for (std::uint32_t frame : {100u, 37u, 201u, 150u, 77u, 180u}) {
        SCOPED_TRACE(frame);
        for (int attempt = 0; attempt < 5; ++attempt) {
            const int xruns = speakers->xruns() + keys->xruns();
            speakers->restartRecording();
            // The recording has to be under way before the note is sent, so that the onset falls
            // inside it.
            ASSERT_TRUE(loop().waitUntil([&] { return speakers->recordedFrames() >= 1024; }));
            // The number of events so far is also the index at which the new one will appear.
            const std::size_t before = instrument->receivedMidi().size();
            auto sent = keys->sendMidi({{0, frame, a4On}});
            ASSERT_GE(sent.frameTime, 0);
            const bool arrived =
                loop().waitUntil([&] { return instrument->receivedMidi().size() > before; }, 1.5);
            std::optional<std::int64_t> onset;
            // The start of the sending cycle plus the offset in it. For a cycle at 48000 and frame
            // 100 the note is due at 48100; if the recording began at 47000, the first audible
            // sample is at index 1101, and 47000 + 1101 - 1 gives 48100 again.
            const std::int64_t due = sent.frameTime + frame;
            if (arrived) {
                EXPECT_EQ(instrument->receivedMidi()[before].frame, frame);
                ASSERT_TRUE(loop().waitUntil([&] {
                    return speakers->recordingStart() + std::int64_t(speakers->recordedFrames()) >
                           due + 1024;
                }));
                // The threshold is barely above zero because the sine rises from nothing: a higher
                // one could skip its first samples and report a late onset.
                auto audible = firstAudible(speakers->recorded(0), 1e-6f);
                ASSERT_TRUE(audible);
                // The voice starts at phase 0: the frame of the note is still silent, the next
                // one not.
                onset = speakers->recordingStart() + std::int64_t(*audible) - 1;
                ASSERT_TRUE(deliver(*keys, a4Off, 0));
            }
            // The comparison waits until the note has been released, so a repeated attempt does
            // not begin with a held note.
            if (speakers->xruns() + keys->xruns() != xruns) continue; // the machine was too busy
            ASSERT_TRUE(arrived) << "lost without an xrun";
            EXPECT_EQ(*onset - due, 0) << "frames off";
            ++exact;
            break;
        }
    }
    EXPECT_GT(exact, 0) << "every attempt had an xrun";
}

// Keyboards are connected even while no audio runs, and their notes must still reach the activity
// display.
TEST_F(HostJack, aKeyboardsNoteWhileStoppedStillFlashesTheMidiDot) {
    const std::string name = JackTestClient::uniqueName("stoppedkeys");
    auto& h = make();
    auto keys = makeKeyboard(name);
    ASSERT_TRUE(loop().waitUntil(
        [&] { return listsSource(sourceUID(name)) && connectedToTessiro(*keys, "out"); }));
    ASSERT_FALSE(h.isRunning.get());
    // A connection takes a cycle or two to reach the graph: a note sent before is lost.
    bool lit = false;
    for (int attempt = 0; attempt < 20 && !lit; ++attempt) {
        // Loss is expected here, so the result is ignored and the note is sent again, up to 20
        // times at half a second each.
        keys->sendMidi({{0, 0, a4On}});
        lit = loop().waitUntil([&] { return h.activity.midi.get(); }, 0.5);
    }
    EXPECT_TRUE(lit);
}
