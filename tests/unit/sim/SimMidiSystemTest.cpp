/*
 * Checks the simulated MIDI system, in which sources are addressed by their index in the last list
 * and destinations by handles that each new listing replaces. Scripted statuses decide what
 * connecting and creating return, while written messages and connections are recorded for tests to
 * read.
 */
#include "backends/sim/SimMidiSystem.h"

#include <gtest/gtest.h>

using namespace tessiro;

TEST(SimMidiSystem, connectsSourcesOfTheLastListUnlessTheyRefuse) {
    SimMidiSystem midi;
    // Each entry pairs an endpoint with the status that connecting to it returns. The second has
    // neither id nor name and refuses.
    midi.scriptedSources = {{{11, "Keys"}, 0}, {{std::nullopt, std::nullopt}, -10830}};
    EXPECT_EQ(midi.connectSource(0, 1), SimMidiSystem::noSuchEndpointStatus); // nothing listed yet

    auto listed = midi.sources();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].uniqueID, std::nullopt);
    EXPECT_EQ(midi.connectSource(0, 1), 0);
    EXPECT_EQ(midi.connectSource(1, 2), -10830);
    EXPECT_EQ(midi.connectSource(2, 3), SimMidiSystem::noSuchEndpointStatus);
    ASSERT_EQ(midi.connections.size(), 1u);
    EXPECT_EQ(midi.connections[0].tag, 1);
    EXPECT_EQ(midi.connections[0].endpoint.displayName, "Keys");

    midi.disconnectAllSources();
    EXPECT_TRUE(midi.connections.empty());
}

TEST(SimMidiSystem, destinationHandlesGoStaleWithTheNextListAndRecordWrites) {
    SimMidiSystem midi;
    midi.scriptedDestinations = {{{21, "Synth A"}, 0}, {{22, "Synth B"}, 0}};
    midi.destinations();
    std::uint32_t b = midi.destinationHandle(1);
    EXPECT_NE(b, 0u);
    // Index 2 is past the two destinations, and handle 0 stands for none.
    EXPECT_EQ(midi.destinationHandle(2), 0u);
    EXPECT_EQ(midi.destinationForHandle(b)->uniqueID, 22);

    const std::uint8_t noteOn[3] = {0x90, 60, 100};
    midi.write(b, 5, noteOn, 3);
    ASSERT_EQ(midi.sent().size(), 1u);
    EXPECT_EQ(midi.sent()[0].frame, 5u);
    EXPECT_EQ(midi.sent()[0].bytes[1], 60);

    // The same two destinations are listed again, yet the old handle for Synth B no longer
    // resolves. It has to be fetched anew after each listing.
    midi.destinations();
    EXPECT_EQ(midi.destinationForHandle(b), std::nullopt);
    EXPECT_EQ(midi.destinationForHandle(midi.destinationHandle(1))->uniqueID, 22);
}

TEST(SimMidiSystem, reportsScriptedStatusesAndSetupChangesUntilDisposed) {
    SimMidiSystem midi;
    midi.clientStatus = -1;
    int changes = 0;
    EXPECT_EQ(midi.createClient([&] { ++changes; }), -1);
    // A client that could not be created does not keep its handler, so this change reaches nobody.
    midi.triggerSetupChange();
    EXPECT_EQ(changes, 0);

    midi.clientStatus = 0;
    midi.outputPortStatus = -2;
    EXPECT_EQ(midi.createClient([&] { ++changes; }), 0);
    EXPECT_EQ(midi.createInputPort(), 0);
    EXPECT_EQ(midi.createOutputPort(), -2);
    midi.triggerSetupChange();
    EXPECT_EQ(changes, 1);

    // Disposing also silences the handler, so the count stays at 1.
    midi.dispose();
    midi.triggerSetupChange();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(midi.disposed);
}
