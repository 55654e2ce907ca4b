/*
 * Checks how each slot's receive filter thins or reshapes the messages the router delivers, and
 * what a panic sends. The table cases give slots 0 and 1 different filters, play the same messages
 * to both and compare the bytes each instrument got. The panic test shares the fixture but takes
 * no parameter. Hold and panic are queued, so it calls cycle() after each before looking at the
 * instruments.
 */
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

constexpr int keys = 1;

// Limits which note-ons pass; other fields keep their defaults.
ReceiveFilter velocities(int low, int high) {
    ReceiveFilter f;
    f.lowVelocity = low;
    f.highVelocity = high;
    return f;
}

// `fixed` matters for VelocityCurve::fixed alone; the soft case leaves it at 100 and still turns
// 10 into 36.
ReceiveFilter curve(VelocityCurve c, int fixed = 100) {
    ReceiveFilter f;
    f.curve = c;
    f.fixedVelocity = fixed;
    return f;
}

// A pointer to member lets one helper switch off whichever flag a case is about, leaving the rest
// on.
ReceiveFilter without(bool ReceiveFilter::*what) {
    ReceiveFilter f;
    f.*what = false;
    return f;
}

struct Message {
    std::uint8_t status, data1, data2;
};

// `played` goes to both slots in order; `heard0` and `heard1` are the exact bytes expected from
// each.
struct FilterCase {
    const char* what;
    ReceiveFilter slot0;
    ReceiveFilter slot1;
    std::vector<Message> played;
    ByteList heard0;
    ByteList heard1;
};

// A filter decides on the note-on, and what follows depends on whether the slot sounds that key:
// the release of a dropped note is dropped too, even with velocity 0, while a soft strike on a
// sounding key does not cost it its release. Curves leave note-offs alone, so 64 stays 64. The
// hard curve turns 64 into 32 but keeps 1 at 1, since velocity 0 would mean note-off. Controller
// 64 obeys the sustain switch and not the controllers one.
const FilterCase cases[] = {
    {"a layer that sounds only on hard hits; each note-off follows its note-on",
     {},
     velocities(100, 127),
     {{0x90, 60, 80}, {0x90, 62, 110}, {0x80, 60, 0}, {0x90, 62, 0}},
     {{0x90, 60, 80}, {0x90, 62, 110}, {0x80, 60, 0}, {0x90, 62, 0}},
     {{0x90, 62, 110}, {0x90, 62, 0}}},
    {"a soft strike of a key still sounding from a hard one keeps the release",
     velocities(100, 127),
     {},
     {{0x90, 60, 120}, {0x90, 60, 30}, {0x80, 60, 0}, {0xA0, 61, 5}},
     {{0x90, 60, 120}, {0x80, 60, 0}, {0xA0, 61, 5}},
     {{0x90, 60, 120}, {0x90, 60, 30}, {0x80, 60, 0}, {0xA0, 61, 5}}},
    {"aftertouch of a filtered note does not reach the slot",
     velocities(1, 50),
     {},
     {{0x90, 60, 90}, {0xA0, 60, 40}, {0x80, 60, 0}},
     {},
     {{0x90, 60, 90}, {0xA0, 60, 40}, {0x80, 60, 0}}},
    {"curves shape the note-on only",
     curve(VelocityCurve::fixed, 90),
     curve(VelocityCurve::soft),
     {{0x90, 60, 10}, {0x80, 60, 64}, {0x90, 61, 127}},
     {{0x90, 60, 90}, {0x80, 60, 64}, {0x90, 61, 90}},
     {{0x90, 60, 36}, {0x80, 60, 64}, {0x90, 61, 127}}},
    {"a hard curve never turns a light note-on into a note-off",
     curve(VelocityCurve::hard),
     {},
     {{0x90, 60, 1}, {0x90, 61, 64}},
     {{0x90, 60, 1}, {0x90, 61, 32}},
     {{0x90, 60, 1}, {0x90, 61, 64}}},
    {"sustain filtered on one slot and passed on another",
     without(&ReceiveFilter::sustain),
     {},
     {{0xB0, 64, 127}, {0xB0, 1, 20}, {0xB0, 64, 0}},
     {{0xB0, 1, 20}},
     {{0xB0, 64, 127}, {0xB0, 1, 20}, {0xB0, 64, 0}}},
    {"other controllers, pitch bend, aftertouch and program change each have their switch",
     without(&ReceiveFilter::controllers),
     without(&ReceiveFilter::pitchBend),
     {{0xB0, 1, 20}, {0xB0, 64, 127}, {0xE0, 0, 80}, {0xD0, 30, 0}, {0xC0, 4, 0}},
     {{0xB0, 64, 127}, {0xE0, 0, 80}, {0xD0, 30}, {0xC0, 4}},
     {{0xB0, 1, 20}, {0xB0, 64, 127}, {0xD0, 30}, {0xC0, 4}}},
    {"aftertouch and program change switched off",
     without(&ReceiveFilter::aftertouch),
     without(&ReceiveFilter::programChange),
     {{0x90, 60, 100}, {0xA0, 60, 20}, {0xD0, 30, 0}, {0xC0, 4, 0}},
     {{0x90, 60, 100}, {0xC0, 4}},
     {{0x90, 60, 100}, {0xA0, 60, 20}, {0xD0, 30}}},
};

// Kept apart from the parameterized class so that the panic test can use it with TEST_F.
class ReceiveFilterRouting : public ::testing::Test {
protected:
    ReceiveFilterRouting() {
        for (auto& instrument : instruments)
            instrument = std::make_shared<RecordingInstrument>();
        router.publishSources({{keys, "Keys"}}, {{keys, 101}});
    }

    // The position in the list is the slot number, so there may be at most slotCount filters.
    // Channel and source stay at their defaults.
    void publish(const std::vector<ReceiveFilter>& filters) {
        std::vector<MidiRoute> list;
        for (std::size_t i = 0; i < filters.size(); ++i) {
            MidiRoute route;
            route.slot = int(i);
            route.instrument = instruments[i];
            route.receive = filters[i];
            list.push_back(route);
        }
        router.publishRoutes(std::move(list));
    }

    void send(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
        now += 1; // far apart: equal messages are not duplicates
        router.forward(status, data1, data2, keys, 0, now, 5000, &output);
    }

    // A cycle without events, enough to apply a queued hold switch or panic.
    void cycle() {
        AudioCycle empty;
        empty.midiOut = &output;
        router.process(empty);
    }

    SimClock clock{1000.0};
    MidiRouter router{clock};
    std::array<std::shared_ptr<RecordingInstrument>, slotCount> instruments;
    RecordingOutput output;
    // Message time in seconds, moved by send(); the clock itself stays put.
    double now = 1000.0;
};

class ReceiveFilterRoutingTest : public ReceiveFilterRouting,
                                 public ::testing::WithParamInterface<FilterCase> {};

// The suite names its cases by index, so the description is added to the failure text.
TEST_P(ReceiveFilterRoutingTest, eachSlotHearsWhatItsFilterLetsThrough) {
    const FilterCase& c = GetParam();
    publish({c.slot0, c.slot1});
    for (const Message& m : c.played)
        send(m.status, m.data1, m.data2);
    EXPECT_EQ(instruments[0]->bytes(), c.heard0) << c.what;
    EXPECT_EQ(instruments[1]->bytes(), c.heard1) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReceiveFilterRoutingTest, ::testing::ValuesIn(cases),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

// What a panic sends after the note-offs: sustain off, all notes off, all sound off, on every
// channel.
ByteList panicControllers() {
    // Three messages for each of 16 channels, 48 in all, grouped by channel.
    ByteList out;
    for (std::uint8_t channel = 0; channel < 16; ++channel) {
        const auto status = std::uint8_t(0xB0 | channel);
        out.push_back({status, 64, 0});
        out.push_back({status, 123, 0});
        out.push_back({status, 120, 0});
    }
    return out;
}

} // namespace

TEST_F(ReceiveFilterRouting, panicEndsSoundingAndHeldNotesAndLeavesHoldSwitched) {
    ReceiveFilter noSustain;
    noSustain.sustain = false; // a panic still reaches a slot that ignores the pedal
    publish({{}, noSustain});
    router.setHold(1, true);
    cycle();
    send(0x90, 60, 100);
    send(0x92, 64, 100); // channel 3
    // Slot 0 is left with note 64 sounding; slot 1 has 60 held and 64 sounding.
    send(0x80, 60, 0);   // slot 1 holds it; slot 0 ends it
    // Drops the notes played so far, so the lists below hold the panic's output alone.
    for (auto& instrument : instruments)
        instrument->received.clear();

    router.panic();
    cycle();

    ByteList slot0 = {{0x82, 64, 0}};
    // Two note-offs and then the 48 controllers. Note 64 goes out as 0x82, on the channel it was
    // played on.
    ByteList slot1 = {{0x80, 60, 0}, {0x82, 64, 0}};
    for (const auto& m : panicControllers()) {
        slot0.push_back(m);
        slot1.push_back(m);
    }
    EXPECT_EQ(instruments[0]->bytes(), slot0);
    EXPECT_EQ(instruments[1]->bytes(), slot1) << "held notes first, then the sounding ones";

    for (auto& instrument : instruments)
        instrument->received.clear();
    // Slot 0 ends this note by itself; slot 1 holds the release, which shows that the panic left
    // hold switched on.
    send(0x90, 62, 100);
    send(0x80, 62, 0);
    EXPECT_EQ(instruments[1]->bytes(), (ByteList{{0x90, 62, 100}})) << "hold is still on";
    router.panic();
    cycle();
    // The second entry is the held release, sent by the panic ahead of its controllers.
    EXPECT_EQ(instruments[1]->bytes().at(1), (Bytes{0x80, 62, 0}));
    // Slot 0's own note pair comes first, since the lists were cleared before it was played.
    ByteList quiet = {{0x90, 62, 100}, {0x80, 62, 0}};
    for (const auto& m : panicControllers())
        quiet.push_back(m);
    EXPECT_EQ(instruments[0]->bytes(), quiet) << "nothing sounded in slot 0: no note-off";
}
