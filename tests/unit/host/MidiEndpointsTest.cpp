/*
 * Checks how the host lists MIDI sources and destinations, connects to them, and carries their
 * notes to the slots. A connection's tag comes from the source's place in the list, while a slot
 * remembers its source by UID, so the tests change the list and look at who still receives what.
 * Later tests follow held notes, which must be released even when the hold ends in an unusual way.
 * Notes are sent with audio.runCycle, and what the main thread does about them shows after the
 * loop has run.
 */
#include "unit/support/HostFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace tessiro;
using namespace tessiro::test;

namespace {

class MidiEndpointsTest : public HostFixture {
protected:
    // A connectStatus other than 0 makes connecting to this source fail, while it still appears in
    // the list.
    static SimMidiEndpoint endpoint(std::optional<std::int32_t> uid,
                                    std::optional<std::string> name, int connectStatus = 0) {
        return {{uid, std::move(name)}, connectStatus};
    }
};

} // namespace

TEST_F(MidiEndpointsTest, namelessEndpointsGetNumberedNamesInBothLanguages) {
    midi.scriptedSources = {endpoint(11, "Keys"), endpoint(12, "Pads"), endpoint(13, {})};
    midi.scriptedDestinations = {endpoint(21, "Synth"), endpoint({}, {})};
    auto& h = make();
    // The number is the place in the list, counted from 1, not a count of the nameless ones: the
    // third source is "Source 3" although it is the first without a name.
    EXPECT_EQ(h.midiSources.get()[2], (MIDISourceInfo{13, "Source 3"}));
    // An endpoint without a UID is listed with 0.
    EXPECT_EQ(h.midiDestinations.get()[1], (MIDISourceInfo{0, "MIDI output 2"}));
    EXPECT_TRUE(logged("Podłączone źródła MIDI: Keys, Pads, Source 3"));

    Lang::setPolishForTesting(true);
    // Names are made when the list is read, so a change of language shows only after a refresh.
    h.refreshMIDISources();
    Lang::setPolishForTesting(false);
    EXPECT_EQ(h.midiSources.get()[2].name, "Źródło 3");
    EXPECT_EQ(h.midiDestinations.get()[1].name, "Wyjście MIDI 2");
}

TEST_F(MidiEndpointsTest, aSourceThatFailsToConnectIsSkippedAndTheNextKeepsItsTag) {
    midi.scriptedSources = {endpoint(11, "Broken", -1), endpoint(12, "Keys")};
    make();
    ASSERT_EQ(midi.connections.size(), 1u);
    EXPECT_EQ(midi.connections[0].index, 1u);
    // The tag is the index plus one, counted over all sources. The one that failed keeps its
    // place, so Keys has index 1 and tag 2.
    EXPECT_EQ(midi.connections[0].tag, 2);
}

TEST_F(MidiEndpointsTest, clientAndPortFailuresAreReportedOnTheStatusLine) {
    midi.clientStatus = -304;
    midi.scriptedSources = {endpoint(11, "Keys")};
    auto& h = make();
    EXPECT_EQ(h.statusMessage.get(), "MIDI error (client): -304");
    // Without a client the sources can still be listed, but none is connected.
    EXPECT_EQ(h.midiSources.get().size(), 1u);
    EXPECT_TRUE(midi.connections.empty());

    midi.clientStatus = 0;
    midi.inputPortStatus = -50;
    auto& again = make();
    EXPECT_EQ(again.statusMessage.get(), "MIDI error (port): -50");
    EXPECT_TRUE(midi.connections.empty());
}

TEST_F(MidiEndpointsTest, aSetupChangeRelistsAndReconnectsSoAnAllInputsSlotPlaysTheNewKeyboard) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(piano));
    startAndLoad();
    midi.scriptedSources = {endpoint(55, "New keys")};
    midi.triggerSetupChange();
    // The change is handled on the main loop, so the new list and connections exist only after
    // this.
    loop.runPending();
    ASSERT_EQ(h.midiSources.get().size(), 1u);
    ASSERT_EQ(midi.connections.size(), 1u);

    audio.runCycle(64, {{0, midi.connections[0].tag, 0x90, 60, 100}});
    auto received = sineIn(0)->receivedMidi();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].bytes[0], 0x90);
}

TEST_F(MidiEndpointsTest, aSlotBoundToASourcePlaysItAgainAfterReplugging) {
    midi.scriptedSources = {endpoint(11, "Pads"), endpoint(55, "Keys")};
    auto& h = make();
    h.slot(0).setPluginID(idOf(piano));
    h.slot(0).setSourceUID(55);
    startAndLoad();
    // Tag 1 is Pads here, since Keys stands second in the list and has tag 2.
    audio.runCycle(64, {{0, 1, 0x90, 60, 100}}); // from Pads: not for this slot
    EXPECT_TRUE(sineIn(0)->receivedMidi().empty());

    // Keys comes back first in the list, with another tag.
    midi.scriptedSources = {endpoint(55, "Keys")};
    midi.triggerSetupChange();
    loop.runPending();
    // The same tag 1 now means Keys. The slot plays it because its binding follows UID 55; a
    // binding to the tag would have played Pads before and would be right here only by chance.
    audio.runCycle(64, {{0, 1, 0x90, 62, 100}});
    ASSERT_EQ(sineIn(0)->receivedMidi().size(), 1u);
    EXPECT_EQ(sineIn(0)->receivedMidi()[0].bytes[1], 62);
}

TEST_F(MidiEndpointsTest, activityFlashesLightTheDotsForAFractionOfASecond) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(piano));
    startAndLoad();
    audio.runCycle(64, {{0, 1, 0x90, 60, 100}});
    // A wait of 0.04 s is a little more than the thirtieth of a second that may pass between two
    // drains.
    loop.advance(0.04); // the flash is handed over by the next drain
    EXPECT_TRUE(h.activity.midi.get());
    EXPECT_TRUE(h.slot(0).meter.midi.get());
    loop.advance(0.2);
    EXPECT_FALSE(h.activity.midi.get());
    EXPECT_FALSE(h.slot(0).meter.midi.get());
}

TEST_F(MidiEndpointsTest, holdOffWhileCallbacksAreSuppressedStillReleasesTheHeldNotes) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(piano));
    startAndLoad();
    h.slot(0).setHold(true);
    // The release comes at frame 10 of the same cycle. Hold keeps it from the instrument, so only
    // the press arrives.
    audio.runCycle(64, {{0, 1, 0x90, 60, 100}, {10, 1, 0x80, 60, 0}});
    ASSERT_EQ(sineIn(0)->receivedMidi().size(), 1u); // the release was swallowed

    h.slot(0).setSuppressCallbacks(true);
    // No callback tells the host of this change, yet the next cycle must still learn that the hold
    // is over, or note 60 would sound on.
    h.slot(0).setHold(false);
    h.slot(0).setSuppressCallbacks(false);
    audio.runCycle(64);
    auto received = sineIn(0)->receivedMidi();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].bytes[0], 0x80);
    EXPECT_EQ(received[1].bytes[1], 60);
}

TEST_F(MidiEndpointsTest, unloadingASlotOnHoldReleasesItsNotesToTheInstrumentThatHoldsThem) {
    auto& h = make();
    h.slot(0).setPluginID(idOf(piano));
    startAndLoad();
    h.slot(0).setHold(true);
    audio.runCycle(64, {{0, 1, 0x90, 64, 100}, {10, 1, 0x80, 64, 0}});
    // sine is a bare pointer that is read after the slot has gone over to the organ, so held stays
    // in scope to the end of the test.
    auto held = h.slot(0).unit();
    auto* sine = sineIn(0);

    std::atomic<bool> done{false};
    // Cycles a device period apart, as a sound card runs them.
    std::thread cycles([&] {
        while (!done) {
            audio.runCycle(64);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // The release can reach the old instrument only in a cycle, so cycles have to keep running on
    // the other thread during the change.
    h.slot(0).setPluginID(idOf(organ));
    done = true;
    // Joined before the received notes are read, so that no cycle is still adding to them.
    cycles.join();
    auto received = sine->receivedMidi();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].bytes[0], 0x80);
    EXPECT_EQ(received[1].bytes[1], 64);
    EXPECT_FALSE(h.slot(0).hold.get());
}

TEST_F(MidiEndpointsTest, aDevicesNoteWhileStoppedFlashesTheDotAndIsTracedAsTheKeyboardsIs) {
    midi.scriptedSources = {endpoint(55, "Keys")};
    auto& h = make();
    ASSERT_EQ(midi.connections.size(), 1u);
    ASSERT_FALSE(h.isRunning.get());
    // The line that lists the connected sources also contains "Keys", so it has to go before the
    // note's trace is looked for.
    lines.clear();
    audio.runCycle(64, {{0, midi.connections[0].tag, 0x90, 60, 100}});
    loop.runPending();
    EXPECT_TRUE(h.activity.midi.get());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Keys") != std::string::npos;
    })) << "no trace line for the note";
}
