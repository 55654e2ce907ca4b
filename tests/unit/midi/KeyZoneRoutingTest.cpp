/*
 * Sends one keyboard's messages through a MidiRouter whose routes have key zones, and compares the
 * bytes that reach the instruments of two slots. A table case is a list of steps that mixes
 * messages with new route snapshots and hold switches, because a note's release has to follow its
 * note-on to the slot and pitch that sounded, whatever was published in between. Two further
 * tests, on the same fixture, cover a key range set by learning and program changes that recall
 * setups.
 */
#include "midi/KeyLearn.h"
#include "midi/MidiRouter.h"

#include "backends/sim/SimClock.h"
#include "platform/SharedTypes.h"
#include "unit/midi/RecordingInstrument.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using namespace tessiro;
using namespace tessiro::test;

namespace {

using Bytes = std::vector<std::uint8_t>;
using ByteList = std::vector<Bytes>;

constexpr int keys = 1; // tag of a source with unique ID 101

// Channel 0 listens on all channels, and 1 to 16 on that one.
struct ZoneRoute {
    int slot;
    int channel;
    KeyZone zone;
};

// One step of a case: a message, or a new snapshot of the routes, or a hold switch.
struct Step {
    // The kind decides which fields count: status and data bytes for a message, routes for a
    // snapshot, slot and on for a hold switch.
    enum class Kind { message, routes, hold } kind = Kind::message;
    std::uint8_t status = 0, data1 = 0, data2 = 0;
    std::vector<ZoneRoute> routes;
    int slot = 0;
    bool on = false;
};

Step msg(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    return {Step::Kind::message, status, data1, data2, {}, 0, false};
}
Step republish(std::vector<ZoneRoute> routes) {
    return {Step::Kind::routes, 0, 0, 0, std::move(routes), 0, false};
}
Step hold(int slot, bool on) {
    return {Step::Kind::hold, 0, 0, 0, {}, slot, on};
}

struct ZoneCase {
    const char* what;
    std::vector<ZoneRoute> routes;
    std::vector<Step> steps;
    ByteList slot0;
    ByteList slot1;
};

// A zone is its lowest key, its highest key, both included, and a transpose in semitones. The
// range is tested against the key played, before the transpose.
const KeyZone full{};
const KeyZone belowC4{0, 59, 0};
const KeyZone fromC4{60, 127, 0};
const KeyZone octaveUp{0, 127, 12};
const KeyZone fifthUp{0, 127, 7};

// The sustain pedal in the split case has no key, so both slots get it. With a transpose of 12,
// key 60 sounds as 72, and its pressure and release stay at 72 after the switch to 7; the next
// press gives 67. 120 + 12 = 132 is dropped, while 115 + 12 = 127 just fits. In the hold case 60 +
// 12 and 65 + 7 are both 72, so the second press first ends the held 72, and switching hold off
// then sends a single release.
const ZoneCase cases[] = {
    {"split at C4 between two slots on one channel",
     {{0, 1, belowC4}, {1, 1, fromC4}},
     {msg(0x90, 59, 100), msg(0x90, 60, 90), msg(0x80, 59, 0), msg(0x80, 60, 0),
      msg(0xB0, 64, 127)},
     {{0x90, 59, 100}, {0x80, 59, 0}, {0xB0, 64, 127}},
     {{0x90, 60, 90}, {0x80, 60, 0}, {0xB0, 64, 127}}},
    {"a layer with one slot transposed an octave up",
     {{0, 0, full}, {1, 0, octaveUp}},
     {msg(0x90, 60, 100), msg(0xA0, 60, 30), msg(0x80, 60, 0)},
     {{0x90, 60, 100}, {0xA0, 60, 30}, {0x80, 60, 0}},
     {{0x90, 72, 100}, {0xA0, 72, 30}, {0x80, 72, 0}}},
    {"transpose changed while a key is held: the release reaches the note that sounded",
     {{0, 0, octaveUp}},
     {msg(0x90, 60, 100), republish({{0, 0, fifthUp}}), msg(0xA0, 60, 20), msg(0x80, 60, 0),
      msg(0x90, 60, 80), msg(0x80, 60, 0)},
     {{0x90, 72, 100}, {0xA0, 72, 20}, {0x80, 72, 0}, {0x90, 67, 80}, {0x80, 67, 0}},
     {}},
    {"range changed while a key is held: the release still comes",
     {{0, 0, full}},
     {msg(0x90, 40, 100), republish({{0, 0, fromC4}}), msg(0x90, 40, 0), msg(0x90, 41, 100)},
     {{0x90, 40, 100}, {0x90, 40, 0}},
     {}},
    {"a note shifted past 127 is dropped, and so is its release",
     {{0, 0, octaveUp}},
     {msg(0x90, 120, 100), msg(0x80, 120, 0), msg(0x90, 115, 100)},
     {{0x90, 127, 100}},
     {}},
    {"a key struck again after a transpose change ends its old pitch first",
     {{0, 0, full}},
     {msg(0x90, 60, 100), republish({{0, 0, octaveUp}}), msg(0x90, 60, 90), msg(0x80, 60, 0)},
     {{0x90, 60, 100}, {0x80, 60, 0}, {0x90, 72, 90}, {0x80, 72, 0}},
     {}},
    {"hold keeps the transposed notes and releases them at their pitch",
     {{0, 0, octaveUp}},
     {hold(0, true), msg(0x90, 60, 100), msg(0x80, 60, 0), republish({{0, 0, fifthUp}}),
      msg(0x90, 65, 100), msg(0x80, 65, 0), hold(0, false)},
     {{0x90, 72, 100}, {0x80, 72, 0}, {0x90, 72, 100}, {0x80, 72, 0}},
     {}},
};

class KeyZoneRouting : public ::testing::Test {
protected:
    KeyZoneRouting() {
        for (auto& instrument : instruments)
            instrument = std::make_shared<RecordingInstrument>();
        router.publishSources({{keys, "Keys"}}, {{keys, 101}});
    }

    void publish(const std::vector<ZoneRoute>& routes) {
        std::vector<MidiRoute> list;
        for (const auto& r : routes) {
            MidiRoute route;
            route.slot = r.slot;
            route.channel = r.channel;
            // The slot indexes the array directly, so it must be from 0 to slotCount - 1.
            route.instrument = instruments[r.slot];
            route.zone = r.zone;
            list.push_back(route);
        }
        // The list replaces the previous routes as a whole; it isn't added to them.
        router.publishRoutes(std::move(list));
    }

    void send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
        // Far apart in time: equal messages are not duplicates.
        now += 1;
        router.forward(status, data1, data2, keys, 0, now, 5000, &output);
    }

    // An audio cycle without input events, which gives the router a process() call after a hold
    // switch and before the next step is sent.
    void cycle() {
        AudioCycle empty;
        empty.midiOut = &output;
        router.process(empty);
    }

    SimClock clock{1000.0};
    MidiRouter router{clock};
    std::array<std::shared_ptr<RecordingInstrument>, slotCount> instruments;
    RecordingOutput output;
    double now = 1000.0;
};

class KeyZoneRoutingTest : public KeyZoneRouting, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(KeyZoneRoutingTest, deliversToTheSlotAndPitchOfTheNoteOn) {
    const ZoneCase& c = GetParam();
    publish(c.routes);
    for (const Step& step : c.steps) {
        switch (step.kind) {
        case Step::Kind::message:
            send(step.status, step.data1, step.data2);
            break;
        case Step::Kind::routes:
            publish(step.routes);
            break;
        case Step::Kind::hold:
            router.setHold(step.slot, step.on);
            cycle();
            break;
        }
    }
    // An empty expected list is a check too: nothing at all may have reached that slot.
    EXPECT_EQ(instruments[0]->bytes(), c.slot0) << c.what;
    EXPECT_EQ(instruments[1]->bytes(), c.slot1) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyZoneRoutingTest, ::testing::ValuesIn(cases));

TEST_F(KeyZoneRouting, aKeyRangeSetByLearnSplitsAtTheTwoKeysPlayed) {
    // Starts with a transpose, to show that learning changes the range and leaves the 12 semitones
    // alone.
    publish({{0, 0, octaveUp}});
    KeyLearn learn;
    learn.start();
    router.setLearning(true);
    send(0x90, 72, 100); // the higher key first
    send(0x80, 72, 0);
    send(0x90, 48, 100);
    router.setLearning(false);
    send(0x90, 50, 100); // played after learning: not taken

    KeyZone zone = octaveUp;
    // The router keeps the learned notes until they are taken, even with learning already off.
    // They are the keys played, 72 and 48, not the transposed pitches, and key() orders them into
    // a range from 48 to 72.
    router.takeLearnedNotes([&](int note) {
        if (auto learned = learn.key(note, zone)) zone = *learned;
    });
    EXPECT_FALSE(learn.active());
    EXPECT_EQ(zone, (KeyZone{48, 72, 12})) << "the range is learned, the transpose kept";

    // Drops whatever arrived during learning, so the last check sees just the four notes below.
    instruments[0]->received.clear();
    publish({{0, 0, zone}});
    send(0x90, 47, 100);
    send(0x90, 73, 100);
    send(0x90, 48, 100);
    send(0x90, 72, 100);
    // 47 and 73 fall just outside the range; 48 + 12 = 60 and 72 + 12 = 84 get through at its two
    // ends.
    EXPECT_EQ(instruments[0]->bytes(), (ByteList{{0x90, 60, 100}, {0x90, 84, 100}}));
}

TEST_F(KeyZoneRouting, programChangeOnTheListenedChannelRecallsASetupAndReachesNoPlugin) {
    publish({{0, 0, full}});
    router.setProgramChangeListen({3, std::nullopt});
    send(0xC2, 2, 0);  // channel 3, program 2
    send(0xC2, 10, 0); // no setup 11: ignored, still not passed on
    send(0xC1, 4, 0);  // another channel: a plug-in's own program change
    std::vector<int> programs;
    router.takeProgramChanges([&](int p) { programs.push_back(p); });
    EXPECT_EQ(programs, (std::vector<int>{2}));
    // A program change has one data byte, so the instrument gets two bytes and the 0 passed as
    // data2 is left out.
    EXPECT_EQ(instruments[0]->bytes(), (ByteList{{0xC1, 4}}));

    // The messages come from unique ID 101, so channel 3 alone no longer matches and the program
    // change goes to the plug-in.
    router.setProgramChangeListen({3, 202}); // only another source
    send(0xC2, 5, 0);
    router.takeProgramChanges([&](int p) { programs.push_back(p); });
    // Still a single 2: the first take emptied the router's list, or it would turn up again here.
    EXPECT_EQ(programs, (std::vector<int>{2}));
    EXPECT_EQ(instruments[0]->bytes().back(), (Bytes{0xC2, 5}));

    router.setProgramChangeListen({0, std::nullopt}); // off
    send(0xC2, 1, 0);
    router.takeProgramChanges([&](int p) { programs.push_back(p); });
    EXPECT_EQ(programs, (std::vector<int>{2}));
}

} // namespace
