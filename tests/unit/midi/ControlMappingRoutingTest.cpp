/*
 * Publishes control mappings to a MidiRouter, forwards messages from two inputs and checks which
 * become control events and which still reach the plug-in. The table cases share one fixture with
 * the test of control learning: play() sends a message, taken() collects the events, and the
 * recording instrument keeps the bytes that got through. The remaining tests stand apart from the
 * router: one follows a fader through SoftTakeover, the other takes mappings to JSON and back.
 */
#include "midi/ControlMappingFormat.h"
#include "midi/MidiRouter.h"
#include "midi/SoftTakeover.h"

#include "backends/sim/SimClock.h"
#include "unit/midi/RecordingInstrument.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tessiro;
using namespace tessiro::test;

namespace {

using ByteList = std::vector<std::vector<std::uint8_t>>;

constexpr int deskTag = 1; // unique ID 101
constexpr int padTag = 2;  // unique ID 202

// Indices count from 0, so slot 2's level has index 1. The plug-in parameter carries slot index 2
// and port 9.
const ControlTargetRef level2{ControlTarget::slotLevel, 1};
const ControlTargetRef mute1{ControlTarget::slotMute, 0};
const ControlTargetRef overdrive3{ControlTarget::pluginParameter, 2, 9};

struct Played {
    int tag;
    std::uint8_t status, data1, data2;
};

// value is the message's second data byte, or 0 for a note's release; note tells a mapped note
// from a controller.
struct TakenEvent {
    ControlTargetRef target;
    int value;
    bool note;
    bool operator==(const TakenEvent&) const = default;
};

// In each case a played message ends up either in taken or in heard, never in both, and both lists
// are in order of arrival.
struct MappingCase {
    const char* what;
    ControlMappings mappings;
    std::vector<Played> played;
    std::vector<TakenEvent> taken;
    ByteList heard;
};

// A source is note or controller, its number, a channel from 1 to 16 and an optional unique ID of
// the input. The status byte holds the channel less one: channel 1 is 0xB0 and channel 10 is 0x99,
// so in the first case 0xB1 is channel 2 and passes by the mapping. In the third case the
// release's own velocity 40 is reported as 0.
const MappingCase cases[] = {
    {"CC 7 on channel 1 goes to slot 2's level and never reaches a plug-in",
     {{{false, 7, 1, std::nullopt}, level2}},
     {{deskTag, 0xB0, 7, 20}, {padTag, 0xB0, 7, 127}, {deskTag, 0xB1, 7, 5}, {deskTag, 0xB0, 8, 1}},
     {{level2, 20, false}, {level2, 127, false}},
     {{0xB1, 7, 5}, {0xB0, 8, 1}}},
    {"a mapping restricted to one input ignores the same controller from another",
     {{{false, 7, 1, 101}, level2}},
     {{padTag, 0xB0, 7, 64}, {deskTag, 0xB0, 7, 30}},
     {{level2, 30, false}},
     {{0xB0, 7, 64}}},
    {"a mapped note's press and release both go to the target, neither to a plug-in",
     {{{true, 36, 10, std::nullopt}, mute1}},
     {{padTag, 0x99, 36, 100}, {padTag, 0x89, 36, 40}, {padTag, 0x99, 37, 100}},
     {{mute1, 100, true}, {mute1, 0, true}},
     {{0x99, 37, 100}}},
    {"a mapping restricted to the message's input goes before one that takes any input",
     {{{false, 7, 1, std::nullopt}, mute1}, {{false, 7, 1, 202}, level2}},
     {{padTag, 0xB0, 7, 90}, {deskTag, 0xB0, 7, 10}},
     {{level2, 90, false}, {mute1, 10, false}},
     {}},
    {"a plug-in parameter's controller carries its slot and port and reaches no plug-in",
     {{{false, 74, 1, std::nullopt}, overdrive3}},
     {{deskTag, 0xB0, 74, 33}, {deskTag, 0xB0, 75, 1}},
     {{overdrive3, 33, false}},
     {{0xB0, 75, 1}}},
    {"channel mode messages are never taken",
     {{{false, 7, 1, std::nullopt}, level2}},
     {{deskTag, 0xB0, 123, 0}},
     {},
     {{0xB0, 123, 0}}},
};

class ControlMappingRouting : public ::testing::Test {
protected:
    ControlMappingRouting() {
        // Messages carry tags, mappings carry unique IDs; the second list joins the two, so that a
        // mapping for 202 matches messages tagged padTag.
        router.publishSources({{deskTag, "Desk"}, {padTag, "Pad"}},
                              {{deskTag, 101}, {padTag, 202}});
        MidiRoute route;
        // Slot, channel and source keep their defaults, which let both inputs and the channels
        // used here through to the instrument.
        route.instrument = instrument;
        router.publishRoutes({route});
    }

    void play(const Played& p) {
        now += 1; // far apart: never duplicates
        router.forward(p.status, p.data1, p.data2, p.tag, 0, now, 5000, nullptr);
    }

    std::vector<TakenEvent> taken() {
        std::vector<TakenEvent> out;
        router.takeControlEvents([&](const ControlEvent& e) {
            out.push_back({e.target, e.value, e.note});
        });
        return out;
    }

    SimClock clock{1000.0};
    MidiRouter router{clock};
    std::shared_ptr<RecordingInstrument> instrument = std::make_shared<RecordingInstrument>();
    double now = 1000.0;
};

// Parameters are added in a subclass so that plain TEST_F tests can use the base fixture without
// any.
class ControlMappingRoutingTest : public ControlMappingRouting,
                                  public ::testing::WithParamInterface<MappingCase> {};

} // namespace

TEST_P(ControlMappingRoutingTest, mappedMessagesGoToTheirTargetInsteadOfThePlugins) {
    const MappingCase& c = GetParam();
    // Must come before the first message, since forward() sorts messages by the mappings published
    // by then.
    router.publishMappings(c.mappings);
    for (const Played& p : c.played)
        play(p);
    EXPECT_EQ(taken(), c.taken) << c.what;
    EXPECT_EQ(instrument->bytes(), c.heard) << c.what;
}

// Test names may hold just letters, digits and underscores, so the index is used and the sentence
// in what appears in failure messages instead.
INSTANTIATE_TEST_SUITE_P(Cases, ControlMappingRoutingTest, ::testing::ValuesIn(cases),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

TEST_F(ControlMappingRouting, learningTakesTheNextControlOnceWithItsInput) {
    router.setControlLearning(true);
    play({padTag, 0x90, 60, 0});  // a release is no control to learn
    play({padTag, 0xB3, 120, 0}); // nor a channel mode message
    play({padTag, 0xB3, 21, 90});
    play({deskTag, 0xB0, 22, 90}); // learning ended with the first
    std::vector<ControlSource> learned;
    router.takeLearnedControls([&](const ControlSource& s) { learned.push_back(s); });
    // 0xB3 is channel 3 + 1 = 4, and the Pad's tag is turned into its unique ID 202. The learned
    // message itself is kept from the plug-in, while those that weren't learned go through.
    EXPECT_EQ(learned, (std::vector<ControlSource>{{false, 21, 4, 202}}));
    EXPECT_EQ(instrument->bytes(), (ByteList{{0x90, 60, 0}, {0xB3, 120, 0}, {0xB0, 22, 90}}));
}

TEST(SoftTakeover, aFaderElsewhereTakesOverOnlyOncePastOrNearTheValue) {
    SoftTakeover t;
    const double value = 100 / 127.0;
    // move() takes the fader's position and the current value, and returns the value to set, or
    // nothing while the fader still has to reach it.
    EXPECT_FALSE(t.move(20 / 127.0, value)) << "fader at 20, value at 100";
    EXPECT_FALSE(t.move(60 / 127.0, value));
    EXPECT_FALSE(t.move(97 / 127.0, value));
    // From 97 to 104 the fader crosses 100, so it takes over although neither position is close to
    // the value.
    EXPECT_EQ(t.move(104 / 127.0, value), 104 / 127.0) << "passed 100";
    EXPECT_EQ(t.move(90 / 127.0, 104 / 127.0), 90 / 127.0) << "follows from now on";

    t.release();
    EXPECT_TRUE(t.waiting());
    // Going from 90 to 51 doesn't cross 50, but 51 is one step of 1/127 away, which is near
    // enough.
    EXPECT_EQ(t.move(51 / 127.0, 50 / 127.0), 51 / 127.0) << "within a step of the value";
}

TEST(ControlMappingFormat, mappingsRoundTripAndBadEntriesAreLeftOut) {
    // Chosen to cover a negative unique ID, controller 0 and the highest channel, 16.
    const ControlMappings mappings = {{{false, 7, 1, std::nullopt}, level2},
                                      {{true, 36, 10, -5}, {ControlTarget::setup, 9}},
                                      {{false, 0, 16, std::nullopt}, {ControlTarget::panic, 0}}};
    const std::string json = encodeControlMappings(mappings);
    // A mapping that takes any input writes no source key at all.
    EXPECT_EQ(json.substr(0, 70),
              R"([{"target":"slotLevel","index":1,"controller":7,"channel":1},{"target")");
    EXPECT_EQ(decodeControlMappings(json), mappings);

    // Each entry but the last breaks one rule: slot index 8, an unknown target, a channel mode
    // controller, both note and controller, channel 17, and a source ID that isn't a number. The
    // others are dropped singly, so the valid last one survives.
    const std::string bad =
        R"([{"target":"slotLevel","index":8,"controller":7,"channel":1},)"
        R"({"target":"volume","index":0,"controller":7,"channel":1},)"
        R"({"target":"panic","index":0,"controller":120,"channel":1},)"
        R"({"target":"panic","index":0,"note":1,"controller":2,"channel":1},)"
        R"({"target":"startStop","index":0,"note":60,"channel":17},)"
        R"({"target":"startStop","index":0,"note":60,"channel":2,"sourceUID":"x"},)"
        R"({"target":"startStop","index":0,"note":60,"channel":2}])";
    EXPECT_EQ(decodeControlMappings(bad),
              (ControlMappings{{{true, 60, 2, std::nullopt}, {ControlTarget::startStop, 0}}}));
    // Text that isn't valid JSON gives an empty list.
    EXPECT_TRUE(decodeControlMappings("{").empty());
}
