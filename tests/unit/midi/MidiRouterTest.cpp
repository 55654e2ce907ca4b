/*
 * Feeds a MidiRouter hand-made messages and compares what comes out in recording fakes. Messages
 * enter in three ways: straight through forward() by way of send(), queued with
 * forwardFromMainThread() until the next process(), or as the events of an AudioCycle. Instruments
 * show a delivery as soon as the router call returns, while recorded messages, flashes and trace
 * lines are read after drain(). Hold switches are queued too, so a test runs cycle() before it
 * relies on one. Message times are passed in seconds with send(); the simulated clock matters for
 * cycles and for the trace limit.
 */
#include "midi/MidiRouter.h"
#include "midi/TraceLimiter.h"

#include "backends/sim/SimClock.h"
#include "platform/SharedTypes.h"
#include "unit/midi/RecordingInstrument.h"
#include "util/Diagnostics.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace tessiro;
using namespace tessiro::test;

namespace {

using Bytes = std::vector<std::uint8_t>;
using ByteList = std::vector<Bytes>;

// Tag of messages typed on the computer keyboard; it needs no published source.
constexpr int keyboard = 0;
constexpr int keysA = 1; // tag of a source with unique ID 101
constexpr int padsB = 2; // tag of a source with unique ID 202
constexpr int noUid = 3; // tag of a source whose unique ID could not be read
// Seconds, and also the initial reading of the simulated clock.
constexpr double start = 1000.0;

class MidiRouterTest : public ::testing::Test {
protected:
    // Gives each test fresh instruments, three named sources and a captured trace.
    MidiRouterTest() {
        for (auto& instrument : instruments)
            instrument = std::make_shared<RecordingInstrument>();
        // The first list maps tags to names, the second tags to unique IDs. noUid is missing from
        // the second, so a slot bound to a unique ID cannot match it.
        router.publishSources({{keysA, "Keys A"}, {padsB, "Pads B"}, {noUid, "Bez ID"}},
                              {{keysA, 101}, {padsB, 202}});
        setDiagnosticSinkForTesting([this](std::string_view line) { lines.emplace_back(line); });
    }
    // The sink lambda holds `this`; left installed, it would write to `lines` after the fixture is
    // destroyed.
    ~MidiRouterTest() override { setDiagnosticSinkForTesting({}); }

    // Channel 0 is Omni and 1 to 16 select one channel; an empty source means all inputs. The slot
    // indexes `instruments` unchecked, so it must be below slotCount.
    MidiRoute plugin(int slot, int channel, std::optional<std::int32_t> source) {
        MidiRoute route;
        route.slot = slot;
        route.channel = channel;
        route.sourceUID = source;
        route.instrument = instruments[slot];
        return route;
    }

    // `at` is the time in seconds that decides duplicates and flashes. The host time is a fixed
    // 5000, which differs from the 7000 in cycle(), so a recorded message shows which of the two
    // produced it.
    void send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, int tag,
              double at = start, std::uint32_t frame = 0) {
        router.forward(status, data1, data2, tag, frame, at, 5000, &output);
    }

    // Applies what the main thread queued, as the next render cycle does.
    void cycle() {
        AudioCycle empty;
        empty.hostTime = 7000;
        empty.midiOut = &output;
        router.process(empty);
    }

    // Appends to `flashes` and `sink`, so a test that wants just the later ones clears both first.
    // Index 8 is the global dot, lower ones are slots.
    void drain() {
        router.drain([this](int index) { flashes.push_back(index); }, &sink);
    }

    ByteList received(int slot) const { return instruments[slot]->bytes(); }

    // Declared before the router, which is constructed from it and keeps reading it: advancing
    // this clock changes what the router sees.
    SimClock clock{start};
    MidiRouter router{clock};
    std::array<std::shared_ptr<RecordingInstrument>, slotCount> instruments;
    RecordingOutput output;
    RecordingSink sink;
    std::vector<int> flashes;
    std::vector<std::string> lines;
};

// One route on a single slot, one message sent to it, and the bytes the slot should get.
struct RoutingCase {
    const char* what;
    int channel;
    std::optional<std::int32_t> source;
    std::uint8_t status;
    int tag;
    Bytes expected; // empty: not delivered
};

// Data bytes are 60 and 100 throughout, so the cases differ in status, tag and route. An Omni slot
// keeps the status byte, while a channel slot gets the channel nibble cleared: 0x94 on a channel-5
// slot becomes 0x90. Program change and channel pressure carry one data byte, so the 100 is left
// off there.
TEST_F(MidiRouterTest, deliversByChannelAndInputWithChannelRemappingAndMessageLength) {
    const std::vector<RoutingCase> cases = {
        {"note on channel 5 to an Omni slot keeps its channel",
         0,
         {},
         0x94,
         keysA,
         {0x94, 60, 100}},
        {"note on channel 5 to a channel-5 slot arrives on channel 1",
         5,
         {},
         0x94,
         keysA,
         {0x90, 60, 100}},
        {"note on channel 5 misses a channel-4 slot", 4, {}, 0x94, keysA, {}},
        {"channel 16 reaches a channel-16 slot", 16, {}, 0x9F, keysA, {0x90, 60, 100}},
        {"a source slot hears its source", 0, 101, 0x90, keysA, {0x90, 60, 100}},
        {"a source slot ignores another source", 0, 101, 0x90, padsB, {}},
        {"a source slot ignores the computer keyboard", 0, 101, 0x90, keyboard, {}},
        {"a source slot ignores a source without unique ID", 0, 101, 0x90, noUid, {}},
        {"a keyboard slot hears the keyboard",
         0,
         keyboardSourceUID,
         0x90,
         keyboard,
         {0x90, 60, 100}},
        {"a keyboard slot ignores a device", 0, keyboardSourceUID, 0x90, keysA, {}},
        {"an all-inputs slot hears a device", 0, {}, 0x90, keysA, {0x90, 60, 100}},
        {"an all-inputs slot hears the keyboard", 0, {}, 0x90, keyboard, {0x90, 60, 100}},
        {"an all-inputs slot hears an unnamed source", 0, {}, 0x90, 9, {0x90, 60, 100}},
        {"program change is two bytes", 0, {}, 0xC4, keysA, {0xC4, 60}},
        {"program change to a channel slot is two bytes on channel 1",
         5,
         {},
         0xC4,
         keysA,
         {0xC0, 60}},
        {"channel pressure is two bytes", 0, {}, 0xD2, keysA, {0xD2, 60}},
        {"pitch bend is three bytes", 0, {}, 0xE0, keysA, {0xE0, 60, 100}},
        {"a controller is three bytes", 0, {}, 0xB1, keysA, {0xB1, 60, 100}},
        {"polyphonic pressure is three bytes", 0, {}, 0xA0, keysA, {0xA0, 60, 100}},
        {"note off is three bytes", 0, {}, 0x80, keysA, {0x80, 60, 100}},
    };
    double at = start;
    for (const RoutingCase& c : cases) {
        SCOPED_TRACE(c.what);
        instruments[3]->received.clear();
        // Publishing replaces the whole route list, so the previous case's route is gone.
        router.publishRoutes({plugin(3, c.channel, c.source)});
        at += 1; // keep every case out of the others' duplicate window
        send(c.status, 60, 100, c.tag, at);
        // No delivery must compare with an empty list, not with a list holding one empty message.
        EXPECT_EQ(received(3), c.expected.empty() ? ByteList{} : ByteList{c.expected});
    }
}

// Omni, channel 1 and a source binding all match this message, and one match does not stop the
// others. Remapping channel 1 to channel 1 leaves the bytes equal in all three slots.
TEST_F(MidiRouterTest, layeredSlotsOnTheSameInputAndChannelBothSound) {
    router.publishRoutes({plugin(0, 0, {}), plugin(1, 1, {}), plugin(2, 0, 101)});
    send(0x90, 64, 90, keysA);
    EXPECT_EQ(received(0), (ByteList{{0x90, 64, 90}}));
    EXPECT_EQ(received(1), (ByteList{{0x90, 64, 90}}));
    EXPECT_EQ(received(2), (ByteList{{0x90, 64, 90}}));
}

TEST_F(MidiRouterTest, aCopyFromASecondSourceWithin5msReachesOnlyItsOwnSourceSlots) {
    router.publishRoutes({plugin(0, 0, {}), plugin(1, 0, 202)});
    send(0x90, 60, 100, keysA, start);
    // 4 ms after the copy from Keys A: the all-inputs slot 0 skips it, while slot 1, bound to 202,
    // still gets its own source's message.
    send(0x90, 60, 100, padsB, start + 0.004); // duplicate
    EXPECT_EQ(received(0).size(), 1u);
    EXPECT_EQ(received(1).size(), 1u);

    // More than 5 ms after the first copy, and the source's own earlier message never counts.
    send(0x90, 60, 100, padsB, start + 0.0052);
    // 5.2 ms after Keys A but 1.2 ms after Pads B itself, so both slots count one more.
    EXPECT_EQ(received(0).size(), 2u);
    EXPECT_EQ(received(1).size(), 2u);

    // Any difference in the bytes makes it another message.
    send(0x90, 60, 101, keysA, start + 0.0053);
    // Velocity 101 instead of 100 is enough, although another source sent nearly the same note 0.1
    // ms earlier.
    EXPECT_EQ(received(0).size(), 3u);
}

// Duplicates need two different sources; a repeat 1 ms later from the same one is a real message.
TEST_F(MidiRouterTest, theSameMessageTwiceFromOneSourceIsDeliveredTwice) {
    router.publishRoutes({plugin(0, 0, {})});
    send(0xB0, 1, 64, keysA, start);
    send(0xB0, 1, 64, keysA, start + 0.001);
    EXPECT_EQ(received(0), (ByteList{{0xB0, 1, 64}, {0xB0, 1, 64}}));
}

// Slot 1 is bound to the keyboard, so the duplicate rule that silences the second copy in slot 0
// does not touch it.
TEST_F(MidiRouterTest, theKeyboardAndADeviceSendingTogetherAreDuplicatesToo) {
    router.publishRoutes({plugin(0, 0, {}), plugin(1, 0, keyboardSourceUID)});
    send(0x90, 60, 100, keysA, start);
    send(0x90, 60, 100, keyboard, start + 0.002);
    EXPECT_EQ(received(0).size(), 1u);
    EXPECT_EQ(received(1).size(), 1u);
}

TEST_F(MidiRouterTest, holdSwallowsReleasesRestrikesCleanlyAndReleasesAllWhenSwitchedOff) {
    router.publishRoutes({plugin(0, 0, {}), plugin(1, 5, {})});
    router.setHold(0, true);
    router.setHold(1, true);
    // Without this cycle the switches would still be queued and the first release would pass.
    cycle();
    EXPECT_TRUE(received(0).empty()) << "switching hold on delivers nothing";

    send(0x90, 60, 100, keysA, start + 1);
    send(0x80, 60, 0, keysA, start + 2);   // swallowed
    send(0x92, 62, 100, keysA, start + 3); // channel 3
    send(0x92, 62, 0, keysA, start + 4);   // note-on with velocity 0: swallowed
    // Note 60 is held by its swallowed release, so the router first sends {0x80, 60, 0} and then
    // the new note-on. That is the one note-off in the list below.
    send(0x90, 60, 90, keysA, start + 5);  // re-struck while held
    send(0x80, 60, 0, keysA, start + 6);   // swallowed again
    send(0xB0, 64, 127, keysA, start + 7); // other messages pass
    send(0x94, 67, 100, keysA, start + 8); // channel 5: slot 1 holds it as channel 1
    send(0x84, 67, 0, keysA, start + 9);
    EXPECT_EQ(received(0), (ByteList{{0x90, 60, 100},
                                     {0x92, 62, 100},
                                     {0x80, 60, 0},
                                     {0x90, 60, 90},
                                     {0xB0, 64, 127},
                                     {0x94, 67, 100}}));
    // The release came in as 0x84 on channel 5 and was swallowed, so slot 1 has the remapped
    // note-on alone.
    EXPECT_EQ(received(1), (ByteList{{0x90, 67, 100}}));

    // Empties the queues so that what is drained later comes from switching hold off.
    drain();
    sink.recorded.clear();
    flashes.clear();

    router.setHold(0, false);
    router.setHold(1, false);
    cycle();
    // Three note-offs are added, each on the channel its note was played on. Note 62 was released
    // by a note-on with velocity 0, yet goes out as a true note-off, 0x82.
    EXPECT_EQ(received(0), (ByteList{{0x90, 60, 100},
                                     {0x92, 62, 100},
                                     {0x80, 60, 0},
                                     {0x90, 60, 90},
                                     {0xB0, 64, 127},
                                     {0x94, 67, 100},
                                     {0x80, 60, 0},
                                     {0x82, 62, 0},
                                     {0x84, 67, 0}}));
    EXPECT_EQ(received(1), (ByteList{{0x90, 67, 100}, {0x80, 67, 0}}));

    drain();
    // Three notes from slot 0 and one from slot 1.
    ASSERT_EQ(sink.recorded.size(), 4u) << "every released note is recorded";
    EXPECT_EQ(sink.recorded[0].slot, 0);
    EXPECT_EQ(sink.recorded[0].bytes, (Bytes{0x80, 60, 0}));
    // The releases carry the host time of the cycle that applied the switch.
    EXPECT_EQ(sink.recorded[0].hostTime, 7000u);
    EXPECT_EQ(sink.recorded[3].slot, 1);
    EXPECT_EQ(sink.recorded[3].bytes, (Bytes{0x80, 67, 0}));
    EXPECT_TRUE(flashes.empty()) << "releases on hold off do not flash";

    send(0x80, 60, 0, keysA, start + 10);
    // The previous entry was {0x84, 67, 0}, so this match proves that the note-off was delivered.
    EXPECT_EQ(received(0).back(), (Bytes{0x80, 60, 0})) << "hold is off again";
}

TEST_F(MidiRouterTest, aSwallowedReleaseIsNeitherRecordedNorFlashedOnItsSlot) {
    router.publishRoutes({plugin(0, 0, {})});
    router.setHold(0, true);
    cycle();
    send(0x90, 60, 100, keysA, start + 1);
    // Takes away the note-on's own record and flashes before the release is tested.
    drain();
    flashes.clear();
    sink.recorded.clear();

    // One second after the note-on, well past the 100 ms in which a dot does not flash again.
    send(0x80, 60, 0, keysA, start + 2);
    drain();
    EXPECT_TRUE(sink.recorded.empty());
    EXPECT_EQ(flashes, std::vector<int>{8}) << "only the global dot";
}

// The first release is swallowed and comes out when hold goes off; the second passes directly. Had
// the switches been applied ahead of the messages, hold would not have covered the first pair. The
// equal pairs share one source, so none is a duplicate.
TEST_F(MidiRouterTest, holdSwitchesAndKeyboardMessagesTakeEffectInTheOrderQueued) {
    router.publishRoutes({plugin(0, 0, {})});
    router.setHold(0, true);
    router.forwardFromMainThread(0x90, 60, 100, keyboard);
    router.forwardFromMainThread(0x80, 60, 0, keyboard);
    router.setHold(0, false);
    router.forwardFromMainThread(0x90, 60, 100, keyboard);
    router.forwardFromMainThread(0x80, 60, 0, keyboard);
    EXPECT_TRUE(received(0).empty()) << "nothing before the next cycle";

    cycle();
    EXPECT_EQ(received(0),
              (ByteList{{0x90, 60, 100}, {0x80, 60, 0}, {0x90, 60, 100}, {0x80, 60, 0}}));
    ASSERT_EQ(instruments[0]->received.size(), 4u);
    // Queued messages have no frame of their own and arrive at frame 0 of the cycle.
    EXPECT_EQ(instruments[0]->received[2].frame, 0u);
    EXPECT_EQ(router.droppedFromMainThread(), 0u);
}

TEST_F(MidiRouterTest, aFloodOfKeysWhileNoCycleRunsNeverCostsAHoldSwitch) {
    router.publishRoutes({plugin(0, 0, {})});
    // Must be more than the queue takes, which the next check confirms; the modulo keeps the value
    // a valid data byte.
    for (int i = 0; i < 5000; ++i)
        router.forwardFromMainThread(0xB0, 1, i % 128, keyboard);
    EXPECT_GT(router.droppedFromMainThread(), 0u);
    const std::size_t dropped = router.droppedFromMainThread();
    router.setHold(0, true);
    // An unchanged count shows that the switch was accepted although messages had already been
    // turned away.
    EXPECT_EQ(router.droppedFromMainThread(), dropped);
    cycle();

    send(0x90, 60, 100, keysA, start + 10);
    send(0x80, 60, 0, keysA, start + 11);
    EXPECT_EQ(received(0).back(), (Bytes{0x90, 60, 100})) << "hold is on: the release is held";
    // The controllers that fitted in the queue plus one note-on; the held release adds nothing.
    EXPECT_EQ(received(0).size(), 5000 - dropped + 1);
}

TEST_F(MidiRouterTest, aCycleRoutesKeyboardMessagesFirstThenDeviceMessagesAtTheirFrames) {
    router.publishRoutes({plugin(0, 0, {})});
    router.forwardFromMainThread(0x90, 72, 80, keyboard);

    // Frames are offsets into the cycle, so they stay below its 512 frames.
    const MidiInputEvent events[] = {{10, keysA, 0x90, 60, 100}, {480, keysA, 0xC0, 5, 0}};
    AudioCycle c;
    c.frames = 512;
    c.sampleRate = 48000;
    c.hostTime = 2'000'000'000;
    c.midi = events;
    c.midiCount = 2;
    router.process(c);

    EXPECT_EQ(
        instruments[0]->received,
        (std::vector<ReceivedMidi>{{0, {0x90, 72, 80}}, {10, {0x90, 60, 100}}, {480, {0xC0, 5}}}));
    drain();
    ASSERT_EQ(sink.recorded.size(), 3u);
    // The keyboard message sits at frame 0 and so takes the cycle's host time unchanged.
    EXPECT_EQ(sink.recorded[0].hostTime, 2'000'000'000u);
    // Host ticks of the simulated clock are nanoseconds: 480 frames at 48 kHz are 10 ms.
    EXPECT_EQ(sink.recorded[2].hostTime, 2'010'000'000u);
    EXPECT_EQ(sink.recorded[2].bytes, (Bytes{0xC0, 5}));
}

TEST_F(MidiRouterTest, extInSlotsSendToTheirDestinationOrOnlyRecordAndFlash) {
    // Has a destination and no instrument. Channel and source keep their defaults, which let the
    // channel-2 note through without remapping.
    MidiRoute toSynth;
    toSynth.slot = 4;
    toSynth.midiOut = 77;
    // Neither instrument nor destination: the route still matches, so it is recorded and flashes.
    MidiRoute nowhere;
    nowhere.slot = 5;
    router.publishRoutes({toSynth, nowhere});

    send(0x91, 48, 70, keysA, start, 12);
    ASSERT_EQ(output.written.size(), 1u);
    EXPECT_EQ(output.written[0].destination, 77u);
    // The frame given to forward() reaches the writer, so the output can place the message within
    // the cycle.
    EXPECT_EQ(output.written[0].message, (ReceivedMidi{12, {0x91, 48, 70}}));

    drain();
    ASSERT_EQ(sink.recorded.size(), 2u);
    EXPECT_EQ(sink.recorded[1].slot, 5);
    EXPECT_EQ(flashes, (std::vector<int>{4, 5, 8}));

    // Without an output writer nothing goes out, and nothing breaks.
    router.forward(0x91, 50, 70, keysA, 0, start + 1, 0, nullptr);
    EXPECT_EQ(output.written.size(), 1u);
}

TEST_F(MidiRouterTest, aMessageMatchingNoRouteStillFlashesTheGlobalDot) {
    // Listens on channel 3, whereas the note below is on channel 1.
    router.publishRoutes({plugin(0, 3, {})});
    send(0x90, 60, 100, keysA);
    drain();
    EXPECT_EQ(flashes, std::vector<int>{8});
    EXPECT_TRUE(sink.recorded.empty());
}

TEST_F(MidiRouterTest, aBurstFlashesEachDotOnceAndAgainOnlyAfterMoreThan100ms) {
    router.publishRoutes({plugin(0, 0, {}), plugin(2, 0, {})});
    // Fifty different notes from one source, 0.4 ms apart, span less than 20 ms, so no dot is due
    // a second flash.
    for (int i = 0; i < 50; ++i) {
        send(0x90, std::uint8_t(40 + i), 100, keysA, start + i * 0.0004);
    }
    drain();
    EXPECT_EQ(flashes, (std::vector<int>{0, 2, 8}));
    EXPECT_EQ(received(0).size(), 50u);

    flashes.clear();
    // 99 ms after the first flash: delivered, but no dot lights.
    send(0x90, 100, 100, keysA, start + 0.099);
    drain();
    EXPECT_TRUE(flashes.empty());

    // 101 ms after the first flash yet 2 ms after the last message: the wait runs from the last
    // flash, so steady playing cannot keep a dot dark.
    send(0x90, 101, 100, keysA, start + 0.101);
    drain();
    EXPECT_EQ(flashes, (std::vector<int>{0, 2, 8}));
}

TEST_F(MidiRouterTest, theCycleTakesItsTimeFromTheClock) {
    router.publishRoutes({plugin(0, 0, {})});
    // The same event is played in all three cycles; coming from one source, it is delivered each
    // time.
    const MidiInputEvent note{0, keysA, 0x90, 60, 100};
    AudioCycle c;
    c.midi = &note;
    c.midiCount = 1;
    router.process(c);
    // 50 ms after the first cycle, so the second adds no flash.
    clock.advance(0.05);
    router.process(c);
    drain();
    EXPECT_EQ(flashes, (std::vector<int>{0, 8}));

    // 110 ms after the first cycle, so both dots flash again; `flashes` was not cleared and holds
    // the two rounds.
    clock.advance(0.06);
    router.process(c);
    drain();
    EXPECT_EQ(flashes, (std::vector<int>{0, 8, 0, 8}));
    EXPECT_EQ(received(0).size(), 3u);
}

// No routes are published, so tracing does not depend on a delivery. The channel shown is the low
// nibble plus one: 0x85 is channel 6.
TEST_F(MidiRouterTest, tracesNotesAndDuplicatesInPolish) {
    router.publishSources({{keysA, "Keys A"}, {padsB, "Pads B"}}, {{keysA, 101}, {padsB, 202}});
    send(0x90, 60, 100, keysA, start);
    send(0x85, 61, 64, keysA, start + 1);
    // A note-on with velocity 0 is traced as OFF.
    send(0x9F, 62, 0, padsB, start + 2);
    send(0xB0, 7, 90, keysA, start + 3); // not traced
    // Controllers leave no line of their own, but this one repeats Keys A's message 1 ms later and
    // is traced as a duplicate.
    send(0xB0, 7, 90, padsB, start + 3.001);
    send(0x93, 64, 1, keyboard, start + 4);
    // Tag 9 has no published name; this pitch bend is not traced, while the note after it appears
    // under "?".
    send(0xE0, 0, 64, 9, start + 5);
    send(0x90, 65, 10, 9, start + 6);
    drain();
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "MIDI [Keys A] kanał 1 nuta ON  60 vel 100",
                  "MIDI [Keys A] kanał 6 nuta OFF 61 vel 64",
                  "MIDI [Pads B] kanał 16 nuta OFF 62 vel 0",
                  "MIDI [Pads B] kanał 1 komunikat 7 vel 90  ← duplikat z innego źródła (pomijany "
                  "dla instrumentów ze „Wszystkimi wejściami”)",
                  "MIDI [Klawiatura komputera] kanał 4 nuta ON  64 vel 1",
                  "MIDI [?] kanał 1 nuta ON  65 vel 10",
              }));
}

// Both messages are drained after the sources have changed, so the names must have been kept when
// the messages were forwarded.
TEST_F(MidiRouterTest, aTraceKeepsTheNameOfTheSourceAtTheTimeOfTheMessage) {
    send(0x90, 60, 100, keysA);
    router.publishSources({{keysA, "Renumbered"}}, {{keysA, 303}});
    std::string longName(200, 'x');
    // In UTF-8 this letter fills bytes 95 and 96. The expected name stops after 95 letters, so the
    // cut leaves out the whole character instead of half of it.
    longName.replace(95, 2, "ł"); // a two-byte character across the cut
    router.publishSources({{keysA, longName}}, {});
    send(0x90, 61, 100, keysA, start + 1);
    drain();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "MIDI [Keys A] kanał 1 nuta ON  60 vel 100");
    EXPECT_EQ(lines[1], "MIDI [" + std::string(95, 'x') + "] kanał 1 nuta ON  61 vel 100");
}

TEST_F(MidiRouterTest, holdOffWithoutARouteForgetsTheHeldNotes) {
    router.publishRoutes({plugin(0, 0, {})});
    router.setHold(0, true);
    cycle();
    send(0x90, 60, 100, keysA, start + 1);
    send(0x80, 60, 0, keysA, start + 2);
    // With the route gone, the release held for note 60 has nowhere to go when hold is switched
    // off.
    router.publishRoutes({});
    router.setHold(0, false);
    cycle();
    router.publishRoutes({plugin(0, 0, {})});
    // If note 60 were still remembered, switching hold on and off here would send its note-off to
    // the new route.
    router.setHold(0, true);
    router.setHold(0, false);
    cycle();
    EXPECT_EQ(received(0), (ByteList{{0x90, 60, 100}}));
}

} // namespace

TEST_F(MidiRouterTest, aFloodIsTracedAtAFewDozenLinesASecondAndOneLineCountsTheRest) {
    // More notes than the trace queue holds, all before the main thread drains.
    for (int i = 0; i < 5000; ++i)
        send(0x90, 60, 100, keysA, start + i * 0.0001);
    drain();
    // The simulated clock stood still during the flood, so all of it falls within one second's
    // allowance.
    ASSERT_EQ(lines.size(), TraceLimiter::linesPerSecond);
    EXPECT_EQ(lines.front(), "MIDI [Keys A] kanał 1 nuta ON  60 vel 100");

    clock.advance(0.5);
    send(0x80, 60, 0, keysA, start + 0.6);
    drain();
    EXPECT_EQ(lines.size(), TraceLimiter::linesPerSecond); // still the same second

    // The clock is now 1.1 s past the first drain. A drain without new messages is enough to
    // report the count.
    clock.advance(0.6);
    drain();
    ASSERT_EQ(lines.size(), TraceLimiter::linesPerSecond + 1);
    // 5001 is the flood plus the single note-off sent afterwards; messages that did not fit in the
    // trace queue are counted too.
    EXPECT_EQ(lines.back(), "MIDI … pominięto w śladzie komunikatów: " +
                                std::to_string(5001 - TraceLimiter::linesPerSecond));

    send(0x90, 61, 100, keysA, start + 1.2);
    drain();
    // After the summary, notes are traced one by one again.
    EXPECT_EQ(lines.back(), "MIDI [Keys A] kanał 1 nuta ON  61 vel 100");
}
